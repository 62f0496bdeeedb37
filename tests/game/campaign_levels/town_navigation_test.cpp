// The car must be able to drive each level in order: from its start to the first objective and
// from every objective to the next, over the navigation mesh the town marks walkable (the demo
// driver and the enemies follow the same mesh).

#include "game/campaign_levels/town_geometry.h"
#include "town_fixture.h"

namespace towntest {
namespace {

class TownNavigation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::Log::clearHistory();
        world_ = new engine::World();
        nav_ = &world_->addService<engine::NavigationService>();
        BuildTownGeometry(*world_, CampaignTown());
        world_->flushCreated();
        built_ = nav_->build(*world_);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    static inline engine::World* world_ = nullptr;
    static inline engine::NavigationService* nav_ = nullptr;
    static inline bool built_ = false;
};

TEST_F(TownNavigation, EveryLevelCanBeDrivenObjectiveToObjective) {
    ASSERT_TRUE(built_) << LoggedProblems();
    for (const LevelLayout& level : CampaignTown().levels) {
        std::vector<Vec2> stops{level.carStart};
        for (const auto& q : level.questItems) stops.push_back(q.at);
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            SCOPED_TRACE(level.name + " leg " + std::to_string(i) + " from " + Describe(stops[i]) + " to " +
                         Describe(stops[i + 1]));
            std::vector<Vec3> path = nav_->findPath(Ground(stops[i]), Ground(stops[i + 1]));
            ASSERT_FALSE(path.empty());
            EXPECT_LT(FlatDistance(path.back(), Ground(stops[i + 1])), 1.5f) << "the route stops short";
        }
    }
}

TEST_F(TownNavigation, EnemiesPatrolOnTheMesh) {
    ASSERT_TRUE(built_);
    for (const LevelLayout& level : CampaignTown().levels) {
        for (const auto& e : level.enemies) {
            for (Vec2 p : e.patrol) {
                auto near = nav_->nearestPoint(Ground(p), 1.0f);
                ASSERT_TRUE(near.has_value()) << level.name << " patrol point " << Describe(p) << " is off the mesh";
                EXPECT_LT(FlatDistance(*near, Ground(p)), 0.75f) << level.name << " patrol point " << Describe(p);
            }
        }
    }
}

}  // namespace
}  // namespace towntest
