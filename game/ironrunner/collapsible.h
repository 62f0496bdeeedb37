#pragma once
// What the projectiles and the killed enemies do to physics bodies: knock a collapsible object
// loose so it falls under physics, and throw the pieces of a destructible object apart.

#include "engine/core/math.h"

namespace engine {
class Rigidbody;
class SceneObject;
class World;
}  // namespace engine

namespace Ironrunner {

// Seconds a toppled crate or wall lies around before it is cleared away.
inline constexpr float kCollapsedLifetime = 10.0f;

// The body falls and tumbles from now on: it is dynamic, feels gravity and gets a push away
// from `centre` (over the next physics step); its object goes `kCollapsedLifetime` later.
void Topple(engine::World& world, engine::Rigidbody& body, float force, engine::Vec3 centre, float radius,
            float upwardsModifier);

// How hard each piece of a burst is thrown: whole numbers drawn uniformly, both ends included.
struct BurstSettings {
    int forceMin, forceMax;
    int radiusMin, radiusMax;
    int upwardsMin, upwardsMax;
    int torqueMin, torqueMax;
    float pieceLifetime;
};

// Every rigid body of `root` and its active children goes dynamic with gravity, is thrown
// from its own position and set spinning, and is destroyed `pieceLifetime` later. Returns how
// many pieces were thrown. A piece may wait with its body switched off (it then simply rides
// along with its parent and costs the physics nothing); the burst switches it on.
int BurstIntoPieces(engine::World& world, engine::SceneObject& root, const BurstSettings& settings);

}  // namespace Ironrunner
