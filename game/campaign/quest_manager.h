#pragma once
// The campaign scene's running quests. The trigger objects that report objectives are QuestItems.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/campaign/quest_instance.h"

#include <memory>
#include <string>
#include <vector>

namespace Campaign {

class QuestManager : public engine::Component {
    static inline engine::Ref<QuestManager> instance_;

public:
    // The scene's manager; reads null when there is none or it has gone.
    static inline const engine::Ref<QuestManager>& Instance = instance_;

    void awake() override;

    // Called by the quest popup's start button.
    void StartQuest(std::shared_ptr<const QuestData> data);
    // Every quest still running hears the id, in the order the quests were started.
    void UpdateQuest(const std::string& objectiveId);
    std::vector<std::unique_ptr<QuestInstance>>& GetActiveQuests() { return activeQuests; }

    // Every quest started or restored in this scene, oldest first; finished ones stay.
    std::vector<std::unique_ptr<QuestInstance>> activeQuests;
};

}  // namespace Campaign
