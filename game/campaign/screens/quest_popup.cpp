/*
 * Fills the quest offer and ties its start button to the given action until the popup is disabled.
 */
#include "game/campaign/screens/quest_popup.h"

#include "engine/core/log.h"

namespace Campaign {

void QuestPopup::Setup(const std::string& title, const std::string& deccription, std::function<void()> onClick) {
    if (engine::Text* t = title1.get()) t->text = title;
    if (engine::Text* t = title2.get()) t->text = title;
    if (engine::Text* t = description.get()) t->text = deccription;
    if (engine::Button* button = startButton.get()) {
        button->onClick.addListener(*this, std::move(onClick));
    } else {
        engine::Log::warning("Quest popup {} has no start button; its quest cannot be started", title);
    }
}

// Removes all of the button's listeners, so a popup that is switched on again needs another Setup
// before its button can start the quest.
void QuestPopup::onDisable() {
    if (engine::Button* button = startButton.get()) button->onClick.removeAllListeners();
}

}  // namespace Campaign
