#pragma once
// How the quest screens look: the templates of the popups, quest panels and objective lines,
// and a ready quest screen (canvas, list, QuestUI) for a campaign scene.

#include "engine/core/world.h"

namespace Campaign {

class QuestUI;

engine::ObjectTemplate MakeQuestPopupTemplate();
engine::ObjectTemplate MakeQuestPanelTemplate();
engine::ObjectTemplate MakeObjectiveTemplate();
engine::ObjectTemplate MakeCompletePopupTemplate();

// A screen canvas with the quest list docked on the left and the popups' root over it, and a
// QuestUI wired to both with the templates above.
QuestUI& BuildQuestScreens(engine::World& world);

}  // namespace Campaign
