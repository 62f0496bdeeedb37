// The car with the real vehicle screen around it: read-outs that follow the drive, the end of
// the run, and the engine sound of the built car.

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/render/render_service.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_service.h"
#include "game/ironrunner/engine_audio.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/vehicle_screen.h"

#include <cmath>
#include <fmt/format.h>

namespace CarTest {
namespace {

// Runs the built car together with its real vehicle screen and checks that one follows the other.
// SetUp puts silent audio, UI and render services on top of the ground made by the base fixture.
// build then creates the car, hands its root and camera mount to the screen and lets it settle, so
// each test calls it first. The tests drive or damage the car through controller and read the
// outcome from the shared screen and car fields.
class CarWithScreen : public CarFixture {
protected:
    void SetUp() override {
        CarFixture::SetUp();
        AudioSettings silent;
        silent.output = AudioOutput::Silent;
        world->addService<AudioService>(silent);
        world->addService<UiService>();
        world->addService<RenderService>();
    }
    // Used instead of buildCar, which switches the interior camera and the sound off. The car has
    // to come first, because the screen is built around its root and camera mount.
    void build(bool withSound = false) {
        CarBuildOptions options;
        options.withSound = withSound;
        options.withInteriorCamera = true;
        car = BuildPlayerCar(*world, {0, 0, 0}, 0, options);
        controller = car.controller;
        VehicleScreenOptions screenOptions;
        screenOptions.controllerType = ControllerType::KeyboardMouse;
        screenOptions.cameraType = CameraType::Interior_FPS;
        screen = BuildVehicleScreen(*world, *car.root, car.interiorCameraMount, screenOptions);
        steps(75);
    }
    VehicleScreen screen;
};

TEST_F(CarWithScreen, ReadOutsFollowTheDrive) {
    build();
    axes(0, 1);
    seconds(3);
    EXPECT_EQ(screen.speedText->text, std::to_string(mathf::roundToInt(controller->speed)));
    EXPECT_GT(controller->speed, 30.0f);
    EXPECT_EQ(screen.fuelText->text, fmt::format("{:.0f}", car.gasoline->CurrentFuel));
    EXPECT_LT(screen.fuelSlider->value(), 100.0f);
}

TEST_F(CarWithScreen, TheWreckEndsTheRunTwoSecondsLater) {
    build();
    ASSERT_TRUE(car.interiorCameraMount->activeSelf());
    // Health goes from 100 to 40, which fills the bar to 0.4. The second hit would give -20, but
    // text and bar both stop at 0.
    controller->GetDamage(60);
    EXPECT_EQ(screen.healthText->text, "HEALTH: 40");
    EXPECT_FLOAT_EQ(screen.healthFill->fillAmount(), 0.4f);
    controller->GetDamage(60);
    EXPECT_EQ(screen.healthText->text, "HEALTH: 0");
    EXPECT_FLOAT_EQ(screen.healthFill->fillAmount(), 0.0f);
    EXPECT_FALSE(screen.gasolineUI->activeSelf());
    EXPECT_FALSE(screen.gameUI->activeSelf());
    EXPECT_TRUE(screen.cameraTPS->activeSelf());  // the interior view goes with the car
    // 1.5 s is still short of the delay; the further 0.6 s makes 2.1 s, just past it.
    seconds(1.5f);
    EXPECT_FALSE(screen.gameOverPanel->activeSelf());
    seconds(0.6f);
    EXPECT_TRUE(screen.gameOverPanel->activeSelf());
    EXPECT_EQ(world->time().timeScale, 0);
}

TEST_F(CarWithScreen, EngineSoundClimbsFromIdleToTheHighLoop) {
    build(true);
    ASSERT_NE(car.engineAudio, nullptr);
    steps(2);
    const EngineAudio& e = *car.engineAudio;
    EXPECT_GT(e._lowDecel->volume(), 0.9f);  // idle
    EXPECT_LT(e._highAccel->volume(), 0.05f);
    // Kept as a reference before the throttle opens, because the last check is relative: the pitch
    // must more than triple.
    const float idlePitch = e._lowAccel->pitch();
    axes(0, 1);
    seconds(8);
    EXPECT_GT(controller->Revs(), 0.8f);
    EXPECT_GT(e._highAccel->volume(), 0.8f);
    EXPECT_LT(e._lowDecel->volume(), 0.05f);
    EXPECT_GT(e._lowAccel->pitch(), idlePitch * 3);
}

}  // namespace
}  // namespace CarTest
