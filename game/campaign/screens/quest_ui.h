#pragma once
// The campaign's quest screens: the level's quest offer, the list of running quests with
// their objectives, and the completion popup, each made from a template under the screen's
// user-interface root.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/campaign/quest_data.h"
#include "game/campaign/quest_screens.h"

#include <memory>

namespace Campaign {

class QuestUI : public QuestScreens {
    static inline engine::Ref<QuestUI> instance_;

public:
    // The scene's quest screens; null when there are none or they have gone.
    static inline const engine::Ref<QuestUI>& Instance = instance_;

    void awake() override;

    void ShowQuest(std::shared_ptr<const QuestData> questData) override;
    void Refresh() override;
    void ShowCompletePopup(std::shared_ptr<const QuestData> questData, bool hasNextLevel) override;

    engine::Ref<engine::SceneObject> questListPanel;  // its children are the quest panels
    engine::ObjectTemplate questPanelTemplate;        // makes a QuestPanel
    engine::ObjectTemplate objectiveTemplate;         // makes an ObjectiveItem
    engine::ObjectTemplate questPopupTemplate;        // makes a QuestPopup
    engine::ObjectTemplate completePopupTemplate;     // makes a CompletePopup
    engine::Ref<engine::SceneObject> rootUi;          // parent of both popups
};

}  // namespace Campaign
