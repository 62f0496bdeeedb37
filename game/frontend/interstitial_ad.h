#pragma once
// The interstitial placement of our advertising service: a full-screen card that advertises
// the game's other mode, drawn over everything, with a close button that wakes up after 2 s of
// real time (the game under it may be paused). The card lives on the placement's object, so it
// stays up across the scene load that usually follows the request. It is a panel that holds play
// (a level under it stands still, as under an advertisement on a phone), and Escape closes it
// like its button.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/selectable.h"

#include <string>

namespace Campaign {

class AdsInitializer;

class InterstitialAd : public engine::Component {
public:
    static constexpr float kCloseDelay = 2.0f;  // real seconds before the card can be closed

    // Shows the card and returns at once. Ignored (logged) before the service is initialised
    // and while a card is already up.
    void ShowAd();
    // Takes the card down (its close button, once awake).
    void Close();

    bool isShowing() const { return static_cast<bool>(card_); }
    bool canClose() const;
    int shownCount() const { return shown_; }
    // What the card on screen advertises ("TOWN LIFE" or "CAMPAIGN"); empty when none is up.
    const std::string& advertisedMode() const { return mode_; }
    engine::Button* closeButton() const { return close_.get(); }

    void update() override;

    // The service this placement belongs to; set in the scene.
    engine::Ref<AdsInitializer> initializer;

private:
    engine::Routine WakeCloseButton();

    engine::Ref<engine::SceneObject> card_;
    engine::Ref<engine::Button> close_;
    std::string mode_;
    int shown_ = 0;
};

}  // namespace Campaign
