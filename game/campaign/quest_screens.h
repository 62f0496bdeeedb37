#pragma once
// What the campaign's rules ask of the quest screens. The drawn screens (quest popup, quest
// list, completion popup) implement it; the rules never see a widget.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/campaign/quest_data.h"

#include <memory>

namespace Campaign {

class QuestScreens : public engine::Component {
public:
    // Offers the level's quest; its start button calls QuestManager::StartQuest(questData).
    virtual void ShowQuest(std::shared_ptr<const QuestData> questData) = 0;
    // Rebuilds the quest list from QuestManager::activeQuests.
    virtual void Refresh() = 0;
    // The reward popup; `hasNextLevel` decides whether it offers the next level.
    virtual void ShowCompletePopup(std::shared_ptr<const QuestData> questData, bool hasNextLevel) = 0;

    // The screens registered in the running scene, or null.
    static QuestScreens* Current();

protected:
    // Call from awake(). True when these screens are now the registered ones; false when live
    // screens were there first, in which case this object has been queued for destruction.
    bool RegisterScreens();

private:
    static inline engine::Ref<QuestScreens> current_;
};

}  // namespace Campaign
