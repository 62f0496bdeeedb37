#pragma once
// The vehicle screen built for a stand-in car: an object with the car's component and a body
// that nothing drives, so a test sets its speed and health directly.

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_service.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/vehicle_screen.h"

#include <gtest/gtest.h>

#include <memory>

namespace ScreenTest {

using namespace engine;
using namespace Ironrunner;

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        // A static hook, which outlives the world; it is cleared here and in TearDown so that no
        // test inherits another's.
        GameCanvas::ShowInterstitial = nullptr;
        // These would point into the previous world. The null controller also tells build() that
        // it has to make a car.
        controller = nullptr;
        body = nullptr;
        world = std::make_unique<World>();
        input = &world->addService<InputService>();
        world->addService<PhysicsService>();
        AudioSettings silent;
        // No test needs to be heard; volume can still be read from the service.
        silent.output = AudioOutput::Silent;
        audio = &world->addService<AudioService>(silent);
        ui = &world->addService<UiService>();
        render = &world->addService<RenderService>();
    }
    void TearDown() override {
        world.reset();
        GameCanvas::ShowInterstitial = nullptr;
    }

    void setScreen(int width, int height) {
        world->display().width = width;
        world->display().height = height;
    }

    // A car that stands still until a test moves it.
    SceneObject& standInCar(Vec3 at = {}, float yaw = 0) {
        SceneObject& car = world->createObject("Car");
        car.setTag("Car");
        car.setPositionAndRotation(at, Quat::euler(0, yaw, 0));
        car.addComponent<BoxCollider>(Vec3{2, 1, 4});
        body = &car.addComponent<Rigidbody>();
        // There is no ground under the car by default, so gravity would give it a speed the test
        // did not set.
        body->setUseGravity(false);
        controller = &car.addComponent<CarController>();
        world->flushCreated();
        return car;
    }

    VehicleScreen& build(ControllerType scheme, VehicleScreenOptions options = {}) {
        // A test that wants another position or yaw calls standInCar() first, and that car is
        // kept.
        if (!controller) standInCar();
        options.controllerType = scheme;
        screen = BuildVehicleScreen(*world, controller->object(), nullptr, options);
        frame();
        // This refers to the fixture's own member, so a later build() changes what an earlier
        // result shows.
        return screen;
    }

    void frame() { world->step(1.0f / 60.0f); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Game seconds at 60 frames a second (nothing passes while the time scale is 0).
    void realSeconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

    void key(KeyCode k) {
        // Down and up fall in separate frames, so the key is seen held for one frame before it is
        // released.
        input->injectKey(k, true);
        frame();
        input->injectKey(k, false);
        frame();
    }

    // The screen point of a widget's centre.
    static Vec2 centreOf(Component& widget) {
        Vec2 corners[4];
        widget.object().getComponent<UiElement>()->worldCorners(corners);
        // Corners 0 and 2 lie opposite each other, so their mean is the centre even if the widget
        // is turned.
        return (corners[0] + corners[2]) * 0.5f;
    }
    void tap(Component& widget) {
        Vec2 at = centreOf(widget);
        // Both events are queued before the single frame, so press and release are handled within
        // it.
        input->injectPointerDown(0, at);
        input->injectPointerUp(0, at);
        frame();
    }

    // Owns the services and objects that the pointers below refer to.
    std::unique_ptr<World> world;
    InputService* input = nullptr;
    AudioService* audio = nullptr;
    UiService* ui = nullptr;
    RenderService* render = nullptr;
    Rigidbody* body = nullptr;
    CarController* controller = nullptr;
    VehicleScreen screen;
};

}  // namespace ScreenTest
