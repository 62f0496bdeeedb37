// The guide to the objective on the real campaign screen: hidden until the quest starts, then an
// arrow toward the live quest item with its distance, moving on to the next item once one is
// reached.

#include "engine/physics/rigidbody.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "game/campaign/quest_manager.h"
#include "game/common/services.h"
#include "game/ironrunner/objective_guide.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

TEST(ObjectiveGuide, PointsAtTheLiveQuestItemAndSaysHowFar) {
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    game::installServices(world, {});
    RegisterPeacefulCampaign(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    auto* guide = world.findComponentOfType<Ironrunner::ObjectiveGuide>();
    ASSERT_NE(guide, nullptr);
    world.run(60, 1.0f / 60);
    EXPECT_FALSE(guide->card->activeSelf()) << "nowhere to go before the quest starts";
    world.run(60, 1.0f / 60);
    for (auto* b : world.findComponentsOfType<engine::Button>()) {
        if (b->object().name == "StartButton") b->press();
    }
    world.run(20, 1.0f / 60);
    ASSERT_TRUE(guide->card->activeSelf());

    engine::SceneObject* car = world.findWithTag("Car");
    ASSERT_NE(car, nullptr);
    // Where the arrow points on screen (up is straight ahead), and where it should.
    auto pointing = [&] { return guide->arrow->object().localRotation() * Vec3{0, 1, 0}; };
    auto expected = [&](engine::SceneObject& item) {
        Vec3 heading = car->forward(), toward = item.position() - car->position();
        heading.y = toward.y = 0;
        const float a = Vec3::signedAngle(heading, toward, Vec3::up()) * engine::kDegToRad;
        return Vec3{std::sin(a), std::cos(a), 0};
    };
    auto metres = [&](engine::SceneObject& item) {
        Vec3 d = item.position() - car->position();
        d.y = 0;
        return std::to_string(int(std::lround(d.length()))) + " m";
    };

    ASSERT_NE(guide->target(), nullptr);
    engine::SceneObject& gate = *guide->target();
    EXPECT_GT(Vec3::dot(pointing(), expected(gate)), 0.98f);
    EXPECT_GT(pointing().y, 0.9f) << "the garage gate is straight ahead of the car at the start";
    EXPECT_EQ(guide->distance->text, metres(gate));

    // Through the gate: the guide turns to the fuel depot, up the avenue to the car's right.
    auto* body = car->getComponent<engine::Rigidbody>();
    body->setVelocity({});
    body->movePosition(gate.position() + Vec3{0, 0.6f, 0});
    car->setPosition(gate.position() + Vec3{0, 0.6f, 0});
    world.run(30, 1.0f / 60);
    ASSERT_NE(guide->target(), nullptr);
    ASSERT_NE(guide->target(), &gate);
    engine::SceneObject& depot = *guide->target();
    EXPECT_GT(Vec3::dot(pointing(), expected(depot)), 0.98f);
    EXPECT_GT(pointing().x, 0.3f) << "to the right";
    EXPECT_EQ(guide->distance->text, metres(depot));
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

}  // namespace
}  // namespace towntest
