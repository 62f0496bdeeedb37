/*
 * Keeps one registered set of quest screens and gives it out only while it is live.
 */
#include "game/campaign/quest_screens.h"

#include "game/common/single_instance.h"

namespace Campaign {

QuestScreens* QuestScreens::Current() { return game::IsLive(current_) ? current_.get() : nullptr; }

bool QuestScreens::RegisterScreens() { return game::RegisterOrDestroySelf(current_, *this); }

}  // namespace Campaign
