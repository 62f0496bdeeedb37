#pragma once
// The armed car's look, one model for the menu's street and for play: an armoured body with a
// sloped bonnet, a cabin of glass between pillars, flared wheel arches, bumpers with a grille,
// lit head lamps, tail lamps the driving model switches, the roof turret and the two missile
// pods, on four wheels with spoked rims. Only what is seen: colliders, muzzles and effects are
// the play car builder's.
//
// The model faces +z with its origin at the hull's middle; the wheels' lowest point is
// `kCarModelGroundClearance` below it, so a model standing on the ground sits that high.

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"

#include <array>

namespace engine {
class MeshRenderer;
}

namespace game {

inline constexpr float kCarModelGroundClearance = 0.47f;

struct CarModelOptions {
    engine::Color bodyColor = engine::Color::rgb8(214, 122, 38);
    // Turret and missile pods on the roof and the fenders.
    bool withWeapons = true;
};

struct CarModel {
    engine::SceneObject* body = nullptr;  // "Body": armour, trim, glass and head lamps
    engine::SceneObject* roof = nullptr;  // "Roof": the roof plate, kept apart for the driver's view
    engine::MeshRenderer* brakeLights = nullptr;    // "Brake Lights", dark until switched
    engine::MeshRenderer* reverseLights = nullptr;  // "Reverse Lights"
    // "Wheel Model FL", "FR", "RL", "RR", at the wheel centres (0.15 m under the rest position
    // of the suspension's top).
    std::array<engine::SceneObject*, 4> wheels{};
    // "Weapon_MachineGun" with its recoiling "Barrel"; "Weapon_MissileLeft", "Weapon_MissileRight".
    engine::SceneObject* turret = nullptr;
    engine::SceneObject* barrel = nullptr;
    std::array<engine::SceneObject*, 2> pods{};
};

// Axle and turret positions in the model's frame, for the play car's wheels and muzzles.
namespace car_model {
inline constexpr float kWheelRadius = 0.37f;
inline constexpr float kWheelWidth = 0.3f;
inline constexpr float kTrackHalf = 0.86f;
inline constexpr float kFrontAxleZ = 1.35f;
inline constexpr float kRearAxleZ = -1.3f;
inline constexpr float kWheelCentreY = -0.1f;
inline const engine::Vec3 kTurretBase{0, 1.11f, -0.2f};
inline const engine::Vec3 kBarrelPivot{0, 0.26f, 0.42f};  // within the turret
inline constexpr float kPodX = 1.08f;
inline const engine::Vec3 kPodCentre{kPodX, 0.76f, 0.35f};  // the left pod at -x
}  // namespace car_model

// Builds the model's parts as children of `parent`. The meshes are made once and shared by
// every car; the materials are each car's own (the lamps are switched on and off).
CarModel BuildCarModel(engine::World& world, engine::SceneObject& parent, const CarModelOptions& options = {});

// The town's parked cars: the same build of body as the armed car (a hull over the wheels, a
// bonnet, a cabin of glass between raked pillars, bumpers with a grille, lamps, spoked rims) but
// civilian, with no armour, turret or pods, and cheap enough to stand by the dozen in scenery.
enum class CivilianCarStyle { Saloon, Hatchback, Van };
inline constexpr int kCivilianCarStyles = 3;

// One mesh with every part coloured in its vertices (the bodywork in `paint`, shaded and with
// its creases baked in), to be drawn with a plain white material and merged into a town's static
// scenery. It faces +z, stands on y = 0 and is centred on its footprint. The shape is made once
// per style; each call only repaints a copy.
engine::MeshRef BuildCivilianCarMesh(CivilianCarStyle style, engine::Color paint);

}  // namespace game
