#include "game/campaign/quest_screens.h"

#include "game/campaign/registration.h"

namespace Campaign {

QuestScreens* QuestScreens::Current() { return IsLive(current_) ? current_.get() : nullptr; }

bool QuestScreens::RegisterScreens() { return RegisterOrDestroySelf(current_, *this); }

}  // namespace Campaign
