/*
 * Sends agents across small hand-made worlds and checks where they walk, how they turn and what
 * they report on the way. The tests lay ground and obstacles, build the mesh, place agents and
 * give them destinations, then step the world by single frames, by seconds or until hasArrived
 * holds. A destination is a request at first: the path stays pending until a step plans it, which
 * is why several tests step once before they read the distance. Some leave out the mesh or the
 * service on purpose, and then the request must stay pending while the agent stands still.
 */
#include <cmath>
#include <limits>

#include "nav_fixture.h"

using namespace navtest;

namespace {

// A wall across the middle of the ground; the only ways past it are around its ends.
struct WallCase {
    float stoppingDistance;
    // GoogleTest finds this through argument-dependent lookup and uses it to describe the
    // parameter in its output; without it the struct would be shown as raw bytes.
    friend void PrintTo(const WallCase& c, std::ostream* os) { *os << "stoppingDistance " << c.stoppingDistance; }
};

class WalkAroundWall : public ::testing::TestWithParam<WallCase> {};

TEST_P(WalkAroundWall, ReachesTheOtherSideAroundTheWallAndStopsWithinStoppingDistance) {
    NavWorld w;
    w.ground();
    // The wall spans x from -10 to 10 and z from -0.5 to 0.5, squarely between the start at z = -8
    // and the goal at z = 8.
    w.obstacle({0, 1.5f, 0}, {20, 3, 1});
    w.build();
    NavAgent& a = w.agent({0, 0, -8});
    a.stoppingDistance = GetParam().stoppingDistance;
    const Vec3 goal{0, 0, 8};
    a.setDestination(goal);

    w.world.step(kFrame);
    ASSERT_FALSE(a.pathPending());
    // A straight line to the goal is 16 long. A way around an end goes at least 10 sideways and 10
    // back, so a length above 20 tells the two apart.
    EXPECT_GT(a.remainingDistance(), 2 * 10.0f) << "the planned path must go around the wall, not through it";

    float widest = 0;
    bool insideWall = false;
    bool done = w.runUntil([&] { return hasArrived(a); }, 20,
                           [&] {
                               Vec3 p = a.object().position();
                               widest = std::max(widest, std::fabs(p.x));
                               // The agent's centre should keep a full radius from the wall's face
                               // at 0.5; a fifth of the radius is allowed for brushing along it.
                               if (std::fabs(p.x) < 10 && std::fabs(p.z) < 0.5f + a.radius * 0.8f) insideWall = true;
                           });
    ASSERT_TRUE(done) << "still " << a.remainingDistance() << " to go";
    EXPECT_FALSE(insideWall);
    EXPECT_GT(widest, 10.0f);
    const float left = flatDistance(a.object().position(), goal);
    EXPECT_LE(left, a.stoppingDistance + 0.15f);
    // With a stopping distance of 4 the agent must rest between 3.65 and 4.15 from the goal. With
    // 0 this lower bound is negative and the upper one does the work.
    EXPECT_GE(left, a.stoppingDistance - 0.35f) << "it must stop at the stopping distance, not walk on";
    EXPECT_TRUE(a.hasPath()) << "an arrived agent keeps its path";
}

INSTANTIATE_TEST_SUITE_P(NavStoppingDistances, WalkAroundWall,
                         ::testing::Values(WallCase{0.0f}, WallCase{1.5f}, WallCase{4.0f}));

TEST(NavAgent, StoppedFlagHaltsItOnItsPathAndClearingItResumes) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.run(1.0f);
    const float before = a.remainingDistance();
    // The trip is 20 long, so less than 18 left proves that the agent was really walking before it
    // is stopped.
    ASSERT_LT(before, 18.0f);

    a.setStopped(true);
    w.run(1.0f);  // it slows to a halt first
    Vec3 held = a.object().position();
    w.run(2.0f);
    EXPECT_LT(Vec3::distance(a.object().position(), held), 1e-3f);
    EXPECT_LT(a.velocity().length(), 1e-3f);
    EXPECT_TRUE(a.hasPath());
    // Distance left over shows that the flag held the agent, not its arrival.
    EXPECT_GT(a.remainingDistance(), 5.0f);

    a.setStopped(false);
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 15));
    EXPECT_LT(flatDistance(a.object().position(), {10, 0, 0}), 0.15f);
}

TEST(NavAgent, DestinationSetWhileStoppedIsKeptAndFollowedOnceCleared) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 5});
    a.setStopped(true);
    a.setDestination({10, 0, -5});
    w.run(2.0f);
    EXPECT_LT(flatDistance(a.object().position(), {-10, 0, 5}), 1e-3f);
    // Being stopped holds back the walking but not the planning: the path is found and measured,
    // about 22.4 long, while the agent stands.
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    EXPECT_NEAR(a.remainingDistance(), flatDistance({-10, 0, 5}, {10, 0, -5}), 0.3f);

    a.setStopped(false);
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 15));
    EXPECT_LT(flatDistance(a.object().position(), {10, 0, -5}), 0.15f);
}

TEST(NavAgent, RemainingDistanceIsInfiniteWhilePendingThenShrinksAsItWalks) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-12, 0, 0});
    EXPECT_FALSE(a.hasPath());
    // Without a destination the distance is 0, while a pending path gives infinity, so code that
    // waits for a small distance does not take a fresh request for an arrival.
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    a.setDestination({12, 0, 0});
    EXPECT_TRUE(a.pathPending());
    EXPECT_EQ(a.remainingDistance(), std::numeric_limits<float>::infinity());

    w.world.step(kFrame);
    ASSERT_FALSE(a.pathPending());
    float last = a.remainingDistance();
    EXPECT_NEAR(last, 24.0f, 0.3f);
    // Eighteen samples of half a second give nine seconds for 24 units.
    for (int i = 0; i < 18; ++i) {
        w.run(0.5f);
        float now = a.remainingDistance();
        // Once the agent is as good as there the distance has no room to shrink, so the strict
        // comparison ends here.
        if (last > 0.1f) {
            EXPECT_LT(now, last) << "at sample " << i;
        }
        // On open ground the path is a straight line, so its remaining length must match the
        // direct distance at each sample.
        EXPECT_NEAR(now, flatDistance(a.object().position(), {12, 0, 0}), 0.05f);
        last = now;
    }
    EXPECT_LT(last, 0.1f);
}

// Two agents walk into each other's way; they must give way, never overlap.
struct CrossingCase {
    const char* name;
    friend void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }
    Vec3 startA, goalA, startB, goalB;
};

class Crossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(Crossing, AgentsDoNotPassThroughEachOther) {
    const CrossingCase& c = GetParam();
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent(c.startA, "A");
    NavAgent& b = w.agent(c.startB, "B");
    a.setDestination(c.goalA);
    b.setDestination(c.goalB);
    // Starts far above any real distance so that the first sample replaces it.
    float closest = 1e9f;
    bool done =
        w.runUntil([&] { return hasArrived(a) && hasArrived(b); }, 25,
                   [&] { closest = std::min(closest, flatDistance(a.object().position(), b.object().position())); });
    EXPECT_TRUE(done);
    // Touching agents are one sum of radii apart; 15 percent less is tolerated as a light squeeze
    // while they give way.
    EXPECT_GT(closest, (a.radius + b.radius) * 0.85f);
    EXPECT_LT(flatDistance(a.object().position(), c.goalA), 0.5f);
    EXPECT_LT(flatDistance(b.object().position(), c.goalB), 0.5f);
}

// Both cases lead the two agents through the origin from 8 units away, so they would meet there at
// the same time if neither gave way.
INSTANTIATE_TEST_SUITE_P(NavPaths, Crossing,
                         ::testing::Values(CrossingCase{"HeadOn", {-8, 0, 0}, {8, 0, 0}, {8, 0, 0}, {-8, 0, 0}},
                                           CrossingCase{"Across", {-8, 0, 0}, {8, 0, 0}, {0, 0, -8}, {0, 0, 8}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Disabling the agent or deactivating its object takes it out of the crowd; it stands.
struct PauseCase {
    const char* name;
    friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
    // The switch under test, called with false to take the agent out and with true to bring it
    // back.
    std::function<void(NavAgent&, bool)> setOn;
};

class Pausing : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pausing, AnAgentSwitchedOffStaysPutAndWalksOnWhenSwitchedOn) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.run(1.0f);
    ASSERT_EQ(w.nav.activeAgentCount(), 1);

    GetParam().setOn(a, false);
    Vec3 held = a.object().position();
    w.run(2.0f);
    // Exact equality, unlike the stopped flag, which lets the agent slow down first: switched off,
    // it must not move even by its remaining speed.
    EXPECT_EQ(a.object().position(), held);
    EXPECT_EQ(w.nav.activeAgentCount(), 0);

    GetParam().setOn(a, true);
    // Checked before the next step, so switching on must put the agent back into the crowd at
    // once.
    EXPECT_EQ(w.nav.activeAgentCount(), 1);
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 15));
    EXPECT_LT(flatDistance(a.object().position(), {10, 0, 0}), 0.15f);
}

INSTANTIATE_TEST_SUITE_P(NavWays, Pausing,
                         ::testing::Values(PauseCase{"Component", [](NavAgent& a, bool on) { a.setEnabled(on); }},
                                           PauseCase{"Object", [](NavAgent& a, bool on) { a.object().setActive(on); }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NavAgent, TimeScaleZeroFreezesAgents) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.run(0.5f);
    w.world.time().timeScale = 0;
    Vec3 held = a.object().position();
    // The world is still stepped for a second here; it is the scaled time that stands still.
    w.run(1.0f);
    EXPECT_EQ(a.object().position(), held);
    w.world.time().timeScale = 1;
    w.run(0.5f);
    EXPECT_GT(flatDistance(a.object().position(), held), 0.5f);
}

TEST(NavAgent, HeightFollowsARampOntoAPlatform) {
    NavWorld w;
    w.ground({10, 0.2f, 6}, {-5, -0.1f, 0});
    // A ramp from x = 0 (height 0) to x = 6 (height 1.5), then a platform at 1.5.
    SceneObject& ramp = w.world.createObject("Ramp");
    // One sloping quad made of two triangles that share the edge between corners 0 and 2. It meets
    // the ground's end at x = 0 and the platform's start at x = 6.
    ramp.addComponent<NavSurface>().setTriangles({{0, 0, -3}, {6, 1.5f, -3}, {6, 1.5f, 3}, {0, 0, 3}},
                                                 {0, 1, 2, 0, 2, 3});
    w.ground({6, 0.2f, 6}, {9, 1.4f, 0}, "Platform");
    w.build();
    NavAgent& a = w.agent({-8, 0, 0});
    a.setDestination({10, 1.5f, 0});
    // The true height under x: 0 before the ramp, then a quarter unit up per unit along, so 0.75
    // at x = 3, and 1.5 on the platform.
    auto surface = [](float x) { return x < 0 ? 0.0f : (x > 6 ? 1.5f : x * 0.25f); };
    float worst = 0;
    bool done = w.runUntil([&] { return hasArrived(a); }, 15,
                           [&] {
                               Vec3 p = a.object().position();
                               // Sampled after each step, so a hop or a dip at either end of the
                               // ramp counts as well as the resting height.
                               worst = std::max(worst, std::fabs(p.y - surface(p.x)));
                           });
    ASSERT_TRUE(done);
    EXPECT_LT(worst, 0.1f) << "the object stands on the ground, not on the voxel mesh above it";
    EXPECT_NEAR(a.object().position().y, 1.5f, 0.05f);
}

class Turning : public ::testing::TestWithParam<float> {};

TEST_P(Turning, TurnsTowardItsMotionNoFasterThanItsAngularSpeed) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.angularSpeed = GetParam();
    a.setDestination({10, 0, 0});  // due right; it starts facing forward (+z)
    Quat previous = a.object().rotation();
    float fastest = 0;
    for (int i = 0; i < 60; ++i) {
        w.world.step(kFrame);
        Quat now = a.object().rotation();
        // The turn within one frame divided by the frame's length gives degrees per second, the
        // unit of angularSpeed.
        fastest = std::max(fastest, Quat::angle(previous, now) / kFrame);
        previous = now;
    }
    // One percent and half a degree are left for rounding, so 91.4 is the limit for 90. The check
    // after it makes sure that the agent turned at a fair pace at all.
    EXPECT_LE(fastest, a.angularSpeed * 1.01f + 0.5f);
    EXPECT_GT(fastest, a.angularSpeed * 0.5f);
    // A quarter turn at 90 degrees per second takes at least a second, so the slow case gets more
    // time before its facing is checked.
    w.run(1.0f);
    EXPECT_LT(Vec3::angle(a.object().forward(), Vec3::right()), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(NavSpeeds, Turning, ::testing::Values(90.0f, 360.0f));

TEST(NavAgent, AnObjectMovedByGameCodeWalksOnFromWhereItWasPut) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.run(0.5f);

    // Moved while the agent is switched off, as a spawner does it.
    a.setEnabled(false);
    a.object().setPosition({0, 0, 10});
    a.setEnabled(true);
    // On being switched on the agent must start from its object's position, not from the place
    // where it left the crowd.
    w.world.step(kFrame);
    EXPECT_LT(flatDistance(a.object().position(), {0, 0, 10}), 0.2f);

    // Moved while it walks.
    a.object().setPosition({0, 0, -10});
    w.world.step(kFrame);
    EXPECT_LT(flatDistance(a.object().position(), {0, 0, -10}), 0.2f);
    // The distance must be measured from the new place, about 14.1, so the old path cannot simply
    // have been kept.
    EXPECT_NEAR(a.remainingDistance(), flatDistance({0, 0, -10}, {10, 0, 0}), 0.5f);

    ASSERT_TRUE(a.warp({5, 0, 5}));
    // No step in between: warp moves the object at once and keeps the destination, which the agent
    // then walks to.
    EXPECT_LT(flatDistance(a.object().position(), {5, 0, 5}), 0.05f);
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 15));
}

TEST(NavAgent, ResetPathForgetsTheDestinationAndTheAgentComesToRest) {
    NavWorld w;
    w.ground();
    w.build();
    NavAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.run(1.0f);
    a.resetPath();
    // The path and the distance are gone right after the call, while the body gets a second below
    // to lose its speed.
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    w.run(1.0f);
    Vec3 rest = a.object().position();
    w.run(1.0f);
    EXPECT_LT(Vec3::distance(a.object().position(), rest), 1e-3f);
    // Short of the old goal at x = 10, so it came to rest because the path was dropped.
    EXPECT_LT(a.object().position().x, 5.0f);
}

TEST(NavAgent, UnreachableDestinationLeadsToTheClosestReachablePoint) {
    NavWorld w;
    w.ground({10, 0.2f, 10}, {0, -0.1f, 0});
    // The first plate ends at x = 5 and this one begins at 25, with nothing to walk on between
    // them.
    w.ground({10, 0.2f, 10}, {30, -0.1f, 0}, "Island");
    w.build();
    NavAgent& a = w.agent({-3, 0, 0});
    a.setDestination({30, 0, 0});
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 10));
    EXPECT_TRUE(a.isPathPartial());
    // The destination stays what was asked for; it is the path that ends early.
    EXPECT_EQ(a.destination(), Vec3(30, 0, 0));
    // The near edge of its own plate, short of the wall clearance.
    EXPECT_NEAR(a.object().position().x, 5 - w.nav.settings().agentRadius, 0.3f);
    EXPECT_NEAR(a.object().position().z, 0, 0.3f);
}

TEST(NavAgent, DestinationInsideABuildingLeadsToItsNearestSide) {
    NavWorld w;
    w.ground();
    w.obstacle({5, 2, 0}, {4, 4, 4});
    w.build();
    NavAgent& a = w.agent({-8, 0, 0});
    a.setDestination({5, 0, 0});
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 10));
    Vec3 p = a.object().position();
    // The block spans x from 3 to 7 and the agent comes from the west, so it should stand before
    // the face at 3, held off by the radius the mesh was built with.
    EXPECT_NEAR(p.x, 3 - w.nav.settings().agentRadius, 0.35f);
    EXPECT_NEAR(p.z, 0, 0.35f);
}

TEST(NavAgent, AgentPlacedOffTheMeshIsMovedOntoItWithAWarning) {
    NavWorld w;
    w.ground({10, 0.2f, 10}, {0, -0.1f, 0});
    w.build();
    // The plate ends at x = 5, so this spot is 4 units off. The warning and the move are expected
    // from placing the agent alone, as no step is run before the checks.
    NavAgent& a = w.agent({9, 0, 1});
    EXPECT_TRUE(Log::contains("was off the navigation mesh", LogLevel::Warning));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LE(a.object().position().x, 5.0f);
    EXPECT_NEAR(a.object().position().z, 1, 0.3f);

    // Hundreds of units away the agent is not pulled in: it stays where it was put, and its
    // request stays pending.
    NavAgent& lost = w.agent({400, 0, 0}, "Lost");
    EXPECT_TRUE(Log::contains("too far from the navigation mesh", LogLevel::Warning));
    EXPECT_FALSE(lost.isOnNavMesh());
    lost.setDestination({0, 0, 0});
    w.run(0.5f);
    EXPECT_EQ(lost.object().position(), Vec3(400, 0, 0));
    EXPECT_TRUE(lost.pathPending());
}

TEST(NavAgent, WithoutTheServiceItWarnsOnceAndDoesNothing) {
    World world;
    // The log is counted below, so earlier messages must not be in it.
    Log::clearHistory();
    SceneObject& o = world.createObject("Orphan");
    NavAgent& a = o.addComponent<NavAgent>();
    world.flushCreated();
    a.setEnabled(false);
    // Switching off and on gives the agent a second chance to look for the service, which must not
    // bring a second warning.
    a.setEnabled(true);
    EXPECT_EQ(Log::count("Navigation agent Orphan finds no navigation service; it will not move"), 1);
    EXPECT_TRUE(a.setDestination({1, 0, 1}));
    world.run(10, kFrame);
    EXPECT_EQ(o.position(), Vec3());
    EXPECT_TRUE(a.pathPending());
    // A destination that is not a number is refused, whereas the valid one above was accepted even
    // with nobody to serve it.
    EXPECT_FALSE(a.setDestination({std::nanf(""), 0, 0}));
}

TEST(NavAgent, DestinationsSetBeforeTheMeshExistsAreFollowedOnceItIsBuilt) {
    NavWorld w;
    w.ground();
    // Placed and sent off before build() on purpose; building the mesh must pick up agents that
    // are already waiting.
    NavAgent& a = w.agent({-5, 0, 0});
    a.setDestination({5, 0, 0});
    w.run(0.2f);
    EXPECT_TRUE(a.pathPending());
    w.build();
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(a); }, 10));
}

TEST(NavAgent, ManyAgentsAllJoinTheCrowdAndWalk) {
    NavWorld w;
    w.ground({40, 0.2f, 40});
    w.build();
    std::vector<NavAgent*> agents;
    // A grid of ten by ten, 4 apart, from -18 to 18. Each agent heads for the point opposite
    // through the origin, so number 37 goes from (10, -6) to (-10, 6) and all the ways cross in
    // the middle.
    for (int i = 0; i < 100; ++i) {
        float x = -18.0f + static_cast<float>(i % 10) * 4.0f, z = -18.0f + static_cast<float>(i / 10) * 4.0f;
        agents.push_back(&w.agent({x, 0, z}));
        agents.back()->setDestination({-x, 0, -z});
    }
    EXPECT_EQ(w.nav.activeAgentCount(), 100);
    w.run(1.0f);
    int moving = 0;
    for (NavAgent* a : agents) moving += a->velocity().length() > 0.5f ? 1 : 0;
    // Up to nine may be slow at this moment, as agents in a crowd this size have to give way.
    EXPECT_GT(moving, 90);
}

}  // namespace
