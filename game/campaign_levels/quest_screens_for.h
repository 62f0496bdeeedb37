#pragma once
// The campaign scene's quest screens, placed clear of the vehicle screen's read-outs.

#include "engine/core/world.h"
#include "game/campaign/quest_screens.h"

namespace game::campaign_levels {

Campaign::QuestScreens& buildQuestScreensFor(engine::World& world);

}  // namespace game::campaign_levels
