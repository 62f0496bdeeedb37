// Navigation costs on a town block of 200 m x 200 m: 10 x 10 blocks of raised pavement, each
// with a building on it, streets between them. Building the mesh cold and from a warm cache,
// and 100, 500 and 2 000 townsfolk walking it (cost of one 60 Hz frame), in full and with the
// crowd's level of detail around a camera in the middle of the town (the second argument, 1);
// the aim is 500 under 0.5 ms here, about 2 ms on a phone's core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"

using namespace engine;

namespace {

// The fixed seed gives every Town the same geometry, which the warm-cache benchmarks need to find
// a matching mesh. Adding or reordering random draws changes the whole town.
void buildTown(World& world) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> size(7.0f, 12.0f), height(6.0f, 24.0f), yaw(-12.0f, 12.0f),
        shift(-1.0f, 1.0f);
    SceneObject& ground = world.createObject("Ground");
    ground.setPosition({0, -0.1f, 0});
    ground.addComponent<NavSurface>().setBox({200, 0.2f, 200});
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            // Block centres run from -90 to 90 in steps of 20. With 14 m pavements, the first
            // spans -97 to -83 and the next starts at -77, leaving a 6 m street centred on -80.
            Vec3 c{-90.0f + 20.0f * static_cast<float>(i), 0, -90.0f + 20.0f * static_cast<float>(j)};
            SceneObject& pavement = world.createObject("Pavement");
            pavement.setPosition({c.x, 0.075f, c.z});
            pavement.addComponent<NavSurface>().setBox({14, 0.15f, 14});
            SceneObject& house = world.createObject("House");
            float h = height(rng);
            // Half the height plus the pavement's 0.15 puts the house's base on the pavement. At
            // most it reaches about 8.1 m from the block centre (12 m wide, turned 12 degrees,
            // shifted 1 m), so it can overhang the street slightly.
            house.setPosition({c.x + shift(rng), 0.15f + h * 0.5f, c.z + shift(rng)});
            house.setRotation(Quat::euler(0, yaw(rng), 0));
            house.addComponent<NavObstacle>().size = {size(rng), h, size(rng)};
        }
    }
    world.flushCreated();
}

// A point on one of the streets between the blocks.
Vec3 streetPoint(std::mt19937& rng) {
    std::uniform_int_distribution<int> line(1, 9);
    std::uniform_real_distribution<float> along(-95.0f, 95.0f), across(-1.5f, 1.5f);
    float a = -100.0f + 20.0f * static_cast<float>(line(rng)) + across(rng);
    float b = along(rng);
    // A random bit decides whether the street runs along z or along x.
    return rng() % 2 ? Vec3{a, 0, b} : Vec3{b, 0, a};
}

// Holds the geometry only; the caller must build the mesh. The world sits behind a pointer so that
// benchmarks can destroy it while timing is paused, after which nav dangles.
struct Town {
    std::unique_ptr<World> world;
    NavigationService* nav = nullptr;
    explicit Town(WorldOptions options = {}) : world(std::make_unique<World>(std::move(options))) {
        nav = &world->addService<NavigationService>();
        buildTown(*world);
    }
};

void BM_NavBuildTownCold(benchmark::State& state) {
    Log::setEcho(false);
    NavBuildInfo info;
    for (auto _ : state) {
        state.PauseTiming();
        Town town;
        state.ResumeTiming();
        benchmark::DoNotOptimize(town.nav->build(*town.world));
        state.PauseTiming();
        // Copied out before the world goes, since the service is destroyed with it and the
        // counters are set after the loop.
        info = town.nav->lastBuild();
        if (info.source != NavMeshSource::Built) state.SkipWithError("not a cold build");
        town.world.reset();
        state.ResumeTiming();
    }
    state.counters["tiles"] = info.tiles;
    state.counters["polygons"] = info.polygons;
    state.counters["inputTriangles"] = info.inputTriangles;
}
BENCHMARK(BM_NavBuildTownCold)->Unit(benchmark::kMillisecond);

void BM_NavBuildTownWarmDisk(benchmark::State& state) {
    Log::setEcho(false);
    auto dir = std::filesystem::temp_directory_path() / "kr_nav_bench_cache";
    // A cache left by an interrupted run is removed, so the files read below come from this run's
    // first town.
    std::filesystem::remove_all(dir);
    {
        Town first(WorldOptions{.dataDir = dir});
        first.nav->build(*first.world);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Town town(WorldOptions{.dataDir = dir});
        state.ResumeTiming();
        benchmark::DoNotOptimize(town.nav->build(*town.world));
        state.PauseTiming();
        // Each iteration has a new service with an empty memory, so the mesh should come from
        // disk; any other source would make the figure meaningless.
        if (town.nav->lastBuild().source != NavMeshSource::DiskCache) state.SkipWithError("the cache was not used");
        town.world.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavBuildTownWarmDisk)->Unit(benchmark::kMillisecond);

void BM_NavBuildTownWarmMemory(benchmark::State& state) {
    Log::setEcho(false);
    Town town;
    town.nav->build(*town.world);
    for (auto _ : state) {
        // The same service builds an unchanged town again, so nothing needs setting up or pausing
        // between iterations.
        benchmark::DoNotOptimize(town.nav->build(*town.world));
        if (town.nav->lastBuild().source != NavMeshSource::MemoryCache) state.SkipWithError("the cache was not used");
    }
}
BENCHMARK(BM_NavBuildTownWarmMemory)->Unit(benchmark::kMillisecond);

void BM_NavTownfolk(benchmark::State& state) {
    Log::setEcho(false);
    const int count = static_cast<int>(state.range(0));
    Town town;
    town.nav->build(*town.world);
    // Without a detail centre every agent is simulated in full; with one, distant agents can be
    // handled more cheaply, and the far counter shows how many were.
    if (state.range(1) != 0) town.nav->setDetailCentre(Vec3{0, 0, 0});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pace(1.1f, 1.75f);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < count; ++i) {
        SceneObject& o = town.world->createObject("Townsperson");
        o.setPosition(streetPoint(rng));
        NavAgent& a = o.addComponent<NavAgent>();
        a.speed = pace(rng);
        a.stoppingDistance = 0.5f;
        agents.push_back(&a);
    }
    town.world->flushCreated();
    int arrivals = 0;
    auto wander = [&] {
        for (NavAgent* a : agents) {
            // Agents still waiting for a path are left alone in both branches. One with no path
            // gets a new goal without counting as an arrival; one within 0.6 m of its goal counts.
            if (!a->hasPath() && !a->pathPending()) {
                a->setDestination(streetPoint(rng));
            } else if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance + 0.1f) {
                a->setDestination(streetPoint(rng));
                ++arrivals;
            }
        }
    };
    // Everyone has a path and is under way before the measuring starts.
    for (int i = 0; i < 120; ++i) {
        // Two simulated seconds, 120 frames.
        wander();
        town.world->step(1.0f / 60.0f);
    }
    int64_t frames = 0;
    for (auto _ : state) {
        wander();
        town.world->step(1.0f / 60.0f);
        ++frames;
    }
    int moving = 0;
    // Even the slowest walker's pace is 1.1, so 0.3 separates those walking from those standing or
    // barely creeping.
    for (NavAgent* a : agents) moving += a->velocity().length() > 0.3f ? 1 : 0;
    state.counters["agents"] = town.nav->activeAgentCount();
    state.counters["far"] = town.nav->farAgentCount();
    state.counters["moving"] = moving;
    // Arrivals are also counted during the 120 warm-up frames, so those are added to the divisor:
    // 60 arrivals over 480 measured frames give 60 / 600 = 0.1.
    state.counters["arrivalsPerFrame"] = frames ? static_cast<double>(arrivals) / static_cast<double>(frames + 120) : 0;
}
// Statistic for the repetitions below: the minimum is the run least disturbed by other load. The
// empty check avoids dereferencing the end iterator.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Three crowd sizes with detail off and on make six cases, each repeated three times.
BENCHMARK(BM_NavTownfolk)
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->ArgNames({"agents", "detail"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
