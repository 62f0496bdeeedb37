#pragma once
// How the quest screens look: the templates of the popups, quest panels and objective lines,
// and a ready quest screen (canvas, list, QuestUI) for a campaign scene.

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace Campaign {

class QuestUI;

engine::ObjectTemplate MakeQuestPopupTemplate();
engine::ObjectTemplate MakeQuestPanelTemplate();
engine::ObjectTemplate MakeObjectiveTemplate();
engine::ObjectTemplate MakeCompletePopupTemplate();

// A screen canvas with the quest list docked on the left and the popups' root over it, and a
// QuestUI wired to both with the templates above. `listOffset` is the list's top-left corner
// from the canvas's top-left, in canvas units (a scene with its own read-outs there moves it).
QuestUI& BuildQuestScreens(engine::World& world, engine::Vec2 listOffset = {24, -24});

}  // namespace Campaign
