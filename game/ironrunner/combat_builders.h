#pragma once
// The combat side of a level's building blocks: the projectiles and their blast effects, and
// arming the player's car with its gun controller. The enemies and breakables themselves are
// built by the functions of world_builders.h.

#include "engine/core/world.h"

namespace Ironrunner {

class GunController;
struct PlayerCar;

struct ProjectileOptions {
    // Impact and launch sounds on the effects; off for silent tests and benchmarks.
    bool withSound = true;
};

// A machine-gun tracer: a small dynamic body with BulletScript and its spark effect.
engine::ObjectTemplate MachineGunBulletTemplate(const ProjectileOptions& options = {});
// A missile without gravity, a smoke trail behind it and MissileScript; `enemy` sets
// isEnemyMissile (it then hurts only the car).
engine::ObjectTemplate MissileTemplate(bool enemy, const ProjectileOptions& options = {});
// The blasts left where a projectile struck.
engine::ObjectTemplate BulletImpactTemplate(const ProjectileOptions& options = {});
engine::ObjectTemplate MissileExplosionTemplate(const ProjectileOptions& options = {});

// A GunController on the car's root, wired to the car's muzzles, weapon models, muzzle
// flashes, gun sound and the recoil of the machine-gun barrel.
GunController& ArmPlayerCar(engine::World& world, const PlayerCar& car, const ProjectileOptions& options = {});

// The campaign soldier's CharacterAI is out of reach of the player's projectiles (they look
// for EnemyAI). A level that wants its soldiers killable wires them with this: direct bullet
// and missile hits on the soldier's own object are passed to its GetDamage.
void WireCharacterDamage(engine::SceneObject& soldier);

}  // namespace Ironrunner
