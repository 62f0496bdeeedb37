// Frame dispatch and routine scheduling costs of the engine core.

#include "engine/core/headless.h"
#include "engine/core/log.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace engine;

namespace {

// The increment goes through DoNotOptimize so the compiler must carry out each one; without it the
// nearly empty update could be folded away and the loop would time nothing.
struct Counter : Component {
    int64_t n = 0;
    void update() override { benchmark::DoNotOptimize(++n); }
};

void BM_FrameDispatch(benchmark::State& state) {
    Log::setEcho(false);
    HeadlessRunner runner;
    World& world = runner.world();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) world.createObject("c").addComponent<Counter>();
    // One untimed step, so whatever the world does once for new objects stays out of the figure.
    world.step(0.0f);
    for (auto _ : state) world.step(0.0f);
    // Inverting the rate gives measured time divided by iterations and by count, in seconds: a 50
    // us frame over 10000 components yields 5e-9, that is 5 ns each.
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The baseline: a plain loop of virtual calls over the very same component objects, so the
// difference is the engine's dispatch and not the memory layout.
void BM_PlainVirtualLoop(benchmark::State& state) {
    Log::setEcho(false);
    HeadlessRunner runner;
    World& world = runner.world();
    const int count = static_cast<int>(state.range(0));
    std::vector<Component*> objects;
    for (int i = 0; i < count; ++i) objects.push_back(&world.createObject("c").addComponent<Counter>());
    // The same untimed step as in BM_FrameDispatch, so both loops start with components in the
    // same state.
    world.step(0.0f);
    for (auto _ : state) {
        for (auto* o : objects) o->update();
    }
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The routine never finishes: it suspends, is resumed, counts and suspends again, so each frame
// resumes the same coroutines and starts no new ones.
struct Sleeper : Component {
    int64_t wakes = 0;
    Routine loop() {
        for (;;) {
            co_await NextFrame{};
            ++wakes;
        }
    }
};

void BM_ResumeRoutines(benchmark::State& state) {
    Log::setEcho(false);
    HeadlessRunner runner;
    World& world = runner.world();
    const int count = static_cast<int>(state.range(0));
    std::vector<Sleeper*> sleepers;
    for (int i = 0; i < count; ++i) sleepers.push_back(&world.createObject("s").addComponent<Sleeper>());
    world.flushCreated();
    for (auto* s : sleepers) s->startRoutine(s->loop());
    // Untimed, so the first frame after starting the routines is not counted.
    world.step(0.0f);
    for (auto _ : state) world.step(1.0f / 60.0f);
}
BENCHMARK(BM_ResumeRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The fixed cost of a step with no objects added; subtract it from BM_FrameDispatch to see what
// the components themselves add.
void BM_EmptyFrame(benchmark::State& state) {
    Log::setEcho(false);
    HeadlessRunner runner;
    for (auto _ : state) runner.world().step(0.0f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
