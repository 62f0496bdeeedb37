/*
 * Steps one quest through its objectives and hands out the reward at the end. The constructor
 * activates objective 0; each UpdateObjective completes a matching Active objective, activates the
 * one after it and, once all are Completed, runs GiveReward. Quest items, popup, money and level
 * progress are reached through the scene's registered components. When one of those is absent a
 * warning is logged and the quest's own states still advance.
 */
#include "game/campaign/quest_instance.h"

#include "engine/core/log.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_screens.h"
#include "game/campaign/save_manager.h"

namespace Campaign {

namespace {

void activateQuestItem(int index) {
    if (LevelManager* levels = LevelManager::Instance.get()) {
        levels->ActiveLevelQuestItem(index);
    } else {
        engine::Log::warning("No level manager in the scene: quest item {} stays off", index);
    }
}

}  // namespace

QuestInstance::QuestInstance(std::shared_ptr<const QuestData> definition) : data(std::move(definition)) {
    if (!data) {
        engine::Log::warning("A quest was started without a definition; it has no objectives");
        data = std::make_shared<const QuestData>();
    }
    objectiveStates.assign(data->objectives.size(), ObjectiveState::Inactive);
    if (!objectiveStates.empty()) {
        objectiveStates[0] = ObjectiveState::Active;
        // Creating an instance therefore already acts on the scene: item 0 of the current level is
        // switched on before any caller sees the quest.
        activateQuestItem(0);
    }
}

ObjectiveState QuestInstance::StateAt(size_t index) const {
    return index < objectiveStates.size() ? objectiveStates[index] : ObjectiveState::Inactive;
}

void QuestInstance::SetState(size_t index, ObjectiveState state) {
    // Restored states may be too few: with 3 objectives and 1 stored state, setting index 1 first
    // grows the list to 3, the new entries Inactive. The index must be below the objective count
    // for the write to be in range.
    if (index >= objectiveStates.size()) objectiveStates.resize(data->objectives.size(), ObjectiveState::Inactive);
    objectiveStates[index] = state;
}

// A quest without objectives counts as completed, so QuestManager::UpdateQuest passes it over and
// its reward is never given.
bool QuestInstance::IsCompleted() const {
    for (size_t i = 0; i < data->objectives.size(); ++i) {
        if (StateAt(i) != ObjectiveState::Completed) return false;
    }
    return true;
}

void QuestInstance::UpdateObjective(const std::string& objectiveId) {
    const auto& objectives = data->objectives;
    // Id and state must both match, so objectives may share an id: with two entries "a", the first
    // report completes entry 0 and activates entry 1, and the second report completes entry 1.
    size_t i = 0;
    while (i < objectives.size() && !(objectives[i].id == objectiveId && StateAt(i) == ObjectiveState::Active)) ++i;
    if (i == objectives.size()) return;

    SetState(i, ObjectiveState::Completed);
    engine::Log::info("Цель выполнена: " + objectives[i].description);

    // Restored states can have the next objective Completed already; that must not be set back to
    // Active.
    if (i + 1 < objectives.size() && StateAt(i + 1) == ObjectiveState::Inactive) {
        SetState(i + 1, ObjectiveState::Active);
        activateQuestItem(static_cast<int>(i + 1));
    }

    if (IsCompleted()) {
        engine::Log::info("Квест завершён: " + data->questTitle);
        // Reached once per quest, because it takes an Active objective turning Completed and
        // afterwards none is left Active.
        GiveReward();
    }
}

void QuestInstance::GiveReward() {
    LevelManager* levels = LevelManager::Instance.get();
    if (!levels) engine::Log::warning("No level manager in the scene: the campaign cannot move on a level");
    // The popup must hear about the next level before NextLevel moves the stored one on.
    bool hasNextLevel = levels && levels->HasNextLevel();

    if (QuestScreens* screens = QuestScreens::Current()) {
        screens->ShowCompletePopup(data, hasNextLevel);
    } else {
        engine::Log::warning("No quest screens in the scene: the completion of {} is not shown", data->questTitle);
    }

    if (SaveManager* save = SaveManager::Instance.get()) {
        save->SaveMoney(data->reward.gold);
    } else {
        engine::Log::warning("No save manager in the scene: the reward of {} gold is not paid", data->reward.gold);
    }

    // Fetched again because the popup and save calls above run other components' code, after which
    // the earlier pointer may no longer hold.
    levels = LevelManager::Instance.get();
    if (levels && levels->HasNextLevel()) levels->NextLevel();
}

ObjectiveState QuestInstance::GetObjectiveState(const std::string& objectiveId) const {
    const auto& objectives = data->objectives;
    for (size_t i = 0; i < objectives.size(); ++i) {
        // Takes the first entry with the id whatever its state, unlike UpdateObjective, which
        // passes over entries that are not Active.
        if (objectives[i].id == objectiveId) return StateAt(i);
    }
    engine::Log::warning("Цель " + objectiveId + " не найдена в квесте " + data->questTitle);
    return ObjectiveState::Inactive;
}

}  // namespace Campaign
