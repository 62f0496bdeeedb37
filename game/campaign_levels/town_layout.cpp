#include "game/campaign_levels/town_layout.h"

#include <algorithm>
#include <cmath>

namespace game::campaign_levels {

using Ironrunner::BreakableKind;
using Ironrunner::CollactableType;
using Kind = EnemyPlacement::Kind;

bool Footprint::contains(Vec2 p, float margin) const {
    Vec2 lo = min(), hi = max();
    return p.x > lo.x - margin && p.x < hi.x + margin && p.y > lo.y - margin && p.y < hi.y + margin;
}

bool Footprint::overlaps(const Footprint& other) const {
    Vec2 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
    return a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y;
}

Footprint Street::footprint() const {
    Vec2 c = (from + to) * 0.5f;
    float dx = std::fabs(to.x - from.x), dz = std::fabs(to.y - from.y);
    // Along its length a street runs from end to end; across it, it is `width` wide.
    return dx >= dz ? Footprint{c, {dx, width}} : Footprint{c, {width, dz}};
}

Footprint Ramp::footprint() const {
    // Turned by a quarter (east or west) the wedge lies across x; a slanted one is bounded by
    // its rotated corners.
    float s = std::fabs(std::sin(yaw * engine::kDegToRad));
    float c = std::fabs(std::cos(yaw * engine::kDegToRad));
    return {at, {width * c + length * s, width * s + length * c}};
}

Footprint ParkedCar::footprint() const {
    const float s = std::fabs(std::sin(yaw * engine::kDegToRad));
    const float c = std::fabs(std::cos(yaw * engine::kDegToRad));
    return {at, {kWidth * c + kLength * s, kWidth * s + kLength * c}};
}

Footprint Fence::footprint() const {
    const Vec2 c = (from + to) * 0.5f;
    const float dx = std::fabs(to.x - from.x), dz = std::fabs(to.y - from.y);
    return dx >= dz ? Footprint{c, {dx, kThickness}} : Footprint{c, {kThickness, dz}};
}

namespace {

// The grid: avenues run north-south at these x, streets east-west at these z.
constexpr float kGrid[] = {-120, -40, 40, 120};
constexpr float kRoadEnd = 166;

struct Quadrant {
    float height;  // 0: the lot is left to a landmark
    Facade facade;
    Roof roof;
    const char* name;
};

// One city block between the roads, with a building on each corner lot (north-east,
// north-west, south-east, south-west), leaving a cross of alleys through the middle.
struct Block {
    float cx, cz;
    Quadrant lots[4];
};

constexpr float kLotOffset = 18;
constexpr float kLotSize = 24;

const Block kBlocks[] = {
    {-80, -80, {{14, Facade::Brick, Roof::Flat, "Tannery"}, {9, Facade::Plaster, Roof::Gabled, "Rail Cottages"},
                {18, Facade::Concrete, Roof::Flat, "Grain Store"}, {11, Facade::Brick, Roof::Flat, "Signal Works"}}},
    {0, -80, {{22, Facade::Concrete, Roof::Flat, "Telephone Exchange"}, {12, Facade::Shopfront, Roof::Flat, "Hardware"},
              {8, Facade::Plaster, Roof::Gabled, "Laundry"}, {16, Facade::Brick, Roof::Flat, "Print Shop"}}},
    {80, -80, {{0, Facade::Concrete, Roof::Flat, nullptr}, {13, Facade::Concrete, Roof::Flat, "Cold Store"},
               {10, Facade::Brick, Roof::Flat, "Mill"}, {9, Facade::Plaster, Roof::Gabled, "Mill Houses"}}},
    {-80, 0, {{20, Facade::Concrete, Roof::Flat, "Town Hall"}, {10, Facade::Plaster, Roof::Gabled, "Chapel House"},
              {15, Facade::Brick, Roof::Flat, "Library"}, {12, Facade::Shopfront, Roof::Flat, "Bakery"}}},
    {80, 0, {{9, Facade::Brick, Roof::Gabled, "Post Office"}, {14, Facade::Shopfront, Roof::Flat, "Bank"},
             {11, Facade::Plaster, Roof::Flat, "Chemist"}, {0, Facade::Concrete, Roof::Flat, nullptr}}},
    {-80, 80, {{24, Facade::Concrete, Roof::Flat, "Flats North"}, {18, Facade::Concrete, Roof::Flat, "Flats West"},
               {9, Facade::Plaster, Roof::Gabled, "Terrace"}, {12, Facade::Brick, Roof::Flat, "Garage Block"}}},
    {0, 80, {{16, Facade::Brick, Roof::Flat, "School"}, {8, Facade::Plaster, Roof::Gabled, "Vicarage"},
             {13, Facade::Shopfront, Roof::Flat, "Cinema"}, {20, Facade::Concrete, Roof::Flat, "Hotel"}}},
    {80, 80, {{17, Facade::Concrete, Roof::Flat, "Offices"}, {10, Facade::Brick, Roof::Flat, "Pump House"},
              {0, Facade::Concrete, Roof::Flat, nullptr}, {12, Facade::Plaster, Roof::Gabled, "Range Office"}}},
};

TownLayout makeTown() {
    TownLayout t;

    // ---- roads
    const char* avenues[] = {"Quarry Avenue", "Chapel Avenue", "Station Avenue", "Workshop Avenue"};
    const char* streets[] = {"South Street", "Mill Street", "Station Road", "North Street"};
    for (int i = 0; i < 4; ++i) {
        t.streets.push_back({avenues[i], {kGrid[i], -kRoadEnd}, {kGrid[i], kRoadEnd}, 12});
        t.streets.push_back({streets[i], {-kRoadEnd, kGrid[i]}, {kRoadEnd, kGrid[i]}, 12});
    }
    t.streets.push_back({"Dam Road", {-kRoadEnd, 160}, {6, 160}, 12});

    t.plazas = {
        {"Market Square", {{0, 0}, {40, 40}}},
        {"Market Gate", {{0, -27}, {10, 16}}},
        {"Market East Lane", {{27, 0}, {16, 10}}},
        {"Post Office Alley", {{80, 0}, {70, 12}}},
        {"Workshop Yard", {{134, -140}, {18, 20}}},
    };

    // ---- buildings: the block lots, then the landmarks
    for (const Block& b : kBlocks) {
        const Vec2 offsets[4] = {{kLotOffset, kLotOffset}, {-kLotOffset, kLotOffset}, {kLotOffset, -kLotOffset},
                                 {-kLotOffset, -kLotOffset}};
        for (int q = 0; q < 4; ++q) {
            const Quadrant& lot = b.lots[q];
            if (lot.height <= 0) continue;
            t.buildings.push_back(
                {lot.name, {Vec2{b.cx, b.cz} + offsets[q], {kLotSize, kLotSize}}, lot.height, lot.facade, lot.roof});
        }
    }
    // Market houses on the square's corners.
    const Vec2 corners[4] = {{26, 26}, {-26, 26}, {26, -26}, {-26, -26}};
    const char* stalls[4] = {"Market House NE", "Market House NW", "Market House SE", "Market House SW"};
    for (int i = 0; i < 4; ++i) {
        t.buildings.push_back({stalls[i], {corners[i], {8, 8}}, 8.0f + float(i), Facade::Shopfront, Roof::Gabled});
    }
    t.buildings.push_back({"Fuel Depot", {{98, -58}, {20, 14}}, 5, Facade::Concrete, Roof::Flat});
    t.buildings.push_back({"Clock Tower", {{62, -18}, {12, 12}}, 34, Facade::Brick, Roof::Gabled});
    t.buildings.push_back({"Workshop", {{152, -146}, {16, 14}}, 7, Facade::Concrete, Roof::Gabled});
    t.buildings.push_back({"Bus Depot", {{-146, 58}, {24, 12}}, 8, Facade::Concrete, Roof::Flat});
    t.buildings.push_back({"Control Room", {{-6, 175}, {16, 10}}, 8, Facade::Concrete, Roof::Flat});
    t.buildings.push_back({"Checkpoint Hut", {{-133, -2}, {5, 5}}, 3, Facade::Plaster, Roof::Flat});

    // ---- solid scenery
    t.barriers = {
        {"Dam Wall", {{-90, 176}, {150, 8}}, 14},
        {"Fountain", {{0, 6}, {6, 6}}, 1.2f, true},
        {"Water Tower", {{98, 62}, {10, 10}}, 22, true},
        {"Garage Gate North", {{127.5f, -129}, {1, 1}}, 4},
        {"Garage Gate South", {{127.5f, -151}, {1, 1}}, 4},
        // Railings of the rail bridge and of the spillway crossing.
        {"Bridge Rail West", {{-126.8f, -80}, {0.4f, 20}}, 1.1f},
        {"Bridge Rail East", {{-113.2f, -80}, {0.4f, 20}}, 1.1f},
        {"Spillway Rail South", {{-80, 153.2f}, {16, 0.4f}}, 1.1f},
        {"Spillway Rail North", {{-80, 166.8f}, {16, 0.4f}}, 1.1f},
        // The switchbacks: concrete blocks from alternate kerbs force a slalom up the avenue.
        // Low enough that a glancing blow does not throw the car over, far enough apart to weave.
        {"Switchback 1", {{-123.75f, 58}, {4.5f, 1.2f}}, 0.9f},
        {"Switchback 2", {{-116.25f, 76}, {4.5f, 1.2f}}, 0.9f},
        {"Switchback 3", {{-123.75f, 94}, {4.5f, 1.2f}}, 0.9f},
    };
    t.water = {{{-80, 139.5f}, {12, 27}}};
    t.railways = {{{-185, -80}, {-46, -80}}};
    t.ramps = {
        {{140, 60}, 0, 5, 10, 1.6f},
        {{-140, 80}, 180, 5, 10, 1.6f},
        {{60, 140}, 90, 5, 10, 1.8f},
        {{0, -140}, 0, 6, 12, 2.0f},
    };

    // ---- trees and rocks along the outskirts and in the quiet blocks
    for (float z : {-100.0f, -70.0f, -20.0f, 20.0f, 80.0f, 100.0f}) {
        t.scenery.push_back({BreakableKind::Tree, {150, z}, z * 3, {1, 1, 1}});
        t.scenery.push_back({BreakableKind::Tree, {-150, z}, z * 7, {1.1f, 1.2f, 1.1f}});
    }
    for (float x : {-100.0f, -60.0f, -20.0f, 20.0f, 100.0f, 140.0f}) {
        t.scenery.push_back({BreakableKind::Tree, {x, 145}, x * 5, {1.2f, 1.1f, 1.2f}});
    }
    for (float x : {-100.0f, -60.0f, -20.0f, 20.0f, 60.0f, 100.0f}) {
        t.scenery.push_back({BreakableKind::Tree, {x, -145}, x * 11, {1, 0.9f, 1}});
    }
    for (Vec2 c : {Vec2{0, -80}, Vec2{80, -80}, Vec2{-80, 0}, Vec2{-80, 80}, Vec2{0, 80}, Vec2{80, 80}}) {
        t.scenery.push_back({BreakableKind::Tree, c, 40, {1.3f, 1.3f, 1.3f}});
    }
    // The old quarry by the checkpoint.
    t.scenery.push_back({BreakableKind::Rock, {-150, -12}, 20, {2.2f, 1.6f, 2.0f}});
    t.scenery.push_back({BreakableKind::Rock, {-146, 6}, 75, {1.6f, 1.2f, 1.5f}});
    t.scenery.push_back({BreakableKind::Rock, {-156, 16}, 140, {2.6f, 1.8f, 2.2f}});
    t.scenery.push_back({BreakableKind::Rock, {-140, -24}, 210, {1.2f, 1.0f, 1.2f}});
    t.scenery.push_back({BreakableKind::Rock, {150, 0}, 10, {1.8f, 1.3f, 1.6f}});
    t.scenery.push_back({BreakableKind::Rock, {30, 150}, 300, {1.5f, 1.1f, 1.4f}});

    // ---- parked cars and fences, all on streets and in yards no level drives through
    // At the kerbs, 4.8 m off the centre line, in the bay outside the driving lanes; a few
    // degrees off straight, as people park. West and south kerbs face the other way from the
    // east and north ones.
    t.parked = {
        // Station Avenue above Station Road, between the cinema and the range office.
        {{35.2f, 62}, 181}, {{35.2f, 69}, 178}, {{44.8f, 86}, 2}, {{44.8f, 101}, 359},
        // North Street by the offices, South Street by the mill, Mill Street's quiet west end.
        {{66, 115.2f}, 91}, {{97, 124.8f}, 268},
        {{63, -115.2f}, 272}, {{99, -124.8f}, 89},
        {{-100, -44.8f}, 90}, {{-62, -35.2f}, 271},
        // In the yards between the houses, behind a picket fence with a gateway to the street.
        {{-3.4f, 60}, 178}, {{3.4f, 65}, 4},         // the hotel's yard off Station Road
        {{-60, 76.9f}, 88}, {{-67, 83.1f}, 272},     // the flats' yard off Chapel Avenue
        {{77, -58}, 2}, {{83, -65}, 181},            // the mill's yard off Mill Street
        {{-77, -19}, 182}, {{-83, -12}, 358},        // the library's yard off Mill Street
    };
    using FenceKind = Fence::Kind;
    auto gatedYard = [&t](const char* name, Vec2 a, Vec2 b) {
        // Across a yard's 12 m mouth, with a 4 m gateway in the middle.
        const Vec2 mid = (a + b) * 0.5f, half = (b - a) * (2.0f / (b - a).length());
        t.fences.push_back({name, FenceKind::Picket, a, mid - half});
        t.fences.push_back({name, FenceKind::Picket, mid + half, b});
    };
    gatedYard("Hotel Yard", {-6, 49.6f}, {6, 49.6f});
    gatedYard("Flats Yard", {-49.6f, 74}, {-49.6f, 86});
    gatedYard("Mill Yard", {74, -49.6f}, {86, -49.6f});
    gatedYard("Library Yard", {-86, -30.4f}, {-74, -30.4f});
    // The green below South Street, its gate facing the street.
    t.fences.push_back({"Cottage Green", FenceKind::Picket, {-106, -132}, {-82, -132}});
    t.fences.push_back({"Cottage Green", FenceKind::Picket, {-78, -132}, {-54, -132}});
    t.fences.push_back({"Cottage Green", FenceKind::Picket, {-54, -132}, {-54, -160}});
    t.fences.push_back({"Cottage Green", FenceKind::Picket, {-54, -160}, {-106, -160}});
    t.fences.push_back({"Cottage Green", FenceKind::Picket, {-106, -160}, {-106, -132}});
    // Lineside railings either side of the railway, stopping short of Quarry Avenue's bridge and
    // of the sidewalks.
    for (float z : {-76.6f, -83.4f}) {
        t.fences.push_back({"Lineside West", FenceKind::Railing, {-183.5f, z}, {-129.5f, z}});
        t.fences.push_back({"Lineside East", FenceKind::Railing, {-110.5f, z}, {-49.5f, z}});
    }

    // Bus stops on Station Road's north sidewalk, by the bus depot and by the cinema, their
    // flags held out over the kerb to the traffic.
    t.signs = {
        {"Bus Stop", {-138, 47.8f}, 180},
        {"Bus Stop", {26, 47.8f}, 180},
    };

    // ---- level 1: a gentle drive through the east end
    LevelLayout morning;
    morning.name = "Level 1 East End";
    morning.questTitle = "Morning Patrol";
    morning.carStart = {138, -140};
    morning.carYaw = -90;
    morning.questItems = {
        {"garage_gate", {124, -140}},
        {"fuel_depot", {98, -40}},
        {"ammo_cache", {80, 0}},
        {"practice_range", {98, 40}},
    };
    // Bat thugs cannot be killed and stand in the car's way, so the one here waits past the
    // last objective; the soldier up the avenue teaches shooting back.
    morning.enemies = {
        {Kind::Melee, {84, 40}, 90, {{80, 40}, {90, 40}}},
        {Kind::RocketSoldier, {120, 76}, 180, {}, 90},
    };
    morning.pickups = {
        {CollactableType::Gasoline, {106, -40}, 30},
        {CollactableType::AmmoMachinegun, {88, 0}, 100},
        {CollactableType::AmmoMissile, {120, 20}, 4},
    };
    morning.breakables = {
        {BreakableKind::Crate, {136, -132}, 10, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {139, -133}, 35, {1, 1, 1}},
        // Practice targets lined up along the range.
        {BreakableKind::Crate, {90, 48}, 0, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {100, 48}, 0, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {110, 48}, 0, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Wall, {80, 48}, 0, {4, 1.5f, 0.5f}},
    };
    t.levels.push_back(std::move(morning));

    // ---- level 2: the market square and Station Road
    LevelLayout market;
    market.name = "Level 2 Market";
    market.questTitle = "Market Square Siege";
    market.carStart = {40, -150};
    market.carYaw = 0;
    market.questItems = {
        {"market_gate", {0, -22}},
        {"fountain", {-9, 2}},
        {"clock_tower", {50, 0}},
        {"bus_depot", {-150, 40}},
    };
    market.enemies = {
        {Kind::Melee, {8, -8}, 0, {{8, -8}, {8, 12}, {-12, 12}, {-12, -8}}},
        {Kind::Melee, {-12, 12}, 180, {{-12, 12}, {-12, -8}, {8, -8}, {8, 12}}},
        {Kind::Melee, {12, 14}, 270, {{12, 14}, {-14, 14}}},
        {Kind::Melee, {-6, -14}, 90, {{-6, -14}, {14, -14}}},
        {Kind::RocketSoldier, {40, 16}, 180, {{40, 14}, {40, 24}}, 90},
        {Kind::RocketSoldier, {40, -16}, 0, {}, 90},
        {Kind::MissileTruck, {-100, 40}, 90, {{-100, 40}, {-60, 40}}, 120},
        {Kind::RocketSoldier, {-162, 40}, 90, {}, 100},
    };
    market.pickups = {
        {CollactableType::Gasoline, {40, -100}, 25},
        {CollactableType::AmmoMachinegun, {-6, -10}, 120},
        {CollactableType::AmmoMissile, {40, 24}, 6},
        {CollactableType::Gasoline, {-90, 40}, 30},
    };
    market.breakables = {
        // The barricade across the market gate.
        {BreakableKind::Wall, {-2.5f, -30}, 0, {5, 1.5f, 0.5f}},
        {BreakableKind::Wall, {2.5f, -30}, 0, {5, 1.5f, 0.5f}},
        {BreakableKind::Crate, {-15, -15}, 20, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {15, 16}, 60, {1, 1, 1}},
        {BreakableKind::Crate, {-16, 15}, 0, {1.4f, 1.4f, 1.4f}},
        {BreakableKind::Crate, {-120, 47}, 15, {1.2f, 1.2f, 1.2f}},
    };
    t.levels.push_back(std::move(market));

    // ---- level 3: up Quarry Avenue to the dam
    LevelLayout dam;
    dam.name = "Level 3 Dam Road";
    dam.questTitle = "Dam Road Breakout";
    dam.carStart = {-150, -120};
    dam.carYaw = 90;
    dam.questItems = {
        {"rail_bridge", {-120, -80}},
        {"quarry_checkpoint", {-120, -2}},
        {"switchbacks", {-120, 110}},
        {"spillway", {-80, 160}},
        {"control_room", {-10, 160}},
    };
    dam.enemies = {
        {Kind::MissileTruck, {-120, -50}, 180, {{-120, -54}, {-120, -44}}, 120},
        {Kind::RocketSoldier, {-40, -100}, 270, {}, 100},
        {Kind::Melee, {-120, -96}, 0, {{-124, -96}, {-116, -96}}},
        {Kind::Melee, {-124, 10}, 180, {{-124, 10}, {-116, 10}}},
        {Kind::MissileTruck, {-120, 30}, 180, {{-120, 26}, {-120, 48}}, 120},
        {Kind::RocketSoldier, {-120, 124}, 180, {{-120, 120}, {-110, 120}}, 110},
        {Kind::Melee, {-104, 120}, 270, {{-108, 120}, {-94, 120}}},
        // The dam's defenders stand off the narrow road and fire down it.
        {Kind::MissileTruck, {-40, 136}, 0, {{-40, 140}, {-40, 128}}, 130},
        {Kind::RocketSoldier, {-30, 120}, 0, {}, 110},
        {Kind::RocketSoldier, {-150, 160}, 90, {}, 110},
    };
    dam.pickups = {
        {CollactableType::Gasoline, {-120, -40}, 30},
        {CollactableType::AmmoMachinegun, {-120, 40}, 150},
        {CollactableType::AmmoMissile, {-120, 130}, 6},
        {CollactableType::Gasoline, {-120, 152}, 35},
        {CollactableType::AmmoMachinegun, {-40, 160}, 150},
    };
    dam.breakables = {
        // The quarry checkpoint's barricade across the avenue.
        {BreakableKind::Wall, {-123, -10}, 0, {6, 1.5f, 0.5f}},
        {BreakableKind::Wall, {-117, -10}, 0, {6, 1.5f, 0.5f}},
        {BreakableKind::Crate, {-112, -12}, 30, {1.4f, 1.4f, 1.4f}},
        {BreakableKind::Crate, {-127, 20}, 0, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {-72, 168}, 45, {1.2f, 1.2f, 1.2f}},
        {BreakableKind::Crate, {-88, 168}, 10, {1.2f, 1.2f, 1.2f}},
    };
    t.levels.push_back(std::move(dam));
    return t;
}

}  // namespace

const TownLayout& CampaignTown() {
    static const TownLayout town = makeTown();
    return town;
}

std::vector<Footprint> SolidFootprints(const TownLayout& town) {
    std::vector<Footprint> out;
    for (const auto& b : town.buildings) out.push_back(b.footprint);
    for (const auto& b : town.barriers) out.push_back(b.footprint);
    for (const auto& r : town.ramps) out.push_back(r.footprint());
    for (const auto& p : town.parked) out.push_back(p.footprint());
    for (const auto& f : town.fences) out.push_back(f.footprint());
    return out;
}

bool OnWalkableGround(const TownLayout& town, Vec2 p) {
    for (const auto& s : town.streets) {
        if (s.footprint().contains(p)) return true;
    }
    for (const auto& pl : town.plazas) {
        if (pl.area.contains(p)) return true;
    }
    return false;
}

}  // namespace game::campaign_levels
