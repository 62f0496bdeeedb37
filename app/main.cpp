// kestrelrun: the game's executable.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/scenes.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
    std::string scene = "Sandbox";
    std::string dataDir;
    int frames = -1;
    bool headless = false;
    uint32_t seed = 0;
    app.add_option("--scene", scene, "Scene to start in");
    app.add_option("--data-dir", dataDir, "Folder for saves, settings, the log and screenshots");
    app.add_option("--frames", frames, "Exit after this many frames");
    app.add_flag("--headless", headless, "Run without a window or sound");
    auto* seedOpt = app.add_option("--seed", seed, "Seed for repeatable randomness");
    CLI11_PARSE(app, argc, argv);

    std::filesystem::path data = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    engine::Log::setFile(data / "kestrelrun.log");

    engine::WorldOptions options;
    options.dataDir = data;
    options.assetsDir = defaultAssetsDir();
    options.headless = headless;
    if (seedOpt->count() > 0) options.seed = seed;

    if (!headless) {
        engine::Log::warning("This build has no window yet; running headless");
        headless = true;
    }

    engine::World world(options);
    game::registerScenes(world);
    if (!world.scenes().loadSceneNow(scene)) {
        engine::Log::error("Unknown scene \"{}\"", scene);
        return 2;
    }
    const float dt = 1.0f / 60.0f;
    for (int i = 0; (frames < 0 || i < frames) && !world.quitRequested(); ++i) {
        world.step(dt);
        if (frames < 0) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    world.settings().flush();
    engine::Log::info("Exiting after {} frames", world.time().frameCount);
    return 0;
}
