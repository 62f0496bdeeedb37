// The real campaign scene as kestrelrun runs it headless in demo mode: the whole town, the
// level's cast, both screens and the demo at the wheel. Measures how long the scene takes to
// load (navigation mesh from its disk cache after the first load) and what one frame of
// everything but GPU drawing costs while the car is on its way.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/world.h"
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
    Campaign() {
        game::launchOptions().demo = true;
        game::installServices(world, {});
        game::registerScenes(world);
    }
};

void BM_CampaignSceneLoad(benchmark::State& state) {
    engine::Log::setEcho(false);
    Campaign c;
    for (auto _ : state) c.world.scenes().loadSceneNow("Campaign");
}
BENCHMARK(BM_CampaignSceneLoad)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CampaignFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    Campaign c;
    c.world.scenes().loadSceneNow("Campaign");
    c.world.run(180, 1.0f / 60);  // the popup is up and accepted, the car under way
    for (auto _ : state) c.world.step(1.0f / 60);
    // Seconds per frame times 6000 is the percentage of a 1/60 s frame.
    state.counters["share_of_60Hz_pct"] = benchmark::Counter(
        double(state.iterations()) / 6000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CampaignFrame)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
