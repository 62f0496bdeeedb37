// The outside camera as a player sees it on the real car: driving, braking to a stop, backing up
// toward a wall and standing there, it stays behind the car on its last heading, rising over
// the car when the wall is close, and never settles on the roof.

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/selectable.h"
#include "game/common/services.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

TEST(FollowCameraAtRest, StaysBehindTheCarAfterABrakeToAStop) {
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    game::installServices(world, {});
    RegisterPeacefulCampaign(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    auto* input = world.service<engine::InputService>();
    engine::SceneObject* car = world.findWithTag("Car");
    ASSERT_NE(car, nullptr);
    engine::SceneObject* rig = Ironrunner::CarSystemManager::Instance->cameraTPS.get();
    ASSERT_NE(rig, nullptr);
    engine::SceneObject* eye = rig->findChild("FollowCamera");
    ASSERT_NE(eye, nullptr);

    // Where the camera sits as seen from the car: x right, y up, z ahead.
    auto seen = [&] { return car->inverseTransformPoint(eye->position()); };
    // Behind the car (over it when a wall is close behind), looking at it; never on its roof.
    auto check = [&](const char* when, float behind) {
        const Vec3 at = seen();
        SCOPED_TRACE(when);
        EXPECT_LT(at.z, -behind) << "not behind the car: " << at.x << ", " << at.y << ", " << at.z;
        EXPECT_GT(Vec3::distance(eye->position(), car->position()), 4.0f) << "on the roof";
        EXPECT_LT(std::fabs(at.x), 3.0f);
        EXPECT_LT(Vec3::angle(eye->forward(), car->position() - eye->position()), 25.0f) << "looks past the car";
    };
    world.run(60, 1.0f / 60);
    // Out of the workshop (the car starts facing west) and down the yard.
    input->setAxisOverride("Vertical", 1);
    world.run(150, 1.0f / 60);
    check("driving", 4);
    input->setAxisOverride("Vertical", -1);
    for (int i = 0; i < 240; ++i) {
        world.run(1, 1.0f / 60);
        if (i > 30 && car->getComponent<engine::Rigidbody>()->velocity().length() < 0.3f) break;
    }
    // Still on the pedal, as a player holds it: the car backs up toward the workshop's wall.
    world.run(120, 1.0f / 60);
    input->setAxisOverride("Vertical", 0);
    for (int second = 0; second < 4; ++second) {
        world.run(60, 1.0f / 60);
        check("standing", 2);
    }
}

}  // namespace
}  // namespace towntest
