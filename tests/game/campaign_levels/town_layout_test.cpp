// The town's placements against each other and against the quest files: what a careless edit
// of the layout or of a quest would break.

#include "game/campaign/quest_data.h"
#include "town_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace towntest {
namespace {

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
    float clearance;
    bool mustBeWalkable;
};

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
    for (size_t i = 0; i < town.buildings.size(); ++i) {
        for (size_t j = i + 1; j < town.buildings.size(); ++j) {
            EXPECT_FALSE(town.buildings[i].footprint.overlaps(town.buildings[j].footprint))
                << town.buildings[i].name << " and " << town.buildings[j].name << " overlap";
        }
    }
}

TEST(TownLayout, FootprintEdgesAndTurnedRamps) {
    Footprint f{{10, 0}, {4, 2}};
    EXPECT_TRUE(f.contains({11.9f, 0.9f}));
    EXPECT_FALSE(f.contains({12.1f, 0}));
    EXPECT_TRUE(f.contains({12.4f, 0}, 0.5f));
    EXPECT_FALSE(f.overlaps({{14, 0}, {4, 2}})) << "touching edges share no area";
    EXPECT_TRUE(f.overlaps({{13.9f, 0}, {4, 2}}));

    Ramp northward{{0, 0}, 0, 4, 10, 1};
    Ramp eastward{{0, 0}, 90, 4, 10, 1};
    EXPECT_NEAR(northward.footprint().size.x, 4, 1e-3f);
    EXPECT_NEAR(northward.footprint().size.y, 10, 1e-3f);
    EXPECT_NEAR(eastward.footprint().size.x, 10, 1e-3f);
    EXPECT_NEAR(eastward.footprint().size.y, 4, 1e-3f);
}

}  // namespace
}  // namespace towntest
