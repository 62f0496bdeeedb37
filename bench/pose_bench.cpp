// Pose updates as enemies make them: each enemy is a small body hierarchy under its level's
// object, walked along a circle (position and rotation set together, as navigation does) and
// animated by a looping walk clip on its limbs; afterwards every body part's world pose is read
// as the renderer would. The same work for 16, 160 and 800 enemies: the cost per enemy
// (perEnemy, seconds) should stay flat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/anim/animation_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct Walker : Component {
    Vec3 centre{};
    float radius = 4;
    float phase = 0;
    float rate = 0.5f;
    void update() override {
        phase += rate * world().time().deltaTime;
        Vec3 at = centre + Vec3{std::cos(phase) * radius, 0, std::sin(phase) * radius};
        Vec3 heading{-std::sin(phase), 0, std::cos(phase)};
        object().setPositionAndRotation(at, Quat::lookRotation(heading));
    }
};

AnimationClipRef walkClip() {
    auto clip = std::make_shared<AnimationClip>("Walk", WrapMode::Loop);
    auto swing = [&](const char* path, float degrees) {
        clip->eulerRotation(path, {{0, {degrees, 0, 0}}, {0.5f, {-degrees, 0, 0}}, {1.0f, {degrees, 0, 0}}},
                            Interpolation::Smooth, true);
    };
    swing("Body/ArmL", 30);
    swing("Body/ArmR", -30);
    swing("Body/ArmL/ForearmL", 15);
    swing("Body/ArmR/ForearmR", 15);
    swing("Body/LegL", -25);
    swing("Body/LegR", 25);
    swing("Body/LegL/ShinL", 20);
    swing("Body/LegR/ShinR", 20);
    clip->position("Body", {{0, {0, 0, 0}}, {0.25f, {0, 0.05f, 0}}, {0.5f, {0, 0, 0}}}, Interpolation::Smooth, true);
    return clip;
}

struct Crowd {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<SceneObject*> parts;

    explicit Crowd(int enemies) {
        world->addService<AnimationService>();
        auto clip = walkClip();
        SceneObject& level = world->createObject("Level");
        const int rowLength = 40;
        for (int i = 0; i < enemies; ++i) {
            SceneObject& e = world->createObject("Enemy", &level);
            auto child = [&](const char* name, SceneObject& parent, Vec3 at) -> SceneObject& {
                SceneObject& o = world->createObject(name, &parent);
                o.setLocalPosition(at);
                parts.push_back(&o);
                return o;
            };
            parts.push_back(&e);
            SceneObject& body = child("Body", e, {0, 1, 0});
            child("Head", body, {0, 0.6f, 0});
            SceneObject& armL = child("ArmL", body, {-0.3f, 0.4f, 0});
            child("Bat", child("ForearmL", armL, {0, -0.3f, 0}), {0, -0.3f, 0.2f});
            child("ForearmR", child("ArmR", body, {0.3f, 0.4f, 0}), {0, -0.3f, 0});
            child("ShinL", child("LegL", body, {-0.15f, -0.1f, 0}), {0, -0.45f, 0});
            child("ShinR", child("LegR", body, {0.15f, -0.1f, 0}), {0, -0.45f, 0});
            auto& w = e.addComponent<Walker>();
            w.centre = {float(i % rowLength) * 10.0f, 0, float(i / rowLength) * 10.0f};
            w.phase = float(i) * 0.37f;
            auto& anim = e.addComponent<AnimationPlayer>();
            anim.addClip(clip);
            anim.playAutomatically = true;
        }
        world->flushCreated();
    }
};

void BM_EnemyPoses(benchmark::State& state) {
    Log::setEcho(false);
    const int enemies = static_cast<int>(state.range(0));
    Crowd crowd(enemies);
    std::vector<uint64_t> seen(crowd.parts.size(), 0);
    auto frame = [&] {
        crowd.world->step(1.0f / 60.0f);
        float sum = 0;
        for (size_t i = 0; i < crowd.parts.size(); ++i) {
            SceneObject* o = crowd.parts[i];
            if (o->poseVersion() == seen[i]) continue;
            seen[i] = o->poseVersion();
            sum += o->position().y + o->rotation().w;
        }
        benchmark::DoNotOptimize(sum);
    };
    for (int i = 0; i < 30; ++i) frame();
    for (auto _ : state) frame();
    state.counters["perEnemy"] = benchmark::Counter(
        static_cast<double>(enemies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Three runs of each, compared by their fastest ("_min"): a busy machine hurts the largest
// crowd most, which is not what is measured here.
BENCHMARK(BM_EnemyPoses)
    ->Arg(16)
    ->Arg(160)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
