/*
 * Holds the scene's quests and passes reported objective ids on to them. StartQuest builds an
 * instance and appends it to the list that UpdateQuest later walks.
 */
#include "game/campaign/quest_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/campaign/quest_screens.h"
#include "game/common/single_instance.h"

namespace Campaign {

void QuestManager::awake() { game::RegisterOrDestroySelf(instance_, *this); }

void QuestManager::StartQuest(std::shared_ptr<const QuestData> data) {
    if (!data) {
        engine::Log::warning("StartQuest was called without a quest definition");
        return;
    }
    auto quest = std::make_unique<QuestInstance>(data);
    // Must come before Refresh, which rebuilds the quest list from activeQuests.
    activeQuests.push_back(std::move(quest));
    engine::Log::info("Квест начат: " + data->questTitle);
    if (QuestScreens* screens = QuestScreens::Current()) {
        screens->Refresh();
    } else {
        engine::Log::warning("No quest screens in the scene: the quest list is not shown");
    }
}

void QuestManager::UpdateQuest(const std::string& objectiveId) {
    // Indexes, not iterators: whatever a reward triggers may start another quest meanwhile.
    size_t count = activeQuests.size();
    // The count is taken beforehand, so a quest started during the walk does not hear this id; the
    // second bound covers a list that has shrunk.
    for (size_t i = 0; i < count && i < activeQuests.size(); ++i) {
        // This reference survives growth of the vector, since only the owning pointers move.
        QuestInstance& quest = *activeQuests[i];
        if (!quest.IsCompleted()) quest.UpdateObjective(objectiveId);
    }
}

}  // namespace Campaign
