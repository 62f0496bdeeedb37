#pragma once
// The campaign scene's quest screens. Campaign::BuildQuestScreens (quest_screen_look.h) is the
// real look; until it is part of this build, buildQuestScreensFor puts up a plain stand-in.

#include "engine/core/world.h"
#include "game/campaign/quest_screens.h"

namespace game::town {

// TEMPORARY: a bare-bones quest offer, quest list and reward popup, used until the quest screen
// look (Campaign::BuildQuestScreens) is merged; then buildQuestScreensFor calls that instead
// and this class goes. Button names match the ones the demo driver presses.
class StandInQuestScreens : public Campaign::QuestScreens {
public:
    void awake() override;
    void ShowQuest(std::shared_ptr<const Campaign::QuestData> questData) override;
    void Refresh() override;
    void ShowCompletePopup(std::shared_ptr<const Campaign::QuestData> questData, bool hasNextLevel) override;

    engine::Ref<engine::SceneObject> canvas;
    engine::Ref<engine::SceneObject> questList;

private:
    engine::Ref<engine::SceneObject> popup_;
};

// Puts the quest screens into the campaign scene.
Campaign::QuestScreens& buildQuestScreensFor(engine::World& world);

}  // namespace game::town
