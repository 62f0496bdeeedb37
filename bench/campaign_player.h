#pragma once
// A player for the campaign benchmarks: accepts the level's quest by pressing its button, then
// drives the car along the streets to the level's last objective and back, through the input
// axes the keys feed (no demo driver, nothing that scans the scene per frame). It can also put
// the level's enemies in several times over, each copy on the streets near the original with its
// patrol moved the same way, so a heavier level does the same kind of work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/frame_stats.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/navigation_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "game/campaign_levels/campaign_scene.h"
#include "game/campaign_levels/town_layout.h"
#include "game/campaign_levels/town_scene.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/gasoline.h"

namespace benchplay {

using engine::Vec3;

struct PlayMeter {
    double totalMs = 0;
    int frames = 0;
    double kmhSum = 0;
    float metres = 0;
    // Time per phase of the frame (the world's own timing), summed over the measured frames.
    std::array<double, engine::kFramePhaseCount> phaseMs{};

    double frameMs() const { return frames > 0 ? totalMs / frames : 0.0; }
    void report(benchmark::State& state) const {
        state.counters["frame_ms"] = frameMs();
        state.counters["share_of_60Hz_pct"] = 100.0 * frameMs() / (1000.0 / 60.0);
        state.counters["car_mean_kmh"] = frames > 0 ? kmhSum / frames : 0.0;
        state.counters["car_metres"] = metres;
        for (int p = 0; p < engine::kFramePhaseCount; ++p) {
            if (phaseMs[size_t(p)] > 0 && frames > 0)
                state.counters[std::string(engine::framePhaseName(engine::FramePhase(p))) + "_ms"] =
                    phaseMs[size_t(p)] / frames;
        }
    }
};

// As kestrelrun does: agents far from the main camera step less often.
inline void crowdDetailAroundTheCamera(engine::World& world) {
    if (auto* nav = world.service<engine::NavigationService>()) {
        nav->setDetailCentreSource([]() -> std::optional<Vec3> {
            if (engine::Camera* camera = engine::Camera::main()) return camera->object().position();
            return std::nullopt;
        });
    }
}

class CampaignPlayer {
public:
    explicit CampaignPlayer(engine::World& world) : world_(world) {
        const auto& town = game::campaign_levels::CampaignTown();
        level_ = &town.levels[size_t(game::campaign_levels::StoredLevelIndex(world, town))];
    }

    // Adds copies of the level's enemies until there are `times` of each; returns how many
    // enemies the level has then.
    int multiplyEnemies(int times) {
        using namespace game::campaign_levels;
        const int base = int(level_->enemies.size());
        // The level's root, switched on or not yet.
        engine::SceneObject* root = nullptr;
        for (engine::SceneObject* o : world_.objects()) {
            if (!o->parent() && o->name == level_->name) root = o;
        }
        if (times <= 0) {  // none at all: the level's frame without its enemies, for comparison
            for (engine::SceneObject* o : world_.objects()) {
                if (o->compareTag("Enemy") && o->parent() == root) world_.destroy(*o);
            }
            world_.step(kFrame);
            return 0;
        }
        if (times == 1) return base;
        TownBuilders cast = CampaignBuilders({});
        const TownLayout& town = CampaignTown();
        // Each copy on the streets near its original, on a spiral with room between them, so a
        // busier level is spread out as a level designer would place it rather than piled up.
        std::vector<int> nextTurn(level_->enemies.size(), 1);
        for (int copy = 1; copy < times; ++copy) {
            for (size_t i = 0; i < level_->enemies.size(); ++i) {
                const EnemyPlacement& e = level_->enemies[i];
                engine::Vec2 spot = e.at;
                for (int tries = 0; tries < 400; ++tries) {
                    const int t = nextTurn[i]++;
                    const float angle = float(t) * 2.4f, radius = 4.0f * std::sqrt(float(t));
                    const engine::Vec2 p = e.at + engine::Vec2{radius * std::cos(angle), radius * std::sin(angle)};
                    if (OnWalkableGround(town, p)) {
                        spot = p;
                        break;
                    }
                }
                const Vec3 shift = Ground(spot - e.at);
                std::vector<Vec3> patrol;
                for (engine::Vec2 p : e.patrol) patrol.push_back(Ground(p) + shift);
                engine::SceneObject* made = nullptr;
                if (e.kind == EnemyPlacement::Kind::Melee) {
                    Ironrunner::MeleeEnemyOptions o;
                    o.patrolPoints = patrol;
                    made = &cast.melee(world_, Ground(spot), e.yaw, o);
                } else {
                    Ironrunner::ShooterEnemyOptions o;
                    o.patrolPoints = patrol;
                    o.range = e.range;
                    o.onFoot = e.kind == EnemyPlacement::Kind::RocketSoldier;
                    made = &cast.shooter(world_, Ground(spot), e.yaw, o);
                }
                if (root) made->setParent(root, true);
            }
        }
        world_.flushCreated();
        return base * times;
    }

    // Until the quest is accepted (its button pressed once it is up), then a second of play.
    void settle() {
        for (int i = 0; i < 900 && !accepted_; ++i) {
            world_.step(kFrame);
            if (i % 10 == 0) accepted_ = pressStart();
        }
        car_ = world_.findWithTag("Car");
        if (car_) controller_ = car_->getComponent<Ironrunner::CarController>();
        if (controller_) controller_->Health = 1 << 30;  // the run must not end in an explosion
        planRoute();
        for (int i = 0; i < 60; ++i) frame();
    }

    PlayMeter play(benchmark::State& state) {
        PlayMeter m;
        Vec3 last = car_ ? car_->position() : Vec3{};
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            frame();
            auto t1 = std::chrono::steady_clock::now();
            m.totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            ++m.frames;
            if (world_.frameTiming()) {
                const engine::FrameStats& f = world_.lastFrameStats();
                for (size_t p = 0; p < m.phaseMs.size(); ++p) m.phaseMs[p] += f.phaseMs[p];
            }
            if (car_) {
                m.kmhSum += controller_ ? std::fabs(controller_->CurrentSpeed()) : 0.0f;
                m.metres += Vec3::distance(last, car_->position());
                last = car_->position();
            }
        }
        return m;
    }

    float carKmh() const { return controller_ ? std::fabs(controller_->CurrentSpeed()) : 0.0f; }

    // One frame: the player's hands on the axes, then the world.
    void frame() {
        steer();
        if (Ironrunner::Gasoline* tank = Ironrunner::Gasoline::Instance.get()) tank->CurrentFuel = 100;
        world_.step(kFrame);
    }

private:
    static constexpr float kFrame = 1.0f / 60.0f;

    bool pressStart() {
        static const char* names[] = {"ButtonStart", "Button_Start", "StartButton", "Close"};
        for (auto* b : world_.findComponentsOfType<engine::Button>()) {
            if (!b->interactable()) continue;
            for (const char* n : names) {
                if (b->object().name == n) {
                    b->press();
                    return std::string(n) != "Close";
                }
            }
        }
        return false;
    }

    void planRoute() {
        route_.clear();
        auto* nav = world_.service<engine::NavigationService>();
        if (!car_ || !nav || level_->questItems.empty()) return;
        const Vec3 to = game::campaign_levels::Ground(level_->questItems.back().at);
        route_ = nav->findPath(car_->position(), to);
        if (route_.empty()) route_ = {car_->position(), to};
        next_ = 0;
    }

    void steer() {
        auto* input = world_.service<engine::InputService>();
        if (!input || !car_ || route_.empty()) return;
        const Vec3 p = car_->position();
        while (next_ < route_.size() && Vec3::distance(Vec3{p.x, 0, p.z}, Vec3{route_[next_].x, 0, route_[next_].z}) < 6)
            ++next_;
        if (next_ >= route_.size()) {  // there: turn round and drive back
            std::reverse(route_.begin(), route_.end());
            next_ = 0;
        }
        const float speed = controller_ ? std::fabs(controller_->CurrentSpeed()) : 0.0f;
        const double now = world_.time().time;
        Vec3 to = route_[next_] - p;
        Vec3 f = car_->forward();
        const float angle = Vec3::signedAngle({f.x, 0, f.z}, {to.x, 0, to.z}, Vec3::up());
        float steering = std::clamp(angle / 35.0f, -1.0f, 1.0f);
        float throttle = speed < 45 ? 1.0f : 0.2f;
        if (now < reverseUntil_) {  // backing off something in the way
            steering = -steering;
            throttle = -1;
        } else if (speed < 3) {
            if (stuckSince_ < 0) stuckSince_ = now;
            if (now - stuckSince_ > 2) {
                reverseUntil_ = now + 1.5;
                stuckSince_ = -1;
            }
        } else {
            stuckSince_ = -1;
        }
        input->setAxisOverride("Horizontal", steering);
        input->setAxisOverride("Vertical", throttle);
    }

    engine::World& world_;
    const game::campaign_levels::LevelLayout* level_ = nullptr;
    engine::SceneObject* car_ = nullptr;
    Ironrunner::CarController* controller_ = nullptr;
    std::vector<Vec3> route_;
    size_t next_ = 0;
    bool accepted_ = false;
    double stuckSince_ = -1;
    double reverseUntil_ = -1;
};

}  // namespace benchplay
