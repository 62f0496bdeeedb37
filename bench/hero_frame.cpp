// The walking hero's own work per frame, in the real house: movement with collide-and-slide on
// the capsule mover, the ground test, the look step, the survival timers and one physics step of
// the whole plot (walls, furniture, loose crates). The hero walks and turns, so the mover keeps
// meeting walls, doorways and crates. Goal: under 0.1 ms a frame. The second benchmark is the
// whole "TownLife" frame headless (renderer without a window), for reference.

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/town_life_scene.h"

#include <chrono>

using namespace engine;
using namespace Kestrelway;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_HeroFrame(benchmark::State& state) {
    Log::setEcho(false);
    Random::seed(3);
    World world;
    game::installServices(world, {});
    BuildSurroundings(world);
    BuildHeroHouse(world);
    HeroOptions options;
    options.position = {-2.0f, 0.02f, 6.0f};
    options.headingDegrees = 180;
    options.withSound = false;
    HeroRig rig = BuildHero(world, options);
    auto& manager = world.createObject("Game Manager").addComponent<AdvancedGameManager>();
    manager.HungrinessActive = manager.ThirstActive = true;
    world.flushCreated();
    world.run(30, kFrame);
    auto* input = world.service<InputService>();
    auto* physics = world.service<PhysicsService>();
    input->setAxisOverride("Vertical", 1);
    input->injectKey(KeyCode::LeftShift, true);
    world.run(2, kFrame);

    int frame = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Wander: a slow turn with a sharper one now and then, so every wall of the plot is met.
        rig.camera->h += (frame % 240 < 200) ? 0.6f : 3.0f;
        const auto t0 = std::chrono::steady_clock::now();
        Time& time = world.time();
        time.deltaTime = kFrame;
        time.time += kFrame;
        rig.movement->update();
        rig.movement->lateUpdate();
        rig.camera->lateUpdate();
        if (frame % 15 == 0) rig.hero->IncreaseStamina();  // every quarter second
        if (frame % 600 == 0) rig.hero->CheckHungrinessAndThirst();
        physics->fixedStep(world, 0.02f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frame;
        // Keep the hero alive and on the plot however long the run.
        rig.hero->Stamina = 1000;
        rig.hero->Fullness = rig.hero->Hydration = 100;
        const Vec3 p = rig.root->position();
        if (std::abs(p.x) > 30 || std::abs(p.z) > 30 || p.y < -2) rig.root->setPosition(options.position);
    }
    state.counters["hero_ms"] = benchmark::Counter(seconds * 1000.0 / double(frame));
    state.counters["x"] = rig.root->position().x;
    state.counters["z"] = rig.root->position().z;
}
BENCHMARK(BM_HeroFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_TownLifeFrame(benchmark::State& state) {
    Log::setEcho(false);
    Random::seed(3);
    World world;
    game::installServices(world, {});
    BuildTownLifeScene(world);
    world.flushCreated();
    world.run(30, kFrame);
    auto* input = world.service<InputService>();
    input->setAxisOverride("Vertical", 1);
    int frame = 0;
    for (auto _ : state) {
        input->injectMouseDelta({(frame % 240 < 200) ? 2.0f : 12.0f, 0});
        world.step(kFrame);
        if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) {
            hero->Fullness = hero->Hydration = 100;  // a long run must not end in game over
            if (std::abs(hero->object().position().x) > 30) hero->object().setPosition({-2, 0.02f, 9});
        }
        ++frame;
    }
    state.counters["time_scale"] = world.time().timeScale;
}
BENCHMARK(BM_TownLifeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
