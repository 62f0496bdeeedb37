/*
 * Fills in the reward and wires the popup's buttons, with the next button sharing the restart
 * action.
 */
#include "game/campaign/screens/complete_popup.h"

#include "engine/core/log.h"
#include "game/frontend/ad_manager.h"

namespace Campaign {

// Listeners are added and none removed, so a second call on the same popup would leave the first
// call's actions in place.
void CompletePopup::Setup(const std::string& rewardText, std::function<void()> homeOnClick,
                          std::function<void()> restartOnclick, bool hasNextLevel) {
    if (engine::Text* t = reward.get()) t->text = rewardText;
    if (engine::Button* b = home.get()) b->onClick.addListener(*this, homeOnClick);
    if (engine::Button* b = restart.get()) b->onClick.addListener(*this, restartOnclick);

    engine::Button* nextButton = next.get();
    if (!hasNextLevel) {
        if (nextButton) nextButton->object().setActive(false);
        return;
    }
    if (!nextButton) {
        engine::Log::warning("Completion popup has no next button");
        return;
    }
    nextButton->onClick.addListener(*this, [restartOnclick] {
        // The restart does not depend on the advertisement: without an ad manager it still runs.
        if (AdManager* ads = AdManager::Instance.get()) ads->ShowInterstitial();
        if (restartOnclick) restartOnclick();
    });
}

}  // namespace Campaign
