// kestrelrun: the game's executable.

#include "app/engine_setup.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/render/frame_loop.h"
#include "engine/render/window.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/scenes.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kestrelrun";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kestrelrun";
    return std::filesystem::current_path() / "kestrelrun-data";
}

std::filesystem::path defaultAssetsDir() {
#ifdef KR_ASSETS_DIR
    if (std::filesystem::exists(KR_ASSETS_DIR)) return KR_ASSETS_DIR;
#endif
    return std::filesystem::current_path() / "assets";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kestrel Run"};
    std::string scene = "MainMenu";
    std::string dataDir;
    std::string size = "1280x720";
    std::string screenshot;
    std::string controls = "auto";
    int frames = -1;
    bool headless = false;
    bool fullscreen = false;
    bool windowed = false;
    bool demo = false;
    bool fixedStep = false;
    bool stats = false;
    std::vector<std::string> presses;
    uint32_t seed = 0;
    app.add_option("--scene", scene, "Scene to start in")->capture_default_str();
    app.add_option("--data-dir", dataDir, "Folder for saves, settings, the log and screenshots");
    app.add_option("--frames", frames, "Exit after this many frames");
    app.add_option("--size", size, "Window size as WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--screenshot", screenshot, "Write the last frame to this PNG file before exiting");
    app.add_option("--controls", controls, "Control scheme: auto, touch or keyboard")
        ->check(CLI::IsMember({"auto", "touch", "keyboard"}))
        ->capture_default_str();
    app.add_flag("--headless", headless, "Run without a window or sound");
    app.add_flag("--fullscreen", fullscreen, "Start in fullscreen");
    app.add_flag("--windowed", windowed, "Start in a window (the default)");
    app.add_flag("--demo", demo, "The campaign drives itself to every objective (attract mode)");
    app.add_flag("--fixed-step", fixedStep, "Step exactly 1/60 s per frame, also with a window (repeatable captures)");
    app.add_option("--press", presses, "Press a key at a frame, as FRAME:KEY (for example 600:Escape); repeatable");
    app.add_flag("--stats", stats, "Log the frame statistics once a second (F3 shows them on screen)");
    auto* seedOpt = app.add_option("--seed", seed, "Seed for repeatable randomness");
    CLI11_PARSE(app, argc, argv);

    // Scripted key presses: down on the given frame, up on the next.
    std::vector<std::pair<int, engine::KeyCode>> scriptedKeys;
    for (const std::string& press : presses) {
        const auto colon = press.find(':');
        std::optional<engine::KeyCode> key;
        int frame = -1;
        if (colon != std::string::npos) {
            key = engine::keyFromName(press.substr(colon + 1));
            try {
                frame = std::stoi(press.substr(0, colon));
            } catch (const std::exception&) {
                frame = -1;
            }
        }
        if (!key || frame < 0) {
            std::fprintf(stderr, "--press wants FRAME:KEY, such as 600:Escape (got \"%s\")\n", press.c_str());
            return 2;
        }
        scriptedKeys.emplace_back(frame, *key);
    }

    std::smatch m;
    static const std::regex sizePattern(R"((\d{2,5})x(\d{2,5}))");
    if (!std::regex_match(size, m, sizePattern)) {
        std::fprintf(stderr, "--size must look like 1280x720\n");
        return 2;
    }
    const int width = std::stoi(m[1]);
    const int height = std::stoi(m[2]);

    std::filesystem::path data = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    engine::Log::setFile(data / "kestrelrun.log");

    if (!screenshot.empty() && headless) {
        engine::Log::warning("--screenshot needs a renderer; it is ignored with --headless");
        screenshot.clear();
    }

    // The window outlives the world so that the renderer can let go of its context first.
    std::unique_ptr<engine::Window> window;
    if (!headless) {
        engine::WindowOptions wo;
        wo.title = "Kestrel Run";
        wo.width = width;
        wo.height = height;
        wo.fullscreen = fullscreen && !windowed;
        window = engine::Window::create(wo);
        if (!window) {
            std::fprintf(stderr,
                         "No window could be opened (no display?). Run headless with --headless, or render "
                         "offscreen with SDL_VIDEODRIVER=offscreen.\n");
            return 2;
        }
    }

    engine::WorldOptions options;
    options.dataDir = data;
    options.assetsDir = defaultAssetsDir();
    options.headless = headless;
    if (seedOpt->count() > 0) options.seed = seed;

    int code = 0;
    {
        engine::World world(options);
        if (window) window->updateDisplay(world.display());
        game::ServiceSetup setup;
        setup.window = window.get();
        setup.silent = headless;
        setup.mouseAsTouch = controls == "touch";
        game::installServices(world, setup);
        kestrelrun::installEngineExtras(world, stats);
        auto* input = world.service<engine::InputService>();
        if (window && input) {
            input->setWindow(window->sdlWindow());
            input->openGamepads();
        }
        if (controls == "touch") world.display().touchDevice = true;

        auto& launch = game::launchOptions();
        launch.demo = demo;
        launch.controls = controls == "touch"      ? game::ControlsChoice::Touch
                          : controls == "keyboard" ? game::ControlsChoice::Keyboard
                                                   : game::ControlsChoice::Auto;
        game::registerScenes(world);
        if (!world.scenes().loadSceneNow(scene)) {
            engine::Log::error("Unknown scene \"{}\"", scene);
            return 2;
        }
        engine::FrameLoopOptions loop;
        loop.frames = frames;
        loop.screenshotOnExit = screenshot;
        loop.dataDir = data;
        loop.fixedStep = fixedStep;
        if (input && !scriptedKeys.empty()) {
            loop.beforeFrame = [input, &world, &scriptedKeys] {
                const auto frame = static_cast<int>(world.time().frameCount);
                for (const auto& [at, key] : scriptedKeys) {
                    if (frame == at) input->injectKey(key, true);
                    if (frame == at + 1) input->injectKey(key, false);
                }
            };
        }
        if (input) loop.onEvent = [input](const SDL_Event& e) { input->handleEvent(e); };
        code = engine::runFrameLoop(world, window.get(), loop);
        engine::Log::info("Exiting after {} frames", world.time().frameCount);
    }
    return code;
}
