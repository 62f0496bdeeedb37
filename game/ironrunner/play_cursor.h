#pragma once
// What a level does while a popup, panel or card takes the player out of play (the quest popups,
// the interstitial, pause, settings, game over). On the keyboard scheme the cursor is free and
// visible while any is up and locked and hidden again as soon as play resumes; touch controls
// leave the cursor alone. Under a card that holds play (an advertisement) game time stands still
// on either scheme, whatever the level below asks for (a restart sets 1), and runs on at that
// pace once the card goes.

#include "engine/core/object.h"
#include "game/common/modal_panel.h"

namespace Ironrunner {

class PlayCursor : public engine::Component {
public:
    // After the screens have opened or closed their panels for the frame.
    void lateUpdate() override;

    bool holdingPlay() const { return hold_.holding(); }

private:
    game::PlayHold hold_;
};

}  // namespace Ironrunner
