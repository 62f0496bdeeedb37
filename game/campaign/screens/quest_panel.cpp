/*
 * Writes one heading into both title texts, skipping either if it is unset.
 */
#include "game/campaign/screens/quest_panel.h"

namespace Campaign {

void QuestPanel::Setup(const std::string& missionDescription) {
    if (engine::Text* t = title1.get()) t->text = missionDescription;
    if (engine::Text* t = title2.get()) t->text = missionDescription;
}

}  // namespace Campaign
