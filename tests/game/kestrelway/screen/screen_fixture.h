/*
 * Boots the town scene in a headless world and gives the screen tests pointers to its singletons,
 * with short helpers for stepping, key presses and state checks. A test calls load() before using
 * those pointers, which are null until then; stored values can be put into the world's settings
 * earlier, so that the scene starts from them. The launch options are global, so load() and
 * TearDown() both reset them.
 */
#pragma once
// The real "TownLife" scene, headless, with its screen, hero and game manager.

#include "engine/core/headless.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

namespace ScreenTest {

using namespace Kestrelway;

class TownScreenFixture : public ::testing::Test {
protected:
    void TearDown() override { game::launchOptions() = {}; }
    void load(game::ControlsChoice controls = game::ControlsChoice::Keyboard) {
        game::launchOptions() = {};
        game::launchOptions().controls = controls;
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        input = world.service<engine::InputService>();
        frame();
        canvas = GameCanvas::Instance.get();
        manager = AdvancedGameManager::Instance.get();
        hero = HeroPlayerScript::Instance.get();
        look = CameraScript::Instance.get();
        ASSERT_TRUE(canvas && manager && hero && look);
    }
    void frame(float dt = 1.0f / 60.0f) { world.step(dt); }
    void frames(int n) {
        for (int k = 0; k < n; ++k) frame();
    }
    // Takes two frames, one with the key down and one with it up, so code that looks at input once
    // a frame sees both the press and the release.
    void press(engine::KeyCode key) {
        input->injectKey(key, true);
        frame();
        input->injectKey(key, false);
        frame();
    }
    bool frozen() const {
        return !FirstPersonController::Instance->enabled() && !hero->characterController->enabled();
    }
    // Not the plain opposite of frozen(): this also needs the camera script on, and with only one
    // of the two controllers enabled both return false.
    bool walking() const {
        return FirstPersonController::Instance->enabled() && hero->characterController->enabled() && look->enabled();
    }
    bool shown(const engine::Ref<engine::SceneObject>& o) const { return o && o->activeSelf(); }
    engine::CursorState cursor() const { return input->cursorState(); }
    std::string text(const engine::Ref<engine::Text>& t) const { return t ? t->text : std::string("<none>"); }

    engine::HeadlessRunner runner;
    // Refers into runner, so runner has to stay declared above it.
    engine::World& world = runner.world();
    engine::InputService* input = nullptr;
    GameCanvas* canvas = nullptr;
    AdvancedGameManager* manager = nullptr;
    HeroPlayerScript* hero = nullptr;
    CameraScript* look = nullptr;
};

}  // namespace ScreenTest
