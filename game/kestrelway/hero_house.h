#pragma once
// The hero's home plot, centred at the origin within x and z of -12..12: the house (living room,
// kitchen, bedroom and bathroom, doorways, a step up at the front door, windows, roof with a
// chimney), the yard with its fence and open gate facing +z, and loose crates to push about.
// The town's Front Street runs past the gate (z 12..20).

#include "engine/core/math.h"

#include <vector>

namespace engine {
class World;
class SceneObject;
class Rigidbody;
}  // namespace engine

namespace Kestrelway {

inline constexpr float kHouseFloorHeight = 0.32f;
// Roofs and ceilings: the map's camera leaves them out and looks into the rooms.
inline constexpr const char* kRoofLayer = "Roof";

struct HeroHouse {
    engine::SceneObject* root = nullptr;
    engine::Vec3 gate;       // the gap in the fence, on the ground
    engine::Vec3 frontDoor;  // the doorway, on the floor
    std::vector<engine::Rigidbody*> crates;
};

HeroHouse BuildHeroHouse(engine::World& world);
// Within the house's walls, under its roof (a point in the world).
bool InsideHeroHouse(engine::Vec3 at);
// The plot on its own, without the town (the hero's benchmark): the ground beyond it, hills and
// a tree line at the horizon, the sun and sky, and an invisible edge a player cannot walk past.
engine::SceneObject& BuildSurroundings(engine::World& world);

}  // namespace Kestrelway
