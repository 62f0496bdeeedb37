// One campaign level's worth of work, headless: the armed car driving in circles on flat ground
// with a navigation mesh, bat-swinging and missile-firing enemies, projectiles in flight (kept
// topped up), pickups and breakable scenery. Each iteration is one whole 60 Hz frame (logic,
// physics, navigation, animation, effects, headless rendering); the counters give the frame's
// cost in milliseconds and as a share of the 16.7 ms a 60 Hz frame has (goal: at most 10 %).

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "game/ironrunner/character_ai.h"
#include "game/common/services.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/natural_ai.h"
#include "game/ironrunner/world_builders.h"

using namespace engine;
using namespace Ironrunner;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct Level {
    World world;
    std::mt19937 rng{11};
    std::vector<Ref<SceneObject>> shots;
    ObjectTemplate bullet = MachineGunBulletTemplate({false});
    ObjectTemplate missile = MissileTemplate(false, {false});
    int projectiles = 0;
    int spawned = 0;
    CarController* car = nullptr;

    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    Vec3 spot(float reach) { return {uniform(-reach, reach), 0, uniform(-reach, reach)}; }

    Level(int melee, int shooters, int projectilesInFlight, int pickupsAndBreakables) : projectiles(projectilesInFlight) {
        Log::setEcho(false);
        Random::seed(5);
        game::installServices(world, {});
        SceneObject& ground = world.createObject("Ground");
        ground.setTag("Ground");
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>(Vec3{500, 1, 500});
        ground.addComponent<NavSurface>().setBox({500, 1, 500});

        PlayerCar car = BuildPlayerCar(world, {0, 0, 0}, 0, {false, false});
        ArmPlayerCar(world, car, {false});
        car.controller->Health = 1 << 30;  // the run must not end in an explosion
        this->car = car.controller;
        InputService& input = *world.service<InputService>();
        input.setAxisOverride("Vertical", 0.6f);
        input.setAxisOverride("Horizontal", 0.35f);

        for (int i = 0; i < melee; ++i) {
            MeleeEnemyOptions o;
            o.withSound = false;
            Vec3 home = spot(60);
            o.patrolPoints = {home + Vec3{8, 0, 0}, home + Vec3{0, 0, 8}, home + Vec3{-8, 0, 0}};
            BuildMeleeEnemy(world, home, uniform(0, 360), o);
        }
        for (int i = 0; i < shooters; ++i) {
            ShooterEnemyOptions o;
            o.withSound = false;
            o.onFoot = i % 2 == 1;
            Vec3 home = spot(90);
            o.patrolPoints = {home + Vec3{10, 0, 0}, home + Vec3{0, 0, 10}};
            SceneObject& s = BuildShooterEnemy(world, home, uniform(0, 360), o);
            // Steady load: shooters stay alive and decide often.
            if (auto* ai = s.getComponent<EnemyAI>()) {
                ai->Health = 1 << 30;
                ai->DecisionPeriod = 3;
            }
            if (auto* ai = s.getComponent<Campaign::CharacterAI>()) ai->DecisionPeriod = 3;
        }
        const CollactableType pickups[] = {CollactableType::Gasoline, CollactableType::AmmoMachinegun,
                                           CollactableType::AmmoMissile};
        const BreakableKind kinds[] = {BreakableKind::Crate, BreakableKind::Wall, BreakableKind::Tree,
                                       BreakableKind::Rock};
        for (int i = 0; i < pickupsAndBreakables; ++i) {
            if (i % 2 == 0) {
                BuildPickup(world, spot(100), pickups[(i / 2) % 3], 20);
            } else {
                SceneObject& b = BuildBreakable(world, kinds[(i / 2) % 4], spot(100), uniform(0, 360), {2, 2, 0.5f});
                if (auto* n = b.getComponent<NaturalAI>()) n->Health = 1 << 30;
            }
        }
        world.flushCreated();
        world.service<NavigationService>()->build(world);
        for (int i = 0; i < 120; ++i) frame();  // settle: wheels on the ground, paths planned
    }

    // Keeps `projectiles` bullets and missiles in flight, thrown from above the ground.
    void topUp() {
        std::erase_if(shots, [](const Ref<SceneObject>& r) { return !r; });
        while (int(shots.size()) < projectiles) {
            bool isMissile = shots.size() % 2 == 0;
            Vec3 from = spot(100) + Vec3{0, uniform(1, 4), 0};
            Vec3 dir = Vec3{uniform(-1, 1), uniform(-0.15f, 0.02f), uniform(-1, 1)}.normalized();
            SceneObject& s = world.instantiate(isMissile ? missile : bullet, from, Quat::lookRotation(dir));
            if (auto* body = s.getComponent<Rigidbody>()) body->setVelocity(dir * (isMissile ? 60.0f : 120.0f));
            shots.emplace_back(&s);
            ++spawned;
        }
    }

    void frame() {
        topUp();
        world.step(kFrame);
    }
};

void runLevel(benchmark::State& state, int melee, int shooters) {
    Level level(melee, shooters, 40, 30);
    double totalMs = 0;
    int spawnedBefore = level.spawned;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        level.frame();
        auto t1 = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    double perFrame = totalMs / double(state.iterations());
    state.counters["frame_ms"] = perFrame;
    state.counters["share_of_60Hz_pct"] = 100.0 * perFrame / kFrameBudgetMs;
    // Evidence that the level was alive while it was measured.
    state.counters["objects"] = double(level.world.objects().size());
    state.counters["shots_replaced"] = double(level.spawned - spawnedBefore);
    state.counters["agents_moving"] = double(level.world.service<NavigationService>()->activeAgentCount());
    state.counters["car_kmh"] = double(level.car->CurrentSpeed());
}

void BM_LevelFrame(benchmark::State& state) { runLevel(state, 10, 6); }
void BM_LevelFrameTenTimesTheEnemies(benchmark::State& state) { runLevel(state, 100, 60); }

}  // namespace

// Ten seconds of play each, so the level's life (shots, blasts, pieces) is in the figure.
BENCHMARK(BM_LevelFrame)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrameTenTimesTheEnemies)->Iterations(600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
