// The scenes that ship, drawn offscreen at 1280x720 at each quality level (Low, Medium, High):
// the campaign with a player at the wheel in each of its levels (the quest accepted, the car on
// its way to the level's last objective and back), and town
// life as it starts. Counters: draw calls (every pass: sky, shadows, scene, radar, overlay) as
// the mean and the most of any measured frame, shadow-pass draws, triangles, and frame time
// (the GPU waited for, so the time is the whole frame). Goal: under 150 draw calls and 200 000
// triangles throughout.
// KR_RENDER_BENCH_SHOT=folder keeps a picture of each measured scene and level.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "campaign_player.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/render/render_service.h"
#include "engine/render/window.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/common/stored_keys.h"
#include "game/scenes.h"

namespace {

engine::Window* sharedWindow() {
    static std::unique_ptr<engine::Window> window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return engine::Window::create({.title = "scene bench", .width = 1280, .height = 720, .vsync = false, .hidden = true});
    }();
    return window.get();
}

engine::WorldOptions options() {
    engine::WorldOptions o;
    o.assetsDir = KR_ASSETS_DIR;
    o.dataDir = std::filesystem::temp_directory_path() / "kestrelrun-scene-render-bench";
    return o;
}

struct Drawn {
    double sum = 0;
    double shadowSum = 0;
    double triangleSum = 0;
    int most = 0;
    int frames = 0;
    void add(const engine::RenderStats& s) {
        sum += s.drawCalls;
        shadowSum += s.shadowDrawCalls;
        triangleSum += s.triangles;
        most = std::max(most, s.drawCalls);
        ++frames;
    }
    void report(benchmark::State& state, engine::RenderService& render, const std::string& scene) const {
        const double n = std::max(frames, 1);
        state.counters["draw_calls"] = sum / n;
        state.counters["draw_calls_most"] = most;
        state.counters["shadow_draws"] = shadowSum / n;
        state.counters["triangles"] = triangleSum / n;
        state.SetLabel(render.quality().name);
        if (const char* dir = std::getenv("KR_RENDER_BENCH_SHOT")) {
            render.saveScreenshot(std::filesystem::path(dir) / (scene + "-" + render.quality().name + ".png"));
        }
    }
};

struct Scene {
    engine::World world{options()};
    engine::RenderService* render = nullptr;
    Scene(engine::Window& window, const char* name, int quality, int level = 0) {
        engine::Log::setEcho(false);
        game::launchOptions().demo = false;
        game::installServices(world, {&window});
        game::registerScenes(world);
        benchplay::crowdDetailAroundTheCamera(world);
        render = world.service<engine::RenderService>();
        render->setQualityLevel(quality, true);
        world.settings().setInt(game::keys::kLevel, level);  // the level the campaign starts at
        world.scenes().loadSceneNow(name);
    }
};

void BM_CampaignDrawn(benchmark::State& state) {
    engine::Window* window = sharedWindow();
    if (!window) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Scene s(*window, "Campaign", int(state.range(0)), int(state.range(1)));
    benchplay::CampaignPlayer player(s.world);
    player.settle();
    Drawn drawn;
    benchplay::PlayMeter meter;
    engine::Vec3 last{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        player.frame();
        benchmark::DoNotOptimize(s.render->readPixel(0, 0));
        auto t1 = std::chrono::steady_clock::now();
        meter.totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++meter.frames;
        drawn.add(s.render->stats());
        meter.kmhSum += player.carKmh();
        if (engine::SceneObject* car = s.world.findWithTag("Car")) {
            if (meter.frames > 1) meter.metres += engine::Vec3::distance(last, car->position());
            last = car->position();
        }
    }
    meter.report(state);
    drawn.report(state, *s.render, "campaign-level" + std::to_string(state.range(1) + 1));
}
// Quality level, then the campaign level the car starts in.
BENCHMARK(BM_CampaignDrawn)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_TownLifeDrawn(benchmark::State& state) {
    engine::Window* window = sharedWindow();
    if (!window) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    Scene s(*window, "TownLife", int(state.range(0)));
    s.world.run(120, 1.0f / 60);  // the town is up, the clock running
    Drawn drawn;
    for (auto _ : state) {
        s.world.step(1.0f / 60);
        benchmark::DoNotOptimize(s.render->readPixel(0, 0));
        drawn.add(s.render->stats());
    }
    drawn.report(state, *s.render, "townlife");
}
BENCHMARK(BM_TownLifeDrawn)->Arg(0)->Arg(1)->Arg(2)->Iterations(240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
