/*
 * Sets physics bodies loose, either one body pushed from a given centre or each body under a root
 * with its own random throw and spin, and books their objects for destruction so that nothing is
 * left lying about for good.
 */
#include "game/ironrunner/collapsible.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace Ironrunner {

void Topple(engine::World& world, engine::Rigidbody& body, float force, engine::Vec3 centre, float radius,
            float upwardsModifier) {
    // Must come before the push: a kinematic body ignores forces.
    body.setKinematic(false);
    body.setUseGravity(true);
    body.addExplosionForce(force, centre, radius, upwardsModifier, engine::ForceMode::Force);
    world.destroy(body.object(), kCollapsedLifetime);
}

int BurstIntoPieces(engine::World& world, engine::SceneObject& root, const BurstSettings& s) {
    using engine::Random;
    int thrown = 0;
    // Only the bodies are switched on here; colliders stay as the caller left them.
    for (engine::Rigidbody* piece : root.getComponentsInChildren<engine::Rigidbody>()) {
        piece->setEnabled(true);
        piece->setUseGravity(true);
        piece->setKinematic(false);
        float force = float(Random::rangeInclusive(s.forceMin, s.forceMax));
        float radius = float(Random::rangeInclusive(s.radiusMin, s.radiusMax));
        float upwards = float(Random::rangeInclusive(s.upwardsMin, s.upwardsMax));
        // Centred on the piece itself, so the throw does not depend on where the root lies.
        piece->addExplosionForce(force, piece->object().position(), radius, upwards, engine::ForceMode::Impulse);
        engine::Vec3 spin{float(Random::rangeInclusive(s.torqueMin, s.torqueMax)),
                          float(Random::rangeInclusive(s.torqueMin, s.torqueMax)),
                          float(Random::rangeInclusive(s.torqueMin, s.torqueMax))};
        piece->addRelativeTorque(spin, engine::ForceMode::Impulse);
        world.destroy(piece->object(), s.pieceLifetime);
        ++thrown;
    }
    return thrown;
}

}  // namespace Ironrunner
