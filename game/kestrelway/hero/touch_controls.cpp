/*
 * Turns touch events into values that other code polls. The pad stores the newest drag delta on
 * the permitted axes, and its update later clears or fades it; the buttons store press and release
 * frames, which their getters compare with the current frame.
 */
#include "game/kestrelway/hero/touch_controls.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_element.h"

#include <algorithm>
#include <cmath>

namespace Kestrelway {

// ---------------------------------------------------------------- stick

void SimpleJoystick::awake() {
    engine::setInstance(Instance, *this);
    wakeStick();
}

// ---------------------------------------------------------------- look pad

void Touchpad::awake() { engine::setInstance(Instance, *this); }

void Touchpad::onPointerDown(const engine::PointerEvent& e) {
    // Asks for drags from the first small movement, so slow turns are not swallowed.
    e.useDragThreshold = false;
    _isCurrentlyTweaking = true;
    onDrag(e);
}

void Touchpad::onDrag(const engine::PointerEvent& e) {
    if (Allows(ControlMoveAxis, ControlMovementDirection::Horizontal)) HorizontalValue = e.delta.x;
    if (Allows(ControlMoveAxis, ControlMovementDirection::Vertical)) VerticalValue = e.delta.y;
    _lastDragFrameNumber = world().time().renderedFrameCount;
}

void Touchpad::onPointerUp(const engine::PointerEvent&) {
    _isCurrentlyTweaking = false;
    if (!PreserveInertia) HorizontalValue = VerticalValue = 0;
}

void Touchpad::onDisable() {
    _isCurrentlyTweaking = false;
    HorizontalValue = VerticalValue = 0;
}

void Touchpad::update() {
    const engine::Time& time = world().time();
    // Two frames of grace: a last drag in frame 10 survives frame 12 and is cleared in frame 13.
    if (_isCurrentlyTweaking && _lastDragFrameNumber < time.renderedFrameCount - 2) HorizontalValue = VerticalValue = 0;
    if (PreserveInertia && !_isCurrentlyTweaking) {
        // The cap makes a long frame stop the coast instead of reversing it; Friction 3 over 0.02
        // s keeps 0.94.
        const float keep = 1 - std::min(Friction * time.deltaTime, 1.0f);
        HorizontalValue *= keep;
        VerticalValue *= keep;
    }
}

// ---------------------------------------------------------------- virtual buttons

void VirtualButton::Press(int64_t frameCount) {
    // A repeated press must not move the recorded frame, or GetButtonDown would fire again.
    if (IsPressed) return;
    IsPressed = true;
    _lastPressedFrame = frameCount;
}

void VirtualButton::Release(int64_t frameCount) {
    IsPressed = false;
    _lastReleasedFrame = frameCount;
}

}  // namespace Kestrelway
