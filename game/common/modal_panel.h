#pragma once
// Marks a popup, panel or card that takes the player out of play while it is up (the quest and
// completion popups, the interstitial, pause, settings, game over). While any is up the cursor is
// free and visible on the keyboard scheme and the mouse buttons belong to the screen, not to the
// car's guns; the pause menu does not open over a popup that is not its own.

#include "engine/core/object.h"

namespace engine {
class World;
}

namespace game {

class ModalPanel : public engine::Component {
public:
    // The pause menu's own panels (pause, settings): they do not keep the pause menu away.
    bool partOfPauseMenu = false;
    // Play stands still under it (an advertisement): a level's screen holds the time scale at 0
    // while it is up and gives the old pace back once it goes.
    bool holdsPlay = false;
    // The pace play resumes at once a holding panel goes; kept on the panel, which outlives the
    // scene loads under it. Negative: not taken yet.
    float resumeTimeScale = -1;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Any marked panel up in `world`.
    static bool anyUp(const engine::World& world);
    // Any marked panel up that is not the pause menu's own.
    static bool anyUpBesidesPauseMenu(const engine::World& world);
    // Any marked panel up that holds play; the first such one.
    static bool anyHoldingPlay(const engine::World& world) { return holdingPlay(world) != nullptr; }
    static ModalPanel* holdingPlay(const engine::World& world);

private:
    void leave();
};

// What a play screen keeps of a card that holds play: each frame, after the screens have opened
// or closed their panels, `update` holds game time at 0 while such a card is up (whatever the
// scene below sets meanwhile, a restart or a start) and gives the pace from before it back
// once the card goes.
class PlayHold {
public:
    enum class Change { None, Began, Ended };
    Change update(engine::World& world);
    bool holding() const { return holding_; }

private:
    bool holding_ = false;
    float resume_ = 1;
};

}  // namespace game
