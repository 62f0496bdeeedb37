/*
 * Puts the hero on a wide flat floor in a headless world and lets a test drive it frame by frame.
 * build creates the objects, sets their options, starts the components together and runs one
 * frame; it also fills the pointers and the rig, so it has to come before the helpers that use
 * them. Input is injected through the service and read when the world steps, so an injection
 * belongs before the frame that should see it. The objects live in the runner's world, and the
 * fixture merely refers to them.
 */
#pragma once
// The walking hero on a flat floor in a headless world with every service: real physics, input
// injection, the game manager and (when asked) the screen controller.

#include "engine/core/headless.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <gtest/gtest.h>

namespace HeroTest {

using namespace Kestrelway;
using engine::Vec2;
using engine::Vec3;

struct HeroSetup {
    ControllerType controls = ControllerType::PC;
    bool hunger = true;
    bool thirst = true;
    bool canvas = false;
    bool sound = false;
    // Slightly above the floor, so the hero begins clear of the collider and drops onto it in the
    // first frames.
    Vec3 position{0, 0.02f, 0};
};

class HeroFixture : public ::testing::Test {
protected:
    void build(HeroSetup setup = {}) {
        game::installServices(world, {});
        input = world.service<engine::InputService>();
        physics = world.service<engine::PhysicsService>();
        engine::SceneObject& floor = world.createObject("Floor");
        // The box is 1 high, so a centre at -0.5 puts its top at height 0.
        floor.setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>(Vec3{200, 1, 200});
        HeroOptions options;
        options.position = setup.position;
        options.withSound = setup.sound;
        rig = BuildHero(world, options);
        engine::SceneObject& m = world.createObject("Game Manager");
        manager = &m.addComponent<AdvancedGameManager>();
        manager->controllerType = setup.controls;
        manager->HungrinessActive = setup.hunger;
        manager->ThirstActive = setup.thirst;
        if (setup.canvas) {
            engine::SceneObject& c = world.createObject("Canvas");
            canvas = &c.addComponent<GameCanvas>();
            gameUI = &world.createObject("GameUI", &c);
            gameOver = &world.createObject("GameOver", &c);
            // Hidden from the start, so a test can tell when the game-over panel appears.
            gameOver->setActive(false);
            canvas->Panel_GameUI = gameUI->ref();
            canvas->Panel_GameOver = gameOver->ref();
        }
        // Comes last so that components start with the manager's options and the canvas panels
        // already in place.
        world.flushCreated();
        frame();  // the first frame: totals, timers
    }
    void frame(float dt = 1.0f / 60.0f) { world.step(dt); }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Holds a key for one frame and lets it go in the next.
    void tap(engine::KeyCode key) {
        input->injectKey(key, true);
        frame();
        input->injectKey(key, false);
        frame();
    }
    HeroPlayerScript& hero() { return *rig.hero; }
    FirstPersonController& walk() { return *rig.movement; }
    // Drops the height, so distances between flattened points measure walking and not falling or
    // stepping up.
    Vec3 flat(Vec3 v) const { return {v.x, 0, v.z}; }

    // Must stay above world: members are initialised in the order of declaration, and world is
    // bound to the runner's own world.
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    engine::InputService* input = nullptr;
    engine::PhysicsService* physics = nullptr;
    HeroRig rig;
    AdvancedGameManager* manager = nullptr;
    GameCanvas* canvas = nullptr;
    engine::SceneObject* gameUI = nullptr;
    engine::SceneObject* gameOver = nullptr;
};

}  // namespace HeroTest
