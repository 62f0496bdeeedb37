#pragma once
// Assembles the campaign town from its layout: the static town, the campaign's managers, one
// switched-off root per level holding that level's quest items, enemies, pickups and breakables,
// and the car at the start of the level the player has reached. What goes into a level (enemies,
// pickups, the car, the screens) is made by the builders handed in, so the town can be put
// together with the real ones or with light stand-ins.

#include "engine/core/world.h"
#include "game/ironrunner/world_builders.h"
#include "game/campaign_levels/town_geometry.h"
#include "game/campaign_levels/town_layout.h"

#include <functional>
#include <memory>
#include <vector>

namespace Campaign {
class Level;
class LevelManager;
class QuestItem;
class QuestManager;
class SaveManager;
struct QuestData;
}  // namespace Campaign

namespace game::campaign_levels {

struct TownBuilders {
    std::function<engine::SceneObject&(engine::World&, Vec3, float, const Ironrunner::MeleeEnemyOptions&)> melee;
    std::function<engine::SceneObject&(engine::World&, Vec3, float, const Ironrunner::ShooterEnemyOptions&)> shooter;
    std::function<engine::SceneObject&(engine::World&, Vec3, Ironrunner::CollactableType, float)> pickup;
    std::function<engine::SceneObject&(engine::World&, Ironrunner::BreakableKind, Vec3, float, Vec3)> breakable;
    RadarTagger radar;
    // Builds the player's car (tagged "Car") at the start and returns its root.
    std::function<engine::SceneObject&(engine::World&, Vec3, float)> car;
    // Optional: the screens around the car (vehicle screen) and the quest screens.
    std::function<void(engine::World&, engine::SceneObject& car)> vehicleScreen;
    std::function<void(engine::World&)> questScreens;
};

struct TownOptions {
    bool withSound = true;
};

struct TownScene {
    engine::SceneObject* campaign = nullptr;  // holds the managers
    Campaign::QuestManager* quests = nullptr;
    Campaign::SaveManager* save = nullptr;
    Campaign::LevelManager* levels = nullptr;
    std::vector<Campaign::Level*> levelRoots;
    std::vector<std::vector<Campaign::QuestItem*>> questItems;  // per level, objective order
    engine::SceneObject* car = nullptr;
    int startLevel = 0;  // the level whose start the car was put at
    TownGeometry geometry;
};

// The level the stored "Level" points at, kept within the town's levels.
int StoredLevelIndex(engine::World& world, const TownLayout& town);

TownScene BuildTown(engine::World& world, const TownLayout& town, const TownBuilders& builders,
                    const TownOptions& options = {});

}  // namespace game::campaign_levels
