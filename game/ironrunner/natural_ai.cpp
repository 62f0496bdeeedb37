/*
 * Damage lowers Health until it reaches zero, when the object bursts once, leaves the radar and is
 * destroyed after kObjectLifetime.
 */
#include "game/ironrunner/natural_ai.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/ironrunner/collapsible.h"
#include "game/ironrunner/radar_system.h"

namespace Ironrunner {

namespace {
constexpr BurstSettings kNaturalBurst{4, 14, 4, 9, 1, 1, -4, 3, NaturalAI::kPieceLifetime};
}

void NaturalAI::GetDamage(int Damage) {
    Health -= Damage;
    // Hits after the burst still lower Health but do nothing more. From 100, the fourth hit of 25
    // sets it off.
    if (Health > 0 || isExploded) return;
    isExploded = true;
    // The pieces' own hulls only take part once the object has come apart.
    for (engine::MeshCollider* hull : object().getComponentsInChildren<engine::MeshCollider>()) hull->setEnabled(true);
    BurstIntoPieces(world(), object(), kNaturalBurst);
    if (RadarSystem* radar = RadarSystem::Instance.get()) radar->RemoveTarget(&object());
    world().destroy(object(), kObjectLifetime);
}

}  // namespace Ironrunner
