/*
 * Settles which level to play, switches its root on after a short delay and has it offer its
 * quest. LevelManager::awake fixes currentLevel from the stored setting before start launches the
 * delayed StartLevel routine. Later the running quest calls back in, through ActiveLevelQuestItem
 * for the next objective's item and NextLevel once it is finished. Level lookups go through
 * CurrentLevelObject, which answers null for an index out of range or a level that has gone.
 */
#include "game/campaign/level.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/quest_screens.h"
#include "game/common/single_instance.h"
#include "game/common/stored_keys.h"

#include <algorithm>

namespace Campaign {

void Level::Run() {
    if (!levelData.QuestData) {
        engine::Log::warning("Level {} has no quest to offer", object().name);
        return;
    }
    if (QuestScreens* screens = QuestScreens::Current()) {
        screens->ShowQuest(levelData.QuestData);
    } else {
        engine::Log::warning("Level {}: no quest screens in the scene to offer {}", object().name,
                             levelData.QuestData->questTitle);
    }
}

void LevelManager::awake() {
    game::RegisterOrDestroySelf(instance_, *this);
    int stored = world().settings().getInt(game::keys::kLevel, 0);
    currentLevel = stored;
    if (Levels.empty()) {
        engine::Log::warning("The level manager has no levels; stored level {} cannot be played", stored);
        currentLevel = 0;
        return;
    }
    // After a release with fewer levels the stored index may point past the end. The stored
    // value is left alone so nothing is lost if the levels come back.
    int last = static_cast<int>(Levels.size()) - 1;
    // With 3 levels, last is 2: a stored 5 plays level 2 and a stored -1 plays level 0. The empty
    // list has returned above, since clamp needs an upper bound of at least 0.
    currentLevel = std::clamp(stored, 0, last);
    if (currentLevel != stored) {
        engine::Log::warning("Stored level {} is not one of the {} levels; playing level {}", stored, Levels.size(),
                             currentLevel);
    }
}

void LevelManager::start() {
    if (Instance.get() != this) return;  // a duplicate on its way out
    startRoutine(StartLevel());
}

engine::Routine LevelManager::StartLevel() {
    co_await engine::WaitSeconds{kStartDelay};
    // Looked up after the wait, so a level that goes away during the delay reads as null here.
    Level* level = CurrentLevelObject();
    if (!level) {
        engine::Log::warning("Level {} is missing from the scene; nothing is switched on", currentLevel);
        co_return;
    }
    level->object().setActive(true);
    level->Run();
}

Level* LevelManager::CurrentLevelObject() const {
    if (currentLevel < 0 || currentLevel >= static_cast<int>(Levels.size())) return nullptr;
    return Levels[static_cast<size_t>(currentLevel)].get();
}

// The size is made signed before subtracting: with no levels the right side is -1 and the answer
// is false, where an unsigned size would wrap round to a huge number.
bool LevelManager::HasNextLevel() const { return int64_t(currentLevel) < int64_t(Levels.size()) - 1; }

void LevelManager::NextLevel() {
    if (!HasNextLevel()) return;
    // The index in memory moves together with the stored one, so a later ActiveLevelQuestItem acts
    // on the next level's items.
    ++currentLevel;
    world().settings().setInt(game::keys::kLevel, currentLevel);
}

void LevelManager::ActiveLevelQuestItem(int index) {
    Level* level = CurrentLevelObject();
    if (!level) {
        engine::Log::warning("Quest item {} cannot be switched on: level {} is missing", index, currentLevel);
        return;
    }
    const auto& items = level->levelData.QuestItems;
    if (index < 0 || index >= static_cast<int>(items.size())) {
        engine::Log::warning("Level {} has {} quest items, so quest item {} cannot be switched on", currentLevel,
                             items.size(), index);
        return;
    }
    QuestItem* item = items[static_cast<size_t>(index)].get();
    if (!item) {
        engine::Log::warning("Quest item {} of level {} is missing from the scene", index, currentLevel);
        return;
    }
    item->object().setActive(true);
}

}  // namespace Campaign
