#pragma once
// Worlds for the town tests: the quest files from the source tree, the engine services in their
// headless form, and light stand-ins for what a level places (enemies, pickups, breakables) so
// the town can be checked without the whole cast.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/navigation_service.h"
#include "game/campaign_levels/campaign_scene.h"
#include "game/campaign_levels/town_layout.h"
#include "game/campaign_levels/town_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace towntest {

using namespace game::campaign_levels;

inline engine::WorldOptions WithQuestFiles() {
    engine::WorldOptions o;
    o.assetsDir = KR_ASSETS_DIR;
    return o;
}

inline float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

inline std::string Describe(Vec2 p) {
    return "(" + std::to_string(int(std::lround(p.x))) + ", " + std::to_string(int(std::lround(p.y))) + ")";
}

// Plain tagged objects where the real cast would stand.
inline TownBuilders StandInBuilders() {
    TownBuilders b;
    auto plain = [](engine::World& w, const char* name, const char* tag, Vec3 p) -> engine::SceneObject& {
        engine::SceneObject& o = w.createObject(name);
        o.setTag(tag);
        o.setPosition(p);
        return o;
    };
    b.melee = [plain](engine::World& w, Vec3 p, float, const Ironrunner::MeleeEnemyOptions&) -> engine::SceneObject& {
        return plain(w, "Melee", "Enemy", p);
    };
    b.shooter = [plain](engine::World& w, Vec3 p, float, const Ironrunner::ShooterEnemyOptions&) -> engine::SceneObject& {
        return plain(w, "Shooter", "Enemy", p);
    };
    b.pickup = [plain](engine::World& w, Vec3 p, Ironrunner::CollactableType, float) -> engine::SceneObject& {
        return plain(w, "Pickup", "Untagged", p);
    };
    b.breakable = [plain](engine::World& w, Ironrunner::BreakableKind, Vec3 p, float, Vec3) -> engine::SceneObject& {
        return plain(w, "Breakable", "Collapsable", p);
    };
    b.car = [plain](engine::World& w, Vec3 p, float) -> engine::SceneObject& { return plain(w, "Car", "Car", p); };
    return b;
}

inline int LoggedErrors() {
    int n = 0;
    for (const auto& line : engine::Log::history()) n += line.level == engine::LogLevel::Error ? 1 : 0;
    return n;
}

inline std::string LoggedProblems() {
    std::string out;
    for (const auto& line : engine::Log::history()) {
        if (line.level != engine::LogLevel::Info) out += line.text + "\n";
    }
    return out;
}

// Registers "Campaign" as the real campaign with its screens on the keyboard scheme but without
// the enemies, for tests of what the player sees and does; `more` adds to the scene.
inline void RegisterPeacefulCampaign(engine::World& world, std::function<void(engine::World&)> more = {}) {
    world.scenes().registerScene("Campaign", [more](engine::World& w) {
        CampaignSceneOptions options;
        options.withSound = false;
        options.controllerType = Ironrunner::ControllerType::KeyboardMouse;
        TownBuilders cast = CampaignBuilders(options);
        cast.melee = nullptr;
        cast.shooter = nullptr;
        BuildTown(w, CampaignTown(), cast, {false});
        if (more) more(w);
    });
}

}  // namespace towntest
