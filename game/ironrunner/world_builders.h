#pragma once
// Builders for everything a campaign level places around the car: enemies, pickups and the
// things that break or fall. Each returns the root object it made; positions are on the
// ground (y of the ground under the object), yaw in degrees about the vertical.

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "game/ironrunner/types.h"

#include <vector>

namespace Ironrunner {

struct MeleeEnemyOptions {
    // Patrol circuit on the navigation mesh; empty stands still (with a warning once).
    std::vector<engine::Vec3> patrolPoints;
    bool withSound = true;
};

struct ShooterEnemyOptions {
    std::vector<engine::Vec3> patrolPoints;
    // Missile reach in metres; aimed fire happens only beyond 30 m and within it.
    float range = 120;
    // A soldier on foot (CharacterAI) instead of a patrol vehicle with a launcher (EnemyAI).
    bool onFoot = false;
    bool withSound = true;
};

// Tagged "Enemy", carries a RadarItem of type Enemy.
engine::SceneObject& BuildMeleeEnemy(engine::World& world, engine::Vec3 position, float yawDegrees,
                                     const MeleeEnemyOptions& options = {});
engine::SceneObject& BuildShooterEnemy(engine::World& world, engine::Vec3 position, float yawDegrees,
                                       const ShooterEnemyOptions& options = {});

// Spinning pickup with a trigger (CollactableScript); carries a RadarItem of the matching type.
engine::SceneObject& BuildPickup(engine::World& world, engine::Vec3 position, CollactableType type,
                                 float amount);

enum class BreakableKind { Crate, Wall, Tree, Rock };
// Crates and walls topple when hit (collapsible); trees and rocks burst into pieces
// (NaturalAI) and leave the radar. Each carries the tag its projectile rule looks for and a
// RadarItem (Rock, Natural or Building as fits).
engine::SceneObject& BuildBreakable(engine::World& world, BreakableKind kind, engine::Vec3 position,
                                    float yawDegrees, engine::Vec3 size = {1, 1, 1});

}  // namespace Ironrunner
