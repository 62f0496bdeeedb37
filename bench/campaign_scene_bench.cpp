// The real campaign scene as kestrelrun builds it, headless: the whole town, the level's cast,
// both screens. Measures how long the scene takes to load (navigation mesh from its disk cache
// after the first load) and what one frame of everything but GPU drawing costs while the car is
// on its way:
// - BM_CampaignFrame: a player at the wheel, through the same input axes the keys feed (the
//   quest accepted by pressing its button, then a drive along the streets and back);
// - BM_CampaignFrameEnemies/N: the same with the level's enemies N times over (each copy with
//   its own patrol beside the original), so the cost per enemy can be compared across 1x, 10x
//   and 50x (0x is the level without them: the cost per enemy is a run's frame time less the
//   0x frame time, over its enemies); the counters show the car still driving and the enemies
//   still moving;
// - BM_CampaignDemoFrame: the demo at the wheel (kestrelrun --demo), for what the demo itself adds.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "campaign_player.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/navigation_service.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/scenes.h"

namespace {

engine::WorldOptions benchOptions() {
    engine::WorldOptions o;
    o.assetsDir = KR_ASSETS_DIR;
    o.dataDir = std::filesystem::temp_directory_path() / "kestrelrun-campaign-bench";
    o.headless = true;
    return o;
}

struct Campaign {
    engine::World world{benchOptions()};
    explicit Campaign(bool demo) {
        game::launchOptions().demo = demo;
        game::installServices(world, {});
        game::registerScenes(world);
        benchplay::crowdDetailAroundTheCamera(world);
    }
};

void BM_CampaignSceneLoad(benchmark::State& state) {
    engine::Log::setEcho(false);
    Campaign c(false);
    for (auto _ : state) c.world.scenes().loadSceneNow("Campaign");
}
BENCHMARK(BM_CampaignSceneLoad)->Iterations(5)->Unit(benchmark::kMillisecond);

void playFrames(benchmark::State& state, int enemyCopies) {
    engine::Log::setEcho(false);
    Campaign c(false);
    c.world.scenes().loadSceneNow("Campaign");
    benchplay::CampaignPlayer player(c.world);
    const int enemies = player.multiplyEnemies(enemyCopies);
    player.settle();
    c.world.setFrameTiming(true);  // where the time goes, phase by phase
    const benchplay::PlayMeter meter = player.play(state);
    meter.report(state);
    state.counters["enemies"] = enemies;
    state.counters["agents"] = double(c.world.service<engine::NavigationService>()->activeAgentCount());
}

void BM_CampaignFrame(benchmark::State& state) { playFrames(state, 1); }
BENCHMARK(BM_CampaignFrame)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_CampaignFrameEnemies(benchmark::State& state) { playFrames(state, int(state.range(0))); }
BENCHMARK(BM_CampaignFrameEnemies)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_CampaignDemoFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    Campaign c(true);
    c.world.scenes().loadSceneNow("Campaign");
    c.world.run(180, 1.0f / 60);  // the popup is up and accepted, the car under way
    for (auto _ : state) c.world.step(1.0f / 60);
    state.counters["share_of_60Hz_pct"] = benchmark::Counter(
        double(state.iterations()) / 6000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CampaignDemoFrame)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
