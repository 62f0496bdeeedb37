// The red edge of the screen when the car is hit: up at once with the loss of health, gone in
// a moment, and not lit by anything but a loss.

#include "game/ironrunner/damage_flash.h"
#include "vehicle_screen_fixture.h"

#include "engine/ui/graphic.h"

namespace ScreenTest {
namespace {

TEST_F(ScreenFixture, AHitLightsTheScreensEdgeRedForAMoment) {
    setScreen(1280, 720);
    build(ControllerType::Mobile);
    auto* flash = world->findComponentOfType<DamageFlash>();
    ASSERT_NE(flash, nullptr);
    engine::UiImage* glow = flash->glow.get();
    ASSERT_NE(glow, nullptr);
    frames(5);
    EXPECT_EQ(glow->color.a, 0) << "nothing lost, nothing shown";
    EXPECT_GT(glow->color.r, 0.6f);
    EXPECT_LT(glow->color.g, 0.4f) << "red";

    controller->GetDamage(10);
    frame();
    EXPECT_GT(glow->color.a, 0.4f);
    realSeconds(1);
    EXPECT_EQ(glow->color.a, 0);
    // Healing or standing still does not flash.
    controller->Health += 20;
    frames(3);
    EXPECT_EQ(glow->color.a, 0);
}

}  // namespace
}  // namespace ScreenTest
