// The built town on the real services, headless: its layout around the hero's plot, the
// navigation mesh the townsfolk walk, and a day running through evening, night and morning.

#include "engine/physics/physics_service.h"
#include "engine/render/renderers.h"
#include "game/kestrelway/town/living_town.h"
#include "game/kestrelway/town/seller_script.h"
#include "game/kestrelway/town/target_pointer.h"
#include "engine/render/camera.h"
#include "game/kestrelway/town/weather_manager.h"
#include "town_fixture.h"

#include <set>

namespace towntest {
namespace {

// Each test gets a freshly built town with its navigation mesh ready. The hooks point back into
// the probe, which is a member so that it outlives the world: TearDown destroys the world before
// the members go.
class LivingTownTest : public TownWorld {
protected:
    void SetUp() override {
        TownWorld::SetUp();
        LivingTownOptions options;
        options.hooks = *probe.hooks();
        town = BuildLivingTown(*world, options);
        // Created objects are flushed into the world before the mesh is built from it; the other
        // order could leave parts of the town out of the mesh.
        world->flushCreated();
        nav = world->service<engine::NavigationService>();
        ASSERT_TRUE(nav->build(*world));
    }

    HookProbe probe;
    LivingTown town;
    engine::NavigationService* nav = nullptr;
};

TEST_F(LivingTownTest, AtLeastTwelveTownspeopleWithTheirOwnNamesAndLines) {
    ASSERT_GE(town.townsfolk.size(), 12u);
    // A set drops duplicates, so its size equals the number of townsfolk only if no two share a
    // name.
    std::set<std::string> names;
    for (auto* c : town.townsfolk) {
        names.insert(c->Name);
        EXPECT_FALSE(c->Conversations.empty()) << c->Name;
        // Spoken to from beyond the hero's 2-unit reach.
        auto* talk = c->object().getComponent<engine::SphereCollider>();
        ASSERT_NE(talk, nullptr) << c->Name;
        EXPECT_TRUE(talk->isTrigger());
        EXPECT_GT(talk->radius(), 2.0f);
    }
    EXPECT_EQ(names.size(), town.townsfolk.size());
    EXPECT_GE(town.doors.size(), 12u);
    EXPECT_GE(town.lamps.size(), 12u);
    EXPECT_NE(town.seller, nullptr);
}

TEST_F(LivingTownTest, TheHerosPlotIsLeftEmpty) {
    // The plot is taken 5 cm smaller on each side, so that a wall or kerb standing exactly on its
    // border does not count as being on it.
    const float k = kPlotHalfSize - 0.05f;
    SceneObject* far = world->find("Surroundings");
    ASSERT_NE(far, nullptr);
    for (auto* r : world->findComponentsOfType<engine::MeshRenderer>(true)) {
        if (r->object().isChildOf(*far)) continue;  // the rings of land round the town enclose it
        const engine::Bounds b = r->worldBounds();
        // Two boxes overlap when they do so on both ground axes. Height is left out, so something
        // hanging over the plot counts too.
        const bool overlaps = b.max.x > -k && b.min.x < k && b.max.z > -k && b.min.z < k;
        EXPECT_FALSE(overlaps) << r->object().name << " stands on the plot";
    }
    frames(1);
    auto* physics = world->service<engine::PhysicsService>();
    // Twenty-five spheres sample the plot at 5-unit steps. Each reaches from 1.5 - 2 = -0.5 up to
    // 3.5, so a collider lying at ground level would be found as well as an upright one.
    for (float x = -10; x <= 10; x += 5) {
        for (float z = -10; z <= 10; z += 5) {
            EXPECT_TRUE(physics->overlapSphere({x, 1.5f, z}, 2.0f).empty()) << x << ", " << z;
        }
    }
    // Front Street passes the plot's front.
    auto street = nav->nearestPoint({0, 0, 16}, 0.5f);
    ASSERT_TRUE(street.has_value());
    EXPECT_LT(FlatDistance(*street, {0, 0, 16}), 0.2f);
    // No mesh within half a unit of the centre means the plot is a hole in the navigation mesh,
    // not just a place without obstacles.
    EXPECT_FALSE(nav->nearestPoint({0, 0, 0}, 0.5f).has_value()) << "nobody walks across the plot";
}

TEST_F(LivingTownTest, EveryDoorAndTargetCanBeWalkedTo) {
    const Vec3 from{0, 0, 30};  // the square
    std::vector<Vec3> goals;
    for (auto* d : town.doors) goals.push_back(d->position());
    for (const auto& t : town.points->TargetPoints) goals.push_back(t->position());
    for (Vec3 s : town.spawnPoints) goals.push_back(s);
    for (Vec3 g : goals) {
        // A path that is not empty may still end short of its goal, so the distance from its last
        // point is checked as well. The distance is flat because mesh and markers may differ in
        // height.
        std::vector<Vec3> path = nav->findPath(from, g);
        ASSERT_FALSE(path.empty()) << g.x << ", " << g.z;
        EXPECT_LT(FlatDistance(path.back(), g), 1.0f) << "stops short of " << g.x << ", " << g.z;
    }
}

TEST_F(LivingTownTest, EveningNightAndMorning) {
    frames(2);
    // Longer steps of 0.05 s keep the long simulation affordable: a second takes 20 steps instead
    // of 60.
    seconds(5, 0.05f);
    DayNightManager& clock = *town.clock;
    // 19.9 hours is 19:54, so at 128 game seconds per second sunset is 360/128, or about 2.8 real
    // seconds, away.
    clock.time = 19.9f * 3600;
    // The evening send-off comes at the first check after 20:00; then they walk home.
    int home = 0;
    const int everyone = int(town.townsfolk.size());
    // The loop stops as soon as everyone is in and gives up after 150 s. The count starts again
    // from 0 in each pass, as it is a state and not a running total.
    for (int s = 0; s < 150 && home < everyone; ++s) {
        seconds(1, 0.05f);
        home = 0;
        // A townsperson who has gone indoors is an inactive object.
        for (auto* c : town.townsfolk) home += c->object().activeSelf() ? 0 : 1;
    }
    EXPECT_EQ(home, everyone) << "all indoors by " << DayNightManager::ClockText(clock.time);
    EXPECT_TRUE(clock.isDark);
    for (auto* l : town.lamps) EXPECT_TRUE(l->enabled());

    // This is 07:57, about 1.4 real seconds before sunrise; the rest of the 25 s is time for
    // people to come out again.
    clock.time = 7.95f * 3600;
    seconds(25, 0.05f);
    EXPECT_FALSE(clock.isDark);
    for (auto* l : town.lamps) EXPECT_FALSE(l->enabled());
    int out = 0;
    for (auto* c : town.townsfolk) out += c->object().activeSelf() && !c->isGoingHome ? 1 : 0;
    EXPECT_EQ(out, everyone);
    seconds(12, 0.05f);
    int walking = 0;
    // A speed above 0.3 counts as walking. Some may be pausing at a target at this moment, so a
    // little over a third is enough: with 12 people, at least 5.
    for (auto* c : town.townsfolk) walking += c->agent->velocity().length() > 0.3f ? 1 : 0;
    EXPECT_GT(walking, everyone / 3) << "out and about again";
}

TEST_F(LivingTownTest, TheSellerIntroducesItselfThenOpensTheShop) {
    SceneObject& h = hero(town.shopCounterFront);
    frames(2);
    // Three talks use up the introduction, one line each, and the shop stays shut until the
    // fourth.
    for (int i = 0; i < 3; ++i) {
        town.seller->Talk();
        seconds(0.5f);
        EXPECT_TRUE(town.canvas.speechPanel->activeSelf());
        EXPECT_EQ(town.canvas.speaker->text, "Greta Pike");
    }
    EXPECT_EQ(probe.shopShown, 0);
    town.seller->Talk();
    EXPECT_EQ(probe.shopShown, 1);
    // Walking out of the shop closes it.
    h.setPosition(town.shopCounterFront + Vec3{12, 0, 0});
    // Leaving is noticed through the seller's trigger as the world runs, so moving the hero needs
    // a few frames to take effect.
    frames(6);
    EXPECT_EQ(probe.shopHidden, 1);
}

// This test makes its own world instead of using the fixture, because the camera must exist before
// the town is built around it.
TEST(LivingTownPointer, TheArrowIsOnTheGivenCameraAsSoonAsTheTownIsBuilt) {
    engine::World world;
    game::installServices(world, {});
    SceneObject& eye = world.createObject("Hero Camera");
    eye.addComponent<engine::Camera>();
    LivingTownOptions options;
    options.pointerCamera = &eye;
    options.pointAtShop = true;
    options.withSurroundings = false;
    LivingTown town = BuildLivingTown(world, options);
    world.flushCreated();
    TargetPointer* pointer = eye.getComponent<TargetPointer>();
    ASSERT_NE(pointer, nullptr);
    // No frame has run yet, so the pointer must have registered itself while the created objects
    // were flushed.
    EXPECT_EQ(TargetPointer::Instance.get(), pointer) << "the task list can set its target before the first frame";
    EXPECT_EQ(pointer->PointedTarget.get(), town.shopMarker);
    world.run(3);
    // Running the town must not put a second arrow on the same camera.
    EXPECT_EQ(eye.getComponents<TargetPointer>().size(), 1u);
}

}  // namespace
}  // namespace towntest
