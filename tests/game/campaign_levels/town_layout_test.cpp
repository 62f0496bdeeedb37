// The town's placements against each other and against the quest files: what a careless edit
// of the layout or of a quest would break.

#include "game/campaign/quest_data.h"
#include "town_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace towntest {
namespace {

// Checks the layout as plain data: no world is built, and the tests compare points and
// axis-aligned footprints taken from the one town that CampaignTown returns. EverySpot flattens
// the levels into labelled points with their clearances, ParkedCarsAndFences does the same for the
// movable-looking scenery, and JumpStrip reserves the ground a ramp needs. The labels exist mainly
// for failure messages, though one of them also serves as a filter. The last test pins down the
// footprint arithmetic on which the others rely.
std::shared_ptr<const Campaign::QuestData> ReadQuestFile(const std::string& title) {
    std::filesystem::path path = std::filesystem::path(KR_ASSETS_DIR) / "Quests" / (title + ".json");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Campaign::ParseQuestData(text.str(), path.filename().string());
}

TEST(TownLayout, EachLevelPlacesOneQuestItemPerObjectiveInObjectiveOrder) {
    const TownLayout& town = CampaignTown();
    ASSERT_EQ(town.levels.size(), 3u);
    for (const LevelLayout& level : town.levels) {
        SCOPED_TRACE(level.name);
        auto quest = ReadQuestFile(level.questTitle);
        ASSERT_NE(quest, nullptr) << "no quest file for " << level.questTitle;
        // Stops the test on a count mismatch, since the loop below indexes both lists with the
        // same counter. Comparing by position rather than searching for the id is what makes the
        // order part of the check.
        ASSERT_EQ(level.questItems.size(), quest->objectives.size());
        for (size_t i = 0; i < quest->objectives.size(); ++i) {
            EXPECT_EQ(level.questItems[i].objectiveId, quest->objectives[i].id) << "item " << i;
        }
    }
}

// One named spot of the layout and how much room it needs around it.
struct Spot {
    std::string what;
    Vec2 at;
    // Distance by which a solid's footprint is widened when it is tested against this spot.
    float clearance;
    // False for pickups, breakables and scenery, which may stand off the streets and squares.
    bool mustBeWalkable;
};

// Adding a kind of placement here brings it under every test that loops over the spots. An enemy's
// patrol points are listed separately from its starting place, each with the same clearance,
// because it has to be able to stand at all of them.
std::vector<Spot> EverySpot(const TownLayout& town) {
    std::vector<Spot> spots;
    for (const LevelLayout& level : town.levels) {
        spots.push_back({level.name + " car start", level.carStart, 3.0f, true});
        for (const auto& q : level.questItems) spots.push_back({level.name + " quest item " + q.objectiveId, q.at, 1.0f, true});
        int n = 0;
        for (const auto& e : level.enemies) {
            std::string name = level.name + " enemy " + std::to_string(n++);
            spots.push_back({name, e.at, 1.0f, true});
            for (Vec2 p : e.patrol) spots.push_back({name + " patrol point", p, 1.0f, true});
        }
        for (const auto& p : level.pickups) spots.push_back({level.name + " pickup", p.at, 1.0f, false});
        for (const auto& b : level.breakables) spots.push_back({level.name + " breakable", b.at, 0.5f, false});
    }
    // The parked-car test compares this label exactly to leave scenery out, so changing the text
    // here alone would silently put trees and rocks under its wider clearance.
    for (const auto& s : town.scenery) spots.push_back({"scenery", s.at, 1.0f, false});
    return spots;
}

TEST(TownLayout, NothingIsPlacedInsideABuildingOrBarrier) {
    const TownLayout& town = CampaignTown();
    std::vector<Footprint> solids = SolidFootprints(town);
    for (const Spot& s : EverySpot(town)) {
        for (const Footprint& f : solids) {
            EXPECT_FALSE(f.contains(s.at, s.clearance))
                << s.what << " at " << Describe(s.at) << " is inside the solid at " << Describe(f.center);
        }
        // The larger of the two absolute coordinates measures the distance to the edge of a square
        // town centred on the origin. With a half extent of 200, a spot at (150, -198) fails,
        // because 198 is not below 198.
        EXPECT_LT(std::max(std::fabs(s.at.x), std::fabs(s.at.y)), town.halfExtent - 2) << s.what << " is outside the town";
    }
}

TEST(TownLayout, CarsEnemiesAndObjectivesStandOnStreetsOrSquares) {
    const TownLayout& town = CampaignTown();
    for (const Spot& s : EverySpot(town)) {
        if (s.mustBeWalkable) {
            EXPECT_TRUE(OnWalkableGround(town, s.at)) << s.what << " at " << Describe(s.at);
        }
    }
}

TEST(TownLayout, BuildingsLeaveTheStreetsAndSquaresClear) {
    const TownLayout& town = CampaignTown();
    std::vector<Footprint> open;
    for (const auto& s : town.streets) open.push_back(s.footprint());
    for (const auto& p : town.plazas) open.push_back(p.area);
    for (const auto& b : town.buildings) {
        for (const auto& o : open) {
            EXPECT_FALSE(b.footprint.overlaps(o)) << b.name << " stands on open ground at " << Describe(o.center);
        }
    }
    // Starting j after i visits each pair once and never compares a building with itself.
    for (size_t i = 0; i < town.buildings.size(); ++i) {
        for (size_t j = i + 1; j < town.buildings.size(); ++j) {
            EXPECT_FALSE(town.buildings[i].footprint.overlaps(town.buildings[j].footprint))
                << town.buildings[i].name << " and " << town.buildings[j].name << " overlap";
        }
    }
}

// ---- parked cars and fences: scenery that must never stand where a level plays

// The strip a ramp throws the car along: from its foot, over it and well past its high edge.
Footprint JumpStrip(const Ramp& r) {
    constexpr float kRunUp = 12, kFlight = 30;
    const float yaw = r.yaw * engine::kDegToRad;
    // Yaw 0 points along +y of the layout and yaw 90 along +x.
    const Vec2 ahead{std::sin(yaw), std::cos(yaw)};
    const Vec2 from = r.at - ahead * (r.length / 2 + kRunUp), to = r.at + ahead * (r.length / 2 + kFlight);
    const Vec2 lo{std::min(from.x, to.x), std::min(from.y, to.y)}, hi{std::max(from.x, to.x), std::max(from.y, to.y)};
    const float across = r.width + 4;
    // The ramp's width plus 2 on either side is added only to the axis across the jump, which
    // suits ramps set at quarter turns. A ramp at the origin with yaw 0, width 4 and length 10
    // runs from y -17 to y 35, giving a strip centred on (0, 9) and sized 8 by 52.
    return {(lo + hi) * 0.5f, {hi.x - lo.x + (std::fabs(ahead.x) < 0.5f ? across : 0), hi.y - lo.y + (std::fabs(ahead.y) < 0.5f ? across : 0)}};
}

// Also used for buildings, ramps, trees and water below, wherever a footprint needs a label for
// the failure message.
struct Furniture {
    std::string what;
    Footprint footprint;
};

std::vector<Furniture> ParkedCarsAndFences(const TownLayout& town) {
    std::vector<Furniture> out;
    for (const ParkedCar& p : town.parked) out.push_back({"parked car at " + Describe(p.at), p.footprint()});
    for (const Fence& f : town.fences) out.push_back({f.name + " fence from " + Describe(f.from), f.footprint()});
    return out;
}

TEST(TownLayout, ParkedCarsAndFencesKeepWellClearOfEveryPlaceALevelUses) {
    const TownLayout& town = CampaignTown();
    ASSERT_GE(town.parked.size(), 12u);
    ASSERT_FALSE(town.fences.empty());
    // Room to drive past, turn in or fight round what a level puts down.
    constexpr float kKeepClear = 6;
    std::vector<Spot> spots;
    for (const Spot& s : EverySpot(town)) {
        // Trees and rocks are not places a level plays in; the next test only asks that parked
        // cars and fences do not overlap them.
        if (s.what != "scenery") spots.push_back(s);
    }
    for (const Furniture& f : ParkedCarsAndFences(town)) {
        for (const Spot& s : spots) {
            // The one distance of 6 replaces the spot's own clearance, which is only enough to
            // keep it out of walls.
            EXPECT_FALSE(f.footprint.contains(s.at, kKeepClear)) << f.what << " is in the way of " << s.what << " at " << Describe(s.at);
        }
        for (const Ramp& r : town.ramps) {
            EXPECT_FALSE(f.footprint.overlaps(JumpStrip(r))) << f.what << " stands in the jump of the ramp at " << Describe(r.at);
        }
    }
}

TEST(TownLayout, ParkedCarsAndFencesStandFreeOfEachOtherAndOfTheSolidTown) {
    const TownLayout& town = CampaignTown();
    std::vector<Furniture> solid;
    for (const auto& b : town.buildings) solid.push_back({b.name, b.footprint});
    for (const auto& b : town.barriers) solid.push_back({b.name, b.footprint});
    for (const auto& r : town.ramps) solid.push_back({"the ramp at " + Describe(r.at), r.footprint()});
    // Scenery is given as a point, so it gets a square of 2.5 by 2.5 around it to stand for its
    // bulk.
    for (const auto& s : town.scenery) solid.push_back({"the tree or rock at " + Describe(s.at), {s.at, {2.5f, 2.5f}}});
    for (const auto& w : town.water) solid.push_back({"the water at " + Describe(w.center), w});
    // The parked cars must stay the last entries, because the loop below works out each car's own
    // index from the end of the list. Fences are not in the list at all, so two fences may meet at
    // a corner.
    for (const ParkedCar& p : town.parked) solid.push_back({"parked car at " + Describe(p.at), p.footprint()});
    for (size_t i = 0; i < town.parked.size(); ++i) {
        const Footprint f = town.parked[i].footprint();
        for (size_t j = 0; j < solid.size(); ++j) {
            // With 20 entries of which 12 are cars, car 0 is entry 20 - 12 + 0 = 8. Without the
            // skip every car would be reported as overlapping itself.
            if (j == solid.size() - town.parked.size() + i) continue;  // itself
            EXPECT_FALSE(f.overlaps(solid[j].footprint)) << "parked car at " << Describe(town.parked[i].at) << " overlaps " << solid[j].what;
        }
    }
    for (const Fence& fence : town.fences) {
        for (const Furniture& s : solid) {
            EXPECT_FALSE(fence.footprint().overlaps(s.footprint)) << fence.name << " fence runs through " << s.what;
        }
    }
}

// Kerbside cars sit in the bay along the kerb and leave the lanes (and every crossing) to the
// traffic; fences keep off the roads, their sidewalks and the squares altogether, so no route
// or patrol ever has to find a way round one.
TEST(TownLayout, ParkedCarsLeaveTheDrivingLanesAndFencesTheWalkableGround) {
    const TownLayout& town = CampaignTown();
    constexpr float kBay = 2.4f, kSidewalk = 3;
    int atTheKerb = 0;
    for (const ParkedCar& p : town.parked) {
        const Footprint car = p.footprint();
        bool onStreet = false;
        for (const Street& s : town.streets) {
            // Takes a bay off both long edges, so a street 12 wide keeps 7.2 of lanes. The length
            // is untouched, so the lanes run on through the crossings and a car parked in one is
            // caught by the street it blocks.
            Footprint lanes = s.footprint();
            (lanes.size.x < lanes.size.y ? lanes.size.x : lanes.size.y) -= 2 * kBay;
            EXPECT_FALSE(car.overlaps(lanes)) << "parked car at " << Describe(p.at) << " sticks into the lanes of " << s.name;
            // Any overlap with the full width counts as standing at the kerb, even when the car's
            // centre is off the street.
            onStreet = onStreet || car.overlaps(s.footprint());
        }
        atTheKerb += onStreet ? 1 : 0;
    }
    EXPECT_GE(atTheKerb, 4) << "some of the cars line the streets";
    EXPECT_LT(atTheKerb, int(town.parked.size())) << "and some stand in the yards";
    for (const Fence& f : town.fences) {
        for (const Street& s : town.streets) {
            // Here the narrower side grows instead, by a sidewalk of 3 on each edge: a street 12
            // wide keeps fences out of a strip 18 wide.
            Footprint paved = s.footprint();
            (paved.size.x < paved.size.y ? paved.size.x : paved.size.y) += 2 * kSidewalk;
            EXPECT_FALSE(f.footprint().overlaps(paved)) << f.name << " fence reaches onto " << s.name << " or its sidewalk";
        }
        for (const Plaza& p : town.plazas) EXPECT_FALSE(f.footprint().overlaps(p.area)) << f.name << " fence cuts into " << p.name;
    }
}

TEST(TownLayout, FootprintEdgesAndTurnedRamps) {
    // Centre and full size, so it spans x 8 to 12 and y -1 to 1. The point at 12.4 is outside
    // until a clearance of 0.5 moves the edge to 12.5.
    Footprint f{{10, 0}, {4, 2}};
    EXPECT_TRUE(f.contains({11.9f, 0.9f}));
    EXPECT_FALSE(f.contains({12.1f, 0}));
    EXPECT_TRUE(f.contains({12.4f, 0}, 0.5f));
    EXPECT_FALSE(f.overlaps({{14, 0}, {4, 2}})) << "touching edges share no area";
    // This box starts at x 11.9, so it shares a strip 0.1 wide with the first; the one before
    // starts exactly at 12 and shares none.
    EXPECT_TRUE(f.overlaps({{13.9f, 0}, {4, 2}}));

    Ramp northward{{0, 0}, 0, 4, 10, 1};
    // A quarter turn swaps width and length in the footprint. The tolerance is needed because the
    // sine and cosine of 90 degrees are not exact in floating point.
    Ramp eastward{{0, 0}, 90, 4, 10, 1};
    EXPECT_NEAR(northward.footprint().size.x, 4, 1e-3f);
    EXPECT_NEAR(northward.footprint().size.y, 10, 1e-3f);
    EXPECT_NEAR(eastward.footprint().size.x, 10, 1e-3f);
    EXPECT_NEAR(eastward.footprint().size.y, 4, 1e-3f);
}

}  // namespace
}  // namespace towntest
