// Sound and animation costs: building every clip at start, a frame of 200 silent sources, and a
// frame of 100 animated characters.
#include "engine/anim/animation_service.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/audio/clip_library.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/common/clip_factory.h"
#include "game/common/sound_recipes.h"

#include <benchmark/benchmark.h>

using namespace engine;
using game::ClipFactory;
namespace clips = game::clips;

static void BM_ClipLibraryBuild(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        ClipLibrary lib = game::makeSoundLibrary();
        // Reset in each pass so that the total describes one library, however many times the
        // benchmark repeats the build.
        samples = 0;
        for (const auto& n : lib.names()) samples += lib.get(n)->sampleCount();
        // Makes the total count as used, so the compiler cannot drop the work that leads to it.
        benchmark::DoNotOptimize(samples);
    }
    state.counters["clips"] = double(game::makeSoundLibrary().size());
    // Samples over 22050 gives seconds: a total of 44100 would be reported as 2.
    state.counters["seconds_of_sound"] = double(samples) / 22050.0;
}
BENCHMARK(BM_ClipLibraryBuild)->Unit(benchmark::kMillisecond);

// The world and its sources are built before the timed loop, so only the per-frame updates and the
// step are measured.
static void BM_Sources200Headless(benchmark::State& state) {
    Log::setEcho(false);
    World world;
    world.addService<AudioService>(AudioSettings{AudioOutput::Silent});
    ClipLibrary lib = game::makeSoundLibrary();
    auto& listener = world.createObject("camera");
    listener.addComponent<AudioListener>();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 200; ++i) {
        auto& o = world.createObject("source");
        // Lays the sources out 20 to a row in 10 rows, one unit apart: number 47 stands at x 7, z
        // 2.
        o.setPosition({float(i % 20), 0, float(i / 20)});
        auto& s = o.addComponent<AudioSource>(lib.get(i % 2 ? clips::kEngineLowAccel : clips::kRain));
        s.setLoop(true);
        s.setSpatialBlend(1);
        sources.push_back(&s);
    }
    world.flushCreated();
    for (auto* s : sources) s->play();
    int frame = 0;
    for (auto _ : state) {
        // What the car's engine sound does every frame, on every source.
        float revs = float(frame++ % 100) / 100.0f;
        // revs climbs from 0 to 0.99 over 100 frames and starts again, so pitch runs from 1 to
        // 1.99 and volume from 0.5 to 0.995.
        for (auto* s : sources) {
            s->setPitch(1 + revs);
            s->setVolume(0.5f + 0.5f * revs);
        }
        world.step(1.0f / 60.0f);
    }
    // Counted after the run as a check on the load: fewer than 200 means some sources had stopped
    // and the frames did less work.
    int playing = 0;
    for (auto* s : sources) playing += s->isPlaying();
    state.counters["playing"] = playing;
    Log::setEcho(true);
}
BENCHMARK(BM_Sources200Headless)->Unit(benchmark::kMicrosecond);

static void BM_Animators100(benchmark::State& state) {
    Log::setEcho(false);
    World world;
    world.addService<AnimationService>();
    auto enemy = ClipFactory::meleeEnemy();
    auto towns = ClipFactory::townsperson();
    std::vector<Animator*> animators;
    for (int i = 0; i < 100; ++i) {
        auto& root = world.createObject("character");
        auto& body = world.createObject("Body", &root);
        for (const char* part : {"Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"}) world.createObject(part, &body);
        // Odd characters are enemies and even ones townspeople; the timed loop relies on the same
        // parity to set the parameters that fit each.
        animators.push_back(&root.addComponent<Animator>(i % 2 ? enemy : towns));
    }
    world.flushCreated();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < animators.size(); ++i) {
            Animator* a = animators[i];
            if (i % 2) {
                // Walk and Run swap every 90 frames and are never both set: frames 1 to 89 walk,
                // 90 to 179 run.
                a->setBool("Walk", (frame / 90) % 2 == 0);
                a->setBool("Run", (frame / 90) % 2 == 1);
                // Adding the index spreads the attacks over different frames: animator 1 is
                // triggered at frame 119, animator 3 at frame 117.
                if ((frame + int(i)) % 120 == 0) a->setTrigger("Attack");
            } else {
                // Ramps from 0 to about 3.3 over 200 frames, then drops back to 0.
                a->setFloat("Speed", float(frame % 200) / 60.0f);
            }
        }
        world.step(1.0f / 60.0f);
    }
    // A snapshot after the last frame, so the number depends on how many iterations the benchmark
    // ran.
    int attacking = 0;
    for (auto* a : animators) attacking += a->isInState("Attack");
    state.counters["attacking_at_end"] = attacking;
    Log::setEcho(true);
}
BENCHMARK(BM_Animators100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
