/*
 * Loads a scene in the background from a single coroutine, launched by start(), that refreshes the
 * bar and texts frame by frame and lets the new scene in only after the full reading has been held
 * for a moment.
 */
#include "game/frontend/loader.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frontend/percent_text.h"

#include <algorithm>

namespace Campaign {

void Loader::start() { startRoutine(LoadAsynchronously()); }

void Loader::ShowText(const std::string& text) {
    if (engine::Text* t = progressText.get()) t->text = text;
    if (engine::Text* t = progressText2.get()) t->text = text;
}

engine::Routine Loader::LoadAsynchronously() {
    std::shared_ptr<engine::SceneLoadOperation> load = world().scenes().loadSceneAsync(sceneName);
    if (!load) {
        engine::Log::error("Loader: there is no scene \"{}\" to load", sceneName);
        co_return;
    }
    load->allowSceneActivation = false;
    for (;;) {
        if (load->isDone()) co_return;
        // A raw progress of 0.9 counts as full, so 0.45 shows as 50%, and the clamp keeps anything
        // above 0.9 from passing 100%.
        float p = std::clamp(load->progress() / 0.9f, 0.0f, 1.0f);
        if (engine::Slider* bar = progressBar.get()) bar->setValue(p);
        ShowText("LOADING..." + std::to_string(RoundedPercent(p)) + "%");
        if (load->progress() >= 0.9f) {
            ShowText("100%");
            co_await engine::WaitSeconds{kFullShowSeconds};
            load->allowSceneActivation = true;
        }
        co_await engine::NextFrame{};
    }
}

}  // namespace Campaign
