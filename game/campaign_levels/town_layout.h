#pragma once
// The campaign town as data: its streets, squares, buildings and fixed scenery, and for each of
// the three levels where the car starts, where the quest items wait and what stands in the way.
// Everything is on flat ground (y = 0); a position is (x, z) in metres, x east, z north, and a
// yaw is in degrees from north towards east. Tune the town here; the scene builder only reads it.

#include "engine/core/math.h"
#include "game/ironrunner/types.h"
#include "game/ironrunner/world_builders.h"

#include <string>
#include <vector>

namespace game::campaign_levels {

using engine::Vec2;
using engine::Vec3;

// An axis-aligned rectangle on the ground.
struct Footprint {
    Vec2 center;
    Vec2 size;  // x extent, z extent

    Vec2 min() const { return center - size * 0.5f; }
    Vec2 max() const { return center + size * 0.5f; }
    // True when `p` lies inside the rectangle grown by `margin` on every side.
    bool contains(Vec2 p, float margin = 0) const;
    // True when the two rectangles share area (touching edges do not count).
    bool overlaps(const Footprint& other) const;
};

// A straight drivable road between two points (the centre line), walkable for navigation.
struct Street {
    std::string name;
    Vec2 from;
    Vec2 to;
    float width = 12;

    Footprint footprint() const;  // streets run north-south or east-west
};

// Open paved ground that is walkable: squares, yards, alleys.
struct Plaza {
    std::string name;
    Footprint area;
};

enum class Facade { Brick, Concrete, Plaster, Shopfront };
enum class Roof { Flat, Gabled };

struct Building {
    std::string name;
    Footprint footprint;
    float height = 10;
    Facade facade = Facade::Concrete;
    Roof roof = Roof::Flat;
};

// Solid scenery that is not a building: barriers, the dam wall, fountains, water tower.
struct Barrier {
    std::string name;
    Footprint footprint;
    float height = 1;
    bool round = false;  // a drum (fountain basin, tank) inscribed in the footprint
};

// A wedge that rises from the ground to `height` over its length, towards `yaw`.
struct Ramp {
    Vec2 at;  // centre of its footprint
    float yaw = 0;
    float width = 5;
    float length = 10;
    float height = 1.6f;

    Footprint footprint() const;  // bounding rectangle on the ground
};

// A civilian car left at a kerb, in a yard or on a forecourt: scenery the car bumps into and
// routes go round. Its body and colour come from a seed of its place.
struct ParkedCar {
    Vec2 at;        // the middle of the car on the ground
    float yaw = 0;  // the way its bonnet points

    // Room every civilian body fits in, across and along the car.
    static constexpr float kWidth = 2.0f;
    static constexpr float kLength = 4.7f;
    Footprint footprint() const;  // bounding rectangle on the ground
};

// A low fence run straight between two end posts: a white picket fence round a green or across a
// yard's mouth, or a steel railing along the railway.
struct Fence {
    enum class Kind { Picket, Railing };
    std::string name;
    Kind kind = Kind::Picket;
    Vec2 from, to;

    static constexpr float kThickness = 0.3f;  // what its footprint allows across it
    float height() const { return kind == Kind::Picket ? 0.95f : 1.1f; }
    Footprint footprint() const;  // fences run north-south or east-west
};

// A sign on a post of its own by a road, such as a bus stop's flag; street names go up at the
// crossings by themselves. The panel reaches out from the post towards `reach` (degrees from
// north towards east) and reads from both sides.
struct SignPost {
    std::string text;
    Vec2 at;
    float reach = 0;
};

struct EnemyPlacement {
    enum class Kind { Melee, MissileTruck, RocketSoldier };
    Kind kind = Kind::Melee;
    Vec2 at;
    float yaw = 0;
    std::vector<Vec2> patrol;  // circuit on the streets; empty stands guard
    float range = 120;         // shooters only
};

struct PickupPlacement {
    Ironrunner::CollactableType type = Ironrunner::CollactableType::Gasoline;
    Vec2 at;
    float amount = 25;
};

struct BreakablePlacement {
    Ironrunner::BreakableKind kind = Ironrunner::BreakableKind::Crate;
    Vec2 at;
    float yaw = 0;
    Vec3 size{1, 1, 1};
};

// Where objective i of the level's quest is reached; listed in objective order.
struct QuestItemPlacement {
    std::string objectiveId;
    Vec2 at;
};

struct LevelLayout {
    std::string name;
    std::string questTitle;  // the asset "Quests/<questTitle>"
    Vec2 carStart;
    float carYaw = 0;
    std::vector<QuestItemPlacement> questItems;
    std::vector<EnemyPlacement> enemies;
    std::vector<PickupPlacement> pickups;
    std::vector<BreakablePlacement> breakables;
};

struct TownLayout {
    float halfExtent = 185;  // the town's edge walls stand this far from the centre
    std::vector<Street> streets;
    std::vector<Plaza> plazas;
    std::vector<Building> buildings;
    std::vector<Barrier> barriers;
    std::vector<Ramp> ramps;
    std::vector<Footprint> water;  // drawn only; nothing stops a car driving in
    struct Railway {
        Vec2 from, to;
    };
    std::vector<Railway> railways;  // tracks laid on the ground, crossing the roads level
    // Trees and rocks that belong to the town rather than to a level.
    std::vector<BreakablePlacement> scenery;
    std::vector<ParkedCar> parked;
    std::vector<Fence> fences;
    std::vector<SignPost> signs;
    std::vector<LevelLayout> levels;  // in play order
};

// The campaign's town.
const TownLayout& CampaignTown();

// Every solid thing of the town (buildings, barriers, ramps, parked cars, fences) as footprints,
// for placement checks.
std::vector<Footprint> SolidFootprints(const TownLayout& town);

// True when `p` is on a street or a plaza.
bool OnWalkableGround(const TownLayout& town, Vec2 p);

inline Vec3 Ground(Vec2 p, float y = 0) { return {p.x, y, p.y}; }

}  // namespace game::campaign_levels
