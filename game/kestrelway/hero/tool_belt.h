#pragma once
// Lets the player pick a tool and swing it before the household gives the tools their jobs:
// 1 to 4 (or the mouse wheel) choose empty hands, wrench, hammer or broom, and holding the left
// mouse button works with the tool in hand. On phones the screen's buttons call Cycle and
// SetWorking. Nothing happens while the hero is frozen.

#include "engine/core/object.h"

namespace Kestrelway {

class ToolBelt : public engine::Component {
public:
    void update() override;

    // The next tool: empty hands, wrench, hammer, broom, and round again.
    void Cycle();
    void SetWorking(bool on) { working_ = on; }
    bool working() const { return working_; }

private:
    bool heroFree() const;
    bool working_ = false;
    float lastSwing_ = -1;
};

}  // namespace Kestrelway
