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

// Parked cars stand in the street's kerbside bays: the mesh must be cut round each, or the
// enemies would walk and the demo drive straight through them.
TEST_F(TownNavigation, ParkedCarsAtTheKerbAreCutOutOfTheMesh) {
    ASSERT_TRUE(built_);
    int onStreets = 0;
    for (const ParkedCar& p : CampaignTown().parked) {
        if (!OnWalkableGround(CampaignTown(), p.at)) continue;
        ++onStreets;
        auto near = nav_->nearestPoint(Ground(p.at), 4.0f);
        if (near) {
            EXPECT_GT(FlatDistance(*near, Ground(p.at)), ParkedCar::kWidth / 2) << "parked car at " << Describe(p.at);
        }
    }
    EXPECT_GT(onStreets, 0);
}

// Every way a level is driven or patrolled, found on the town as it was before anything was
// parked or fenced: start to objective to objective, objectives to the pickups the demo goes out
// of its way for, each enemy's circuit. No parked car or fence comes near any of them, so
// adding them changed no level's route.
TEST(TownRoutes, NoParkedCarOrFenceStandsNearAnyRouteOfTheLevels) {
    TownLayout bare = CampaignTown();
    bare.parked.clear();
    bare.fences.clear();
    engine::World world;
    auto& nav = world.addService<engine::NavigationService>();
    BuildTownGeometry(world, bare);
    world.flushCreated();
    ASSERT_TRUE(nav.build(world)) << LoggedProblems();

    struct Leg {
        std::string what;
        Vec2 from, to;
    };
    std::vector<Leg> legs;
    for (const LevelLayout& level : bare.levels) {
        std::vector<Vec2> stops{level.carStart};
        for (const auto& q : level.questItems) stops.push_back(q.at);
        for (size_t i = 0; i + 1 < stops.size(); ++i) legs.push_back({level.name + " leg " + std::to_string(i), stops[i], stops[i + 1]});
        for (Vec2 stop : stops) {
            for (const auto& p : level.pickups) {
                if ((p.at - stop).length() < 90) legs.push_back({level.name + " detour to the pickup at " + Describe(p.at), stop, p.at});
            }
        }
        for (const auto& e : level.enemies) {
            for (size_t i = 0; i < e.patrol.size(); ++i) {
                legs.push_back({level.name + " patrol from " + Describe(e.patrol[i]), e.patrol[i], e.patrol[(i + 1) % e.patrol.size()]});
            }
        }
    }
    // More than half a street's width: no car parks even at the kerb of a street a level drives
    // or patrols, where it would narrow the way in a chase or a fight.
    constexpr float kRoom = 6.5f;
    // Fences stand behind the sidewalks, off the roads altogether.
    constexpr float kFenceRoom = 3.5f;
    const TownLayout& town = CampaignTown();
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.what);
        std::vector<Vec3> path = nav.findPath(Ground(leg.from), Ground(leg.to));
        ASSERT_FALSE(path.empty());
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const Vec2 a{path[i].x, path[i].z}, b{path[i + 1].x, path[i + 1].z};
            const int steps = std::max(1, int((b - a).length() / 0.5f));
            for (int k = 0; k <= steps; ++k) {
                const Vec2 at = a + (b - a) * (float(k) / float(steps));
                for (const ParkedCar& p : town.parked) {
                    ASSERT_FALSE(p.footprint().contains(at, kRoom)) << "the route passes the parked car at " << Describe(p.at) << " at " << Describe(at);
                }
                for (const Fence& f : town.fences) {
                    ASSERT_FALSE(f.footprint().contains(at, kFenceRoom)) << "the route passes " << f.name << " fence at " << Describe(at);
                }
            }
        }
    }
}

}  // namespace
}  // namespace towntest
