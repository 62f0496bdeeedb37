#pragma once
// The player's car on a large flat test ground, driven through the keyboard axes (or the touch
// stick), one physics step per frame.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/car_system_manager.h"

#include <gtest/gtest.h>

#include <memory>

namespace CarTest {

using namespace engine;
using namespace Ironrunner;

class CarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        world = std::make_unique<World>();
        physics = &world->addService<PhysicsService>();
        input = &world->addService<InputService>();
        SceneObject& g = world->createObject("Ground");
        g.setTag("Ground");
        // Tiles of 100 m: one huge box makes the wheel rays jitter far from its centre.
        for (int x = -5; x < 5; ++x) {
            for (int z = -5; z < 15; ++z) {
                SceneObject& tile = world->createObject("Ground Tile", &g);
                tile.setTag("Ground");
                tile.setPosition({x * 100.0f + 50, -0.5f, z * 100.0f + 50});
                tile.addComponent<BoxCollider>(Vec3{100, 1, 100});
            }
        }
        world->flushCreated();
    }
    void TearDown() override { world.reset(); }

    // Builds the car at rest on the ground and lets it settle on its springs.
    void buildCar(ControllerType controls = ControllerType::KeyboardMouse, CarBuildOptions options = {}) {
        SceneObject& cfg = world->createObject("Car System");
        system = &cfg.addComponent<CarSystemManager>();
        system->controllerType = controls;
        options.withSound = false;
        options.withInteriorCamera = false;
        car = BuildPlayerCar(*world, {0, 0, 0}, 0, options);
        controller = car.controller;
        steps(75);
    }

    float dt() const { return world->time().fixedDeltaTime; }
    void steps(int n) { world->run(n, world->time().fixedDeltaTime); }
    void seconds(float s) { steps(int(s / dt() + 0.5f)); }

    void axes(float horizontal, float vertical) {
        input->setAxisOverride("Horizontal", horizontal);
        input->setAxisOverride("Vertical", vertical);
    }
    float kmh() const { return controller->CurrentSpeed(); }
    float forwardSpeed() const { return Vec3::dot(car.rigidbody->velocity(), car.root->forward()); }
    float yaw() const { return mathf::deltaAngle(0, car.root->eulerAngles().y); }

    // Steps at full throttle until `target` km/h; the seconds it took, or -1.
    float timeTo(float target, float limit = 20) {
        axes(0, 1);
        int n = 0;
        while (kmh() < target && n * dt() < limit) {
            steps(1);
            ++n;
        }
        return kmh() >= target ? n * dt() : -1.0f;
    }

    std::unique_ptr<World> world;
    PhysicsService* physics = nullptr;
    InputService* input = nullptr;
    CarSystemManager* system = nullptr;
    PlayerCar car;
    CarController* controller = nullptr;
};

}  // namespace CarTest
