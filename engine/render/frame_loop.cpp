/*
 * Drives the world one step at a time until it quits or the frame limit is reached. Each round
 * takes window events first, then picks the step length, steps the world, saves a requested
 * screenshot and sleeps off any spare time. Real time sets the step only with a window and without
 * fixedStep; otherwise steps have a set length and no sleep follows them.
 */
#include "engine/render/frame_loop.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/render/render_service.h"
#include "engine/render/window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

namespace engine {

int runFrameLoop(World& world, Window* window, const FrameLoopOptions& options) {
    using Clock = std::chrono::steady_clock;
    auto* renderer = world.service<RenderService>();
    int framesRun = 0;
    auto last = Clock::now();
    // The picture taken on exit may be of whichever frame turns out to be the last.
    if (renderer && !options.screenshotOnExit.empty()) renderer->setKeepFrames(true);
    while (!world.quitRequested() && (options.frames < 0 || framesRun < options.frames)) {
        if (options.beforeFrame) options.beforeFrame();
        bool screenshot = false;
        if (window) {
            window->pollEvents([&](const SDL_Event& e) {
                if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                    if (e.key.keysym.sym == SDLK_F11) window->toggleFullscreen();
                    if (e.key.keysym.sym == SDLK_F12) screenshot = true;
                }
                if (options.onEvent) options.onEvent(e);
            });
            if (window->closeRequested()) world.quit();
            if (window->minimized()) {
                // Paused: no game time passes while nobody can see the game.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Restarting the clock keeps the minimised time out of the next dt. The continue
                // also leaves framesRun alone, so these rounds don't use up options.frames.
                last = Clock::now();
                continue;
            }
        }
        if (screenshot && renderer) renderer->keepNextFrame();
        int target = world.time().targetFrameRate;
        float dt;
        if (window && !options.fixedStep) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        } else {
            // A target of 50 gives 0.02 s; 0 or below falls back to 1/60 s. A positive stepSeconds
            // wins, headless too.
            dt = options.stepSeconds > 0 ? options.stepSeconds : 1.0f / static_cast<float>(target > 0 ? target : 60);
        }
        world.step(dt);
        ++framesRun;
        if (screenshot && renderer) renderer->saveScreenshot(RenderService::screenshotPath(options.dataDir));
        if (window && !options.fixedStep && target > 0 && !window->vsync()) {
            // Counted from the start of this frame, so work already done is included: at a target
            // of 50, 8 ms of work leaves about 12 ms of sleep. A late frame doesn't wait.
            auto frameEnd = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
            std::this_thread::sleep_until(frameEnd);
        }
    }
    int code = 0;
    if (!options.screenshotOnExit.empty()) {
        if (!renderer || !renderer->saveScreenshot(options.screenshotOnExit)) code = 1;
    }
    world.settings().flush();
    return code;
}

}  // namespace engine
