#include "game/campaign_levels/quest_screens_for.h"

#include "game/campaign/screens/quest_screen_look.h"
#include "game/campaign/screens/quest_ui.h"

namespace game::campaign_levels {

Campaign::QuestScreens& buildQuestScreensFor(engine::World& world) {
    // Below the health and fuel read-outs in the top-left corner.
    return Campaign::BuildQuestScreens(world, {24, -200});
}

}  // namespace game::campaign_levels
