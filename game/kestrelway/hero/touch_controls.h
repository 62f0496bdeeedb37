#pragma once
// The phone's controls for the walking hero: the stick that walks (SimpleJoystick), the pad that
// looks around (Touchpad), an invisible touch target (EmptyGraphic) and two small named input
// records (VirtualAxis, VirtualButton).

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "game/common/touch_stick.h"
#include "game/kestrelway/hero/kestrelway_types.h"

#include <cstdint>
#include <string>

namespace engine {
class UiElement;
class UiImage;
struct PointerEvent;
}  // namespace engine

namespace Kestrelway {

// The stick that walks the hero (the design both play modes share is in the common touch stick).
class SimpleJoystick : public game::TouchStick<ControlMovementDirection> {
public:
    static inline engine::Ref<SimpleJoystick> Instance;

    void awake() override;
    // A stick whose panel is hidden mid-touch must not keep walking the hero.
    void onDisable() override { rest(); }
};

// Turns the view by the finger's movement: screen pixels per drag event. A resting finger stops
// the turn; a released one lets it coast out.
class Touchpad : public engine::Component {
public:
    static inline engine::Ref<Touchpad> Instance;

    void awake() override;
    void update() override;
    void onPointerDown(const engine::PointerEvent& e) override;
    void onDrag(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;
    void onDisable() override;

    bool PreserveInertia = true;
    float Friction = 3;
    ControlMovementDirection ControlMoveAxis = ControlMovementDirection::Both;
    float HorizontalValue = 0;
    float VerticalValue = 0;

    bool touched() const { return _isCurrentlyTweaking; }

private:
    int64_t _lastDragFrameNumber = 0;
    bool _isCurrentlyTweaking = false;
};

// Catches touches and draws nothing.
class EmptyGraphic : public engine::Graphic {
public:
    void populate(const engine::UiDrawContext&) override {}
};

struct VirtualAxis {
    explicit VirtualAxis(std::string name) : Name(std::move(name)) {}
    std::string Name;
    float Value = 0;
};

// A button pressed and released by code; "down" and "up" read true in the frame after.
class VirtualButton {
public:
    explicit VirtualButton(std::string name) : Name(std::move(name)) {}

    void Press(int64_t frameCount);
    void Release(int64_t frameCount);
    bool GetButton() const { return IsPressed; }
    bool GetButtonDown(int64_t frameCount) const { return _lastPressedFrame != -1 && _lastPressedFrame == frameCount - 1; }
    bool GetButtonUp(int64_t frameCount) const { return _lastReleasedFrame != -1 && _lastReleasedFrame == frameCount - 1; }

    std::string Name;
    bool IsPressed = false;

private:
    int64_t _lastPressedFrame = -1;
    int64_t _lastReleasedFrame = -1;
};

}  // namespace Kestrelway
