// Settings store costs: a read served from memory, and one flush of 1,000 changed keys to a real file.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder under /tmp for one benchmark, removed when it ends.
struct BenchFolder {
    // The process id keeps two runs at once in separate folders. Benchmarks within one process
    // share the path, so the constructor first clears whatever is there.
    fs::path path = fs::temp_directory_path() / ("kr_store_bench_" + std::to_string(getpid()));
    BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<std::string> makeKeys(int count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) keys.push_back("Storage_item " + std::to_string(i));
    return keys;
}

void BM_GetIntFromMemory(benchmark::State& state) {
    BenchFolder folder;
    const std::vector<std::string> keys = makeKeys(10000);
    // Declared after the folder, so the store is destroyed before its directory is removed.
    engine::SettingsStore store(folder.path / "settings.db");
    for (size_t i = 0; i < keys.size(); ++i) store.setInt(keys[i], static_cast<int32_t>(i));
    // Writing out the set-up keys here keeps that cost out of the timed loop.
    store.flush();

    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt(keys[next]));
        // 7919 shares no factor with 10,000, so the walk 0, 7919, 5838 and so on visits every key
        // once before any repeats.
        next = (next + 7919) % keys.size();  // stride over the keys rather than rereading one
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIntFromMemory);

void BM_Flush1000ChangedKeys(benchmark::State& state) {
    BenchFolder folder;
    const std::vector<std::string> keys = makeKeys(1000);
    engine::SettingsStore store(folder.path / "settings.db");
    for (const std::string& key : keys) store.setInt(key, 0);
    store.flush();

    const int commitsBefore = store.commitCount();
    int32_t round = 0;
    for (auto _ : state) {
        // Setting the keys is not timed; only the flush is.
        state.PauseTiming();
        // The stored values start at 0 and round at 1, so each pass gives every key a value it did
        // not have.
        ++round;
        for (const std::string& key : keys) store.setInt(key, round);
        state.ResumeTiming();
        store.flush();
    }
    if (store.dirtyCount() != 0) state.SkipWithError("flush left keys dirty");
    // Subtracting commitsBefore leaves the set-up flush out of the average.
    state.counters["commits_per_flush"] =
        static_cast<double>(store.commitCount() - commitsBefore) / static_cast<double>(state.iterations());
    state.counters["keys_per_flush"] = static_cast<double>(keys.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
// Wall-clock time is used because CPU time leaves out waiting for the disk.
BENCHMARK(BM_Flush1000ChangedKeys)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
