/*
 * Runs the main menu's buttons, whose handlers are listed by name in registerOperations. Play
 * swaps the menu for the loading panel and starts a coroutine that begins the background load,
 * holds back its activation and fills a bar by the clock. The start button appears once the bar is
 * full, and pressing it releases the held scene. asyncLoad links the two halves, so Click_Start
 * does nothing but warn until the coroutine has set it.
 */
#include "game/frontend/main_menu_canvas.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frontend/ad_manager.h"

#include <fmt/format.h>

#include <cmath>

namespace Kestrelway {

namespace {

void show(const engine::Ref<engine::SceneObject>& panel, bool on) {
    if (engine::SceneObject* o = panel.get()) o->setActive(on);
}

}  // namespace

void MainMenuCanvas::start() {
    // A game left from its pause panel comes back running.
    world().time().timeScale = 1;
}

void MainMenuCanvas::Click_PlayGame() {
    show(Panel_MainMenu, false);
    startRoutine(StartToLoadTheGame());
}

engine::Routine MainMenuCanvas::StartToLoadTheGame() {
    show(Panel_Loading, true);
    co_await engine::WaitSeconds{1.0f};
    asyncLoad = world().scenes().loadSceneAsync(SceneName_GamePlay);
    if (asyncLoad) {
        // Held back so that a load that finishes before the bar does not switch scenes early;
        // Click_Start lifts this.
        asyncLoad->allowSceneActivation = false;
    } else {
        engine::Log::error("Main menu: the play button names no known scene (\"{}\")", SceneName_GamePlay);
    }
    for (;;) {
        // The bar is paced by time, not by the load: a hundred steps of 0.01, in single precision.
        if (progress > 1) {
            show(ButtonStart, true);
            if (engine::Text* text = text_Progress.get()) {
                // The text's parent is hidden, not just the text, so whatever else sits under that
                // parent goes with it.
                if (engine::SceneObject* holder = text->object().parent()) holder->setActive(false);
            }
            co_return;
        }
        if (engine::UiImage* bar = image_Progress.get()) bar->setFillAmount(progress);
        if (engine::Text* text = text_Progress.get()) {
            // Rounding hides the drift of repeated 0.01f additions: 56.99999 reads as %57, where a
            // bare cast would give %56.
            text->text = fmt::format("%{}", static_cast<int>(std::nearbyint(progress * 100.0f)));
        }
        progress += 0.01f;
        co_await engine::WaitSeconds{0.01f};
    }
}

void MainMenuCanvas::Click_Start() {
    if (!asyncLoad) {
        engine::Log::warning("Main menu: start pressed with no game loading");
        return;
    }
    asyncLoad->allowSceneActivation = true;
}

void MainMenuCanvas::Loading() {
    if (Campaign::AdManager* ads = Campaign::AdManager::Instance.get()) {
        ads->ShowInterstitial();
    }
    // Without an advertising hook the player still gets into the game.
    world().scenes().loadScene("Loading");
}

void MainMenuCanvas::Click_Settings() {
    show(Panel_Settings, true);
    show(Panel_MainMenu, false);
}

void MainMenuCanvas::Click_Close_Settings() {
    show(Panel_Settings, false);
    show(Panel_MainMenu, true);
}

void MainMenuCanvas::Click_Exit() {
    engine::Log::info("Main menu: exit");
    world().quit();
}

void MainMenuCanvas::registerOperations(engine::OperationTableBuilder<MainMenuCanvas>& ops) {
    ops.add("Click_PlayGame", &MainMenuCanvas::Click_PlayGame);
    ops.add("Click_Start", &MainMenuCanvas::Click_Start);
    ops.add("Loading", &MainMenuCanvas::Loading);
    ops.add("Click_Settings", &MainMenuCanvas::Click_Settings);
    ops.add("Click_Close_Settings", &MainMenuCanvas::Click_Close_Settings);
    ops.add("Click_Exit", &MainMenuCanvas::Click_Exit);
}

}  // namespace Kestrelway
