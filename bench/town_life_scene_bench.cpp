// The real "TownLife" scene as kestrelrun --headless builds it through the game's scene list:
// the hero, the townsfolk, the clock and rain, the house's items, the task chain with its
// assets, the heads-up display and the map corner. The first benchmark is one whole frame with
// the hero walking and looking about in the yard (goal: under 0.8 ms); the second is building the
// scene from nothing, as the loading screen or a restart does (goal: under 1 s).

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/scenes.h"

#include <chrono>
#include <cmath>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

engine::WorldOptions TownWorldOptions() {
    engine::WorldOptions options;
    options.assetsDir = KR_ASSETS_DIR;
    return options;
}

void BM_TownLifeSceneFrame(benchmark::State& state) {
    Log::setEcho(false);
    Random::seed(3);
    game::launchOptions() = {};
    World world(TownWorldOptions());
    game::installServices(world, {});
    game::registerScenes(world);
    if (!world.scenes().loadSceneNow("TownLife")) {
        state.SkipWithError("TownLife did not load");
        return;
    }
    world.run(240, kFrame);  // the first task is up and the townsfolk are on their way
    auto* input = world.service<InputService>();
    input->setAxisOverride("Vertical", 0.6f);
    int frame = 0;
    for (auto _ : state) {
        input->injectMouseDelta({(frame % 240 < 200) ? 2.0f : 12.0f, 0});
        world.step(kFrame);
        if (auto* hero = Kestrelway::HeroPlayerScript::Instance.get()) {
            hero->Fullness = hero->Hydration = 100;  // a long run must not end in game over
            const Vec3 p = hero->object().position();
            if (std::abs(p.x) > 25 || std::abs(p.z) > 25 || p.y < -2) hero->object().setPosition({-2, 0.02f, 9});
        }
        ++frame;
    }
    const auto* tasks = Kestrelway::TaskManager::Instance.get();
    state.counters["tasks"] = tasks ? double(tasks->Tasks.size()) : 0;
    state.counters["objects"] = double(world.objects().size());
    state.counters["time_scale"] = world.time().timeScale;
}
BENCHMARK(BM_TownLifeSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TownLifeSceneLoad(benchmark::State& state) {
    Log::setEcho(false);
    Random::seed(3);
    game::launchOptions() = {};
    World world(TownWorldOptions());
    game::installServices(world, {});
    game::registerScenes(world);
    world.scenes().loadSceneNow("Sandbox");
    double seconds = 0;
    int loads = 0;
    size_t objects = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        world.scenes().loadSceneNow("TownLife");
        world.step(kFrame);  // the first frame: starts, the shop's entries and stored placements
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++loads;
        state.PauseTiming();
        objects = world.objects().size();
        world.scenes().loadSceneNow("Sandbox");
        state.ResumeTiming();
    }
    state.counters["load_ms"] = benchmark::Counter(seconds * 1000.0 / double(std::max(loads, 1)));
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_TownLifeSceneLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
