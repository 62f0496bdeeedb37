#pragma once
// Keeps the quest list small during play: each quest shows its title on one line and only the
// objective to do now; expanded (its button, or Tab), the list shows everything as built. The
// list's panels and lines are left as the quest screens made them (texts, boxes, opacities);
// only what is shown changes, so a rebuilt list is compacted again in the same frame.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
}

namespace Campaign {

class CompactQuestList : public engine::Component {
public:
    // Before the stacks lay the list out for the frame.
    static constexpr int kExecutionOrder = 50;

    bool expanded = false;
    // Shows "+" or "-" as the list is compact or expanded.
    engine::Ref<engine::Button> toggleButton;

    void update() override;
    void lateUpdate() override;
    void Toggle();
};

}  // namespace Campaign
