/*
 * Turns a TownLayout into scene objects in one pass: static geometry and atmosphere, then shared
 * scenery, the managers, one inactive root per level, and last the car and the screens. Layout
 * data flows through the builder callbacks, and TownScene carries pointers to the results back to
 * the caller. Most callbacks may be left empty, in which case that sort of object is skipped and
 * the rest of the town is still built. The per-level lists all follow the order of the layout's
 * levels, so one index serves them all, the start level's included.
 */
#include "game/campaign_levels/town_scene.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_data.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/save_manager.h"
#include "game/campaign_levels/quest_marker.h"
#include "game/common/stored_keys.h"

#include <algorithm>

namespace game::campaign_levels {

using engine::SceneObject;
using Kind = EnemyPlacement::Kind;

namespace {

// Keeps the order of the points, since they form a circuit; an empty patrol stays empty, which
// means standing guard.
std::vector<Vec3> onGround(const std::vector<Vec2>& points) {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back(Ground(p));
    return out;
}

// Builders make their objects at the top of the scene; a level keeps what belongs to it under
// its own root so that all of it comes on with the level.
void adopt(SceneObject& levelRoot, SceneObject& made) { made.setParent(&levelRoot, true); }

void placeEnemies(engine::World& world, SceneObject& root, const LevelLayout& level, const TownBuilders& b,
                  const TownOptions& options) {
    for (const EnemyPlacement& e : level.enemies) {
        if (e.kind == Kind::Melee) {
            if (!b.melee) continue;
            Ironrunner::MeleeEnemyOptions o;
            o.patrolPoints = onGround(e.patrol);
            o.withSound = options.withSound;
            adopt(root, b.melee(world, Ground(e.at), e.yaw, o));
        } else {
            // Trucks and rocket soldiers share this builder, so leaving it empty drops both kinds
            // while melee enemies are still placed.
            if (!b.shooter) continue;
            Ironrunner::ShooterEnemyOptions o;
            o.patrolPoints = onGround(e.patrol);
            o.range = e.range;
            o.onFoot = e.kind == Kind::RocketSoldier;
            o.withSound = options.withSound;
            adopt(root, b.shooter(world, Ground(e.at), e.yaw, o));
        }
    }
}

// The quest's objective ids are the ones its items must report; the layout names them too so a
// changed quest file shows up as a warning here instead of as a level that cannot be finished.
std::string objectiveIdFor(const LevelLayout& level, const Campaign::QuestData* quest, size_t i) {
    const std::string& planned = level.questItems[i].objectiveId;
    // The planned id stands when there is no quest or the layout places more items than the quest
    // has objectives: with two objectives and three items, item 2 keeps its own id.
    if (!quest || i >= quest->objectives.size()) return planned;
    const std::string& wanted = quest->objectives[i].id;
    if (wanted != planned) {
        engine::Log::warning("{}: quest item {} is placed for '{}' but the quest asks for '{}'", level.name, i, planned,
                             wanted);
    }
    return wanted;
}

// Fills `items` in the same order as the level data's quest items, so index i means the same
// objective in both.
Campaign::Level& buildLevel(engine::World& world, const LevelLayout& level, const TownBuilders& b,
                            const TownOptions& options, std::vector<Campaign::QuestItem*>& items) {
    SceneObject& root = world.createObject(level.name);
    // Switched off before the component and the contents are added, so the level is assembled
    // under an inactive root.
    root.setActive(false);
    Campaign::Level& component = root.addComponent<Campaign::Level>();
    // A missing quest or a differing count is only logged; the level is still built, with its
    // markers, enemies and pickups.
    auto quest = Campaign::LoadQuestData(world, Campaign::QuestDataPath(level.questTitle));
    if (!quest) {
        engine::Log::error("{}: no quest definition '{}'; the level offers no quest", level.name, level.questTitle);
    } else if (quest->objectives.size() != level.questItems.size()) {
        engine::Log::warning("{}: quest '{}' has {} objectives but the level places {} quest items", level.name,
                             level.questTitle, quest->objectives.size(), level.questItems.size());
    }
    component.levelData.QuestData = quest;

    for (size_t i = 0; i < level.questItems.size(); ++i) {
        // The marker is handed the root directly, so unlike the builders' objects it needs no
        // adopt().
        Campaign::QuestItem& item = BuildQuestMarker(world, root, objectiveIdFor(level, quest.get(), i),
                                                     Ground(level.questItems[i].at), b.radar);
        component.levelData.QuestItems.emplace_back(&item);
        items.push_back(&item);
    }
    placeEnemies(world, root, level, b, options);
    if (b.pickup) {
        for (const PickupPlacement& p : level.pickups) adopt(root, b.pickup(world, Ground(p.at), p.type, p.amount));
    }
    if (b.breakable) {
        for (const BreakablePlacement& p : level.breakables) {
            adopt(root, b.breakable(world, p.kind, Ground(p.at), p.yaw, p.size));
        }
    }
    return component;
}

}  // namespace

int StoredLevelIndex(engine::World& world, const TownLayout& town) {
    // Must come before the clamp, whose upper bound would be -1 for an empty town, below its lower
    // bound.
    if (town.levels.empty()) return 0;
    int stored = world.settings().getInt(keys::kLevel, 0);
    // With three levels, a stored 7 gives 2 and a stored -1 gives 0.
    return std::clamp(stored, 0, int(town.levels.size()) - 1);
}

TownScene BuildTown(engine::World& world, const TownLayout& town, const TownBuilders& builders,
                    const TownOptions& options) {
    TownScene scene;
    scene.geometry = BuildTownGeometry(world, town, builders.radar);
    ApplyTownAtmosphere(world);

    if (builders.breakable) {
        // Kept apart from the level roots, so it does not depend on which level is on.
        SceneObject& scenery = world.createObject("Scenery");
        for (const BreakablePlacement& p : town.scenery) {
            builders.breakable(world, p.kind, Ground(p.at), p.yaw, p.size).setParent(&scenery, true);
        }
    }

    // The managers first, so the levels below find them registered when they come on.
    SceneObject& campaign = world.createObject("Campaign");
    scene.campaign = &campaign;
    scene.quests = &campaign.addComponent<Campaign::QuestManager>();
    scene.save = &campaign.addComponent<Campaign::SaveManager>();
    scene.levels = &campaign.addComponent<Campaign::LevelManager>();

    for (const LevelLayout& level : town.levels) {
        // The new inner list is filled through a reference during this pass only; the outer vector
        // grows again in the next pass, once that reference is no longer used.
        scene.questItems.emplace_back();
        Campaign::Level& built = buildLevel(world, level, builders, options, scene.questItems.back());
        scene.levelRoots.push_back(&built);
        scene.levels->Levels.emplace_back(&built);
    }
    if (town.levels.empty()) engine::Log::warning("The town has no levels to play");

    scene.startLevel = StoredLevelIndex(world, town);
    // An empty town also yields index 0, so the levels are checked here before one is looked up.
    if (builders.car && !town.levels.empty()) {
        const LevelLayout& start = town.levels[size_t(scene.startLevel)];
        scene.car = &builders.car(world, Ground(start.carStart), start.carYaw);
        // Nested here because the vehicle screen needs a car to attach to; the quest screens below
        // are built with or without one.
        if (builders.vehicleScreen) builders.vehicleScreen(world, *scene.car);
    }
    if (builders.questScreens) builders.questScreens(world);
    return scene;
}

}  // namespace game::campaign_levels
