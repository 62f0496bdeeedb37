#pragma once
// Stacks the active children of its object from the top down, stretched to its width, and can
// grow its own height to hold them. Nested stacks are laid out inside-out in one pass, so a
// quest panel is already as tall as its objective lines in the frame they appear.

#include "engine/core/object.h"

namespace Campaign {

class StackLayout : public engine::Component {
public:
    // After the texts have measured themselves.
    static constexpr int kExecutionOrder = 100;

    float spacing = 8;
    float paddingTop = 0;
    float paddingBottom = 0;
    float paddingSide = 0;
    bool fitHeight = false;  // set the object's height to what the children need

    // After the screens' components have changed things, before the user interface draws.
    void lateUpdate() override;
    // Lays out this stack and every stack below it; answers the height the children take.
    float Arrange();
};

// Lines its active children up side by side, centred, each keeping its own width.
class RowLayout : public engine::Component {
public:
    static constexpr int kExecutionOrder = 100;
    float spacing = 20;

    void lateUpdate() override { Arrange(); }
    void Arrange();
};

}  // namespace Campaign
