// kestrelrun: the game's executable.

#include "app/command_line.h"
#include "app/data_folder_lock.h"
#include "app/engine_setup.h"
#include "app/lifecycle_events.h"
#include "app/shutdown_signals.h"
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

// An empty variable counts as unset, so it cannot produce a path relative to the current folder by
// accident. With XDG_DATA_HOME unset and HOME=/home/me the result is
// /home/me/.local/share/kestrelrun.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kestrelrun";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kestrelrun";
    return std::filesystem::current_path() / "kestrelrun-data";
}

std::filesystem::path defaultAssetsDir() {
#ifdef KR_ASSETS_DIR
    // The path fixed at build time counts only if it exists on this machine; a game copied
    // elsewhere falls back to the assets folder under the current directory.
    if (std::filesystem::exists(KR_ASSETS_DIR)) return KR_ASSETS_DIR;
#endif
    return std::filesystem::current_path() / "assets";
}

// CLI11 reports "--scene=" (or a last "--scene" with nothing after it) as a missing TEXT, which
// tells the player nothing; say what is wanted before it gets there.
bool sceneNameGiven(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The bound is tested before argv[i + 1] is read, so a last "--scene" never looks past the
        // arguments. An explicitly empty next argument is caught as well.
        const bool empty = arg == "--scene=" || (arg == "--scene" && (i + 1 >= argc || argv[i + 1][0] == '\0'));
        if (empty) {
            // sceneProblem always has a message for an empty name, so the optional can be
            // dereferenced here without a test.
            std::fprintf(stderr, "%s\n", kestrelrun::sceneProblem("")->c_str());
            return false;
        }
    }
    return true;
}

// Values CLI11 takes but the game cannot use; prints why and gives false.
bool commandLineMakesSense(const CLI::Option& framesOpt, int frames, const std::string& scene,
                           const std::string& screenshot) {
    // count() tells a given --frames from the default: frames starts at -1, which framesProblem
    // would refuse even though the player typed nothing. The first problem found is the one
    // printed.
    std::optional<std::string> problem = framesOpt.count() > 0 ? kestrelrun::framesProblem(frames) : std::nullopt;
    if (!problem) problem = kestrelrun::sceneProblem(scene);
    if (!problem) problem = kestrelrun::screenshotProblem(screenshot);
    if (problem) std::fprintf(stderr, "%s\n", problem->c_str());
    return !problem;
}

void reportUnknownScene(engine::World& world, const std::string& scene) {
    std::string known;
    // The separator goes in front of every name but the first, which gives "A, B, C" with nothing
    // trailing.
    for (int i = 0; i < world.scenes().sceneCount(); ++i) known += (i > 0 ? ", " : "") + world.scenes().nameOf(i);
    engine::Log::error("Unknown scene \"{}\"; the scenes are: {}", scene, known);
}

// Signals and the app's background events end or pause the game between frames, with the
// settings saved; see shutdown_signals.h and lifecycle_events.h.
void saveOnShutdownAndBackground(engine::World& world, engine::FrameLoopOptions& loop) {
    // The callback already in place is moved into the new one and runs first, so scripted keys
    // keep working. The world is held by reference and has to outlive the loop options.
    loop.beforeFrame = [&world, before = std::move(loop.beforeFrame)] {
        if (before) before();
        // The signal handler cannot touch the world itself; this is where its flag becomes a
        // request to quit, on the main thread and between frames.
        if (kestrelrun::shutdownSignal() != 0) world.quit();
    };
    loop.onEvent = [&world, handle = std::move(loop.onEvent)](const SDL_Event& e) {
        // The result is not used to stop the event: it still goes on to the input handler
        // afterwards.
        kestrelrun::saveOnLifecycleEvent(world, e);
        if (handle) handle(e);
    };
}

}  // namespace

// Returns 2 for unusable arguments, an unknown scene or no window, 3 when another instance holds
// the data folder, CLI11's own code when parsing stops there, and otherwise what the frame loop
// gives.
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
    float stepSeconds = 0;
    bool stats = false;
    std::string quality;
    std::vector<std::string> presses;
    uint32_t seed = 0;
    app.add_option("--scene", scene, "Scene to start in")->capture_default_str();
    app.add_option("--data-dir", dataDir, "Folder for saves, settings, the log and screenshots");
    auto* framesOpt = app.add_option("--frames", frames, "Exit after this many frames (leave out to run until closed)");
    app.add_option("--size", size, "Window size as WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--screenshot", screenshot, "Write the last frame to this PNG file before exiting");
    app.add_option("--controls", controls, "Control scheme: auto, touch or keyboard")
        ->check(CLI::IsMember({"auto", "touch", "keyboard"}))
        ->capture_default_str();
    app.add_flag("--headless", headless, "Run without a window or sound");
    app.add_flag("--fullscreen", fullscreen, "Start in fullscreen");
    app.add_flag("--windowed", windowed, "Start in a window (the default)");
    app.add_flag("--demo", demo,
                 "The game plays itself (attract mode): the campaign drives to every objective; with --scene TownLife "
                 "the hero works through the task chain");
    app.add_flag("--fixed-step", fixedStep, "Step exactly 1/60 s per frame, also with a window (repeatable captures)");
    app.add_option("--step-seconds", stepSeconds,
                   "With --fixed-step, seconds per frame instead of 1/60 (at most 0.25; reach late moments quickly)")
        ->check(CLI::Range(0.0f, 0.25f));
    app.add_option("--press", presses, "Press a key at a frame, as FRAME:KEY (for example 600:Escape), or hold it over frames, as FIRST-LAST:KEY; repeatable");
    app.add_flag("--stats", stats, "Log the frame statistics once a second (F3 shows them on screen)");
    auto* seedOpt = app.add_option("--seed", seed, "Seed for repeatable randomness");
    auto* qualityOpt = app.add_option("--quality", quality,
                                      "Quality level for this run: Low, Medium or High (the stored setting is kept)")
                           ->check(CLI::IsMember({"Low", "Medium", "High"}));
    // Has to come before the parse: CLI11_PARSE returns from main on an error, so its own message
    // would win.
    if (!sceneNameGiven(argc, argv)) return 2;
    CLI11_PARSE(app, argc, argv);
    if (!commandLineMakesSense(*framesOpt, frames, scene, screenshot)) return 2;

    // Scripted key presses: down on the given frame, up on the next (or after the last held one).
    struct ScriptedKey {
        // First frame on which the key is down, and the frame on which it is let go, one past the
        // last held frame.
        int down, up;
        engine::KeyCode key;
    };
    std::vector<ScriptedKey> scriptedKeys;
    for (const std::string& press : presses) {
        const auto colon = press.find(':');
        std::optional<engine::KeyCode> key;
        int frame = -1;
        int last = -1;
        if (colon != std::string::npos) {
            key = engine::keyFromName(press.substr(colon + 1));
            const std::string span = press.substr(0, colon);
            // The search starts at 1 so that a leading minus stays part of the number: "-5:Escape"
            // is read as frame -5 and refused below, not split into a span.
            const auto dash = span.find('-', 1);
            try {
                size_t used = 0;
                // Without a dash, substr(0, npos) is the whole span. stoi throws when there is no
                // number or it does not fit an int, and the catch turns both into a refusal.
                frame = std::stoi(span.substr(0, dash), &used);
                // stoi stops quietly at the first character it cannot use: "60x" gives 60 with
                // used at 2 of 3 characters, so the lengths are compared to refuse it.
                if (used != span.substr(0, dash).size()) frame = -1;
                last = frame;
                if (dash != std::string::npos) {
                    const std::string tail = span.substr(dash + 1);
                    last = std::stoi(tail, &used);
                    // A span may not run backwards, and INT32_MAX is refused because the release
                    // frame is last + 1, which would overflow.
                    if (used != tail.size() || last < frame || last == INT32_MAX) frame = -1;
                }
            } catch (const std::exception&) {
                // Needed even when the first number was good: "10-x:Escape" has already set frame
                // to 10 before the second stoi throws.
                frame = -1;
            }
        }
        if (!key || frame < 0) {
            std::fprintf(stderr, "--press wants FRAME:KEY, such as 600:Escape (got \"%s\")\n", press.c_str());
            return 2;
        }
        // "600:Escape" becomes down 600, up 601; "600-660:Escape" becomes down 600, up 661.
        scriptedKeys.push_back({frame, last + 1, *key});
    }

    std::smatch m;
    // The whole text must match, and at most five digits a side keeps both numbers at 99999 or
    // less, so the stoi calls below cannot throw.
    static const std::regex sizePattern(R"((\d{2,5})x(\d{2,5}))");
    if (!std::regex_match(size, m, sizePattern)) {
        std::fprintf(stderr, "--size must look like 1280x720\n");
        return 2;
    }
    const int width = std::stoi(m[1]);
    const int height = std::stoi(m[2]);

    std::filesystem::path data = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    std::string lockProblem;
    // Taken before the log file is opened, so a second instance leaves before touching the first
    // one's log. Being declared ahead of the window and the world, it is destroyed after them and
    // the folder stays held while they shut down.
    std::optional<kestrelrun::DataFolderLock> lock = kestrelrun::DataFolderLock::acquire(data, lockProblem);
    if (!lock) {
        std::fprintf(stderr, "Kestrel Run: %s. Close that one first, or give this one its own folder with --data-dir.\n",
                     lockProblem.c_str());
        return 3;
    }
    engine::Log::setFile(data / "kestrelrun.log");
    if (!lockProblem.empty()) engine::Log::warning("{}; another instance could share this data folder", lockProblem);
    // Installed before the slow part of starting up: a signal that arrives during loading is
    // remembered in the flag and acted on before the first frame.
    kestrelrun::installShutdownSignals();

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
        // --windowed wins when both flags are given.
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
    // Tested by count() because 0 is a seed a player may ask for; without the option the world's
    // default stays.
    if (seedOpt->count() > 0) options.seed = seed;

    // Declared outside the block so that the exit code survives it: the world is destroyed at the
    // closing brace, while the window is still open.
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
        // A missing option has to become nullopt, not an empty name, or the stored level would not
        // be looked up. The renderer must be installed by now.
        kestrelrun::applyQualityAtStart(world, qualityOpt->count() > 0 ? std::optional<std::string>(quality) : std::nullopt);
        auto* input = world.service<engine::InputService>();
        if (window && input) {
            input->setWindow(window->sdlWindow());
            input->openGamepads();
        }
        if (controls == "touch") world.display().touchDevice = true;

        // A reference to shared options, not a copy. They are filled in before the scene is
        // loaded, so its set-up code can already read them.
        auto& launch = game::launchOptions();
        launch.demo = demo;
        launch.controls = controls == "touch"      ? game::ControlsChoice::Touch
                          : controls == "keyboard" ? game::ControlsChoice::Keyboard
                                                   : game::ControlsChoice::Auto;
        game::registerScenes(world);
        if (!world.scenes().hasScene(scene)) {
            reportUnknownScene(world, scene);
            return 2;
        }
        world.scenes().loadSceneNow(scene);
        engine::FrameLoopOptions loop;
        loop.frames = frames;
        loop.screenshotOnExit = screenshot;
        loop.dataDir = data;
        loop.fixedStep = fixedStep;
        loop.stepSeconds = stepSeconds;
        if (input && !scriptedKeys.empty()) {
            // scriptedKeys is captured by reference; it belongs to main, outside this block, and
            // so outlives the loop that calls this.
            loop.beforeFrame = [input, &world, &scriptedKeys] {
                const auto frame = static_cast<int>(world.time().frameCount);
                for (const ScriptedKey& k : scriptedKeys) {
                    if (frame == k.down) input->injectKey(k.key, true);
                    if (frame == k.up) input->injectKey(k.key, false);
                }
            };
        }
        if (input) loop.onEvent = [input](const SDL_Event& e) { input->handleEvent(e); };
        // Comes after both callbacks are set, because it wraps what it finds; assigning either one
        // later would drop the shutdown check or the saving.
        saveOnShutdownAndBackground(world, loop);
        code = engine::runFrameLoop(world, window.get(), loop);
        // The flag is never cleared, so it still tells a stop by signal from an ordinary exit once
        // the loop has returned.
        if (const int signal = kestrelrun::shutdownSignal(); signal != 0) {
            engine::Log::info("Stopping on {}; progress is saved", kestrelrun::signalName(signal));
        }
        engine::Log::info("Exiting after {} frames", world.time().frameCount);
    }
    return code;
}
