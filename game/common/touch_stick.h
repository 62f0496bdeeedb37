#pragma once
// The on-screen stick that both play modes use: it sits on the touch area that catches the
// finger, with the base and the stick as images below it. Outputs are -1..1 per axis, right and
// up positive. Each mode keeps its own stick component (its own instance and axis type) on top.

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_element.h"

#include <cmath>
#include <cstdint>

namespace game {

// Direction: the mode's bit set of movement axes, with Horizontal, Vertical and Both.
template <class Direction>
class TouchStick : public engine::Component {
public:
    void onPointerDown(const engine::PointerEvent& e) override;
    void onDrag(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent&) override { rest(); }

    void Hide(bool isHidden) {
        if (_baseTransform) _baseTransform->object().setActive(!isHidden);
        if (_stickTransform) _stickTransform->object().setActive(!isHidden);
    }

    // Camera of the last press; kept for events that carry none.
    engine::Ref<engine::Component> CurrentEventCamera;
    float MovementRange = 50;  // canvas units of travel for full deflection
    bool HideOnRelease = false;
    bool MoveBase = true;
    bool SnapsToFinger = true;
    Direction JoystickMoveAxis = Direction::Both;
    engine::Ref<engine::UiImage> JoystickBase;
    engine::Ref<engine::UiImage> Stick;
    engine::Ref<engine::UiElement> TouchZone;
    // Anchored positions: the stick at rest, the centre of the stick's current travel, the base
    // at rest. Screen layouts that move the stick's rest place set them.
    engine::Vec2 _initialStickPosition;
    engine::Vec2 _intermediateStickPosition;
    engine::Vec2 _initialBasePosition;
    engine::Ref<engine::UiElement> _baseTransform;
    engine::Ref<engine::UiElement> _stickTransform;
    float _oneOverMovementRange = 1.0f / 50.0f;
    float HorizontalValue = 0;
    float VerticalValue = 0;

protected:
    // Run from the mode's own awake, once it has registered itself.
    void wakeStick();
    // Back to rest: centred, values 0, hidden again where the stick hides on release.
    void rest();

private:
    static constexpr float kDefaultRange = 50.0f;

    static bool allows(Direction axes, Direction axis) {
        return (static_cast<int32_t>(axes) & static_cast<int32_t>(axis)) != 0;
    }
    // Moves a rectangle so its pivot sits on the screen point (on the rectangle's own plane).
    static void moveTo(engine::UiElement& rect, engine::Vec2 screen, const engine::Ref<engine::Component>& camera) {
        engine::Vec3 world;
        if (rect.screenPointToWorldPoint(screen, camera, world)) rect.object().setPosition(world);
    }
    engine::Ref<engine::Component> eventCamera(const engine::PointerEvent& e) {
        if (e.pressCamera) CurrentEventCamera = e.pressCamera;
        return CurrentEventCamera;
    }
};

template <class Direction>
void TouchStick<Direction>::wakeStick() {
    _stickTransform = Stick ? Stick->element() : nullptr;
    _baseTransform = JoystickBase ? JoystickBase->element() : nullptr;
    if (!_stickTransform || !_baseTransform) {
        engine::Log::error("SimpleJoystick on \"{}\": the stick or its base is missing; the stick stays at rest",
                           object().name);
        return;
    }
    _initialStickPosition = _intermediateStickPosition = _stickTransform->anchoredPosition();
    _initialBasePosition = _baseTransform->anchoredPosition();
    if (!(MovementRange > 0) || !std::isfinite(MovementRange)) {
        engine::Log::warning("SimpleJoystick on \"{}\": movement range {} is not a positive distance; using {}",
                             object().name, MovementRange, kDefaultRange);
        MovementRange = kDefaultRange;
    }
    _oneOverMovementRange = 1.0f / MovementRange;
    if (HideOnRelease) Hide(true);
}

template <class Direction>
void TouchStick<Direction>::onPointerDown(const engine::PointerEvent& e) {
    e.useDragThreshold = false;  // the stick answers from the first movement
    if (!_stickTransform || !_baseTransform) return;
    if (HideOnRelease) Hide(false);
    if (!SnapsToFinger) {
        onDrag(e);
        return;
    }
    const engine::Ref<engine::Component> camera = eventCamera(e);
    moveTo(*_baseTransform, e.position, camera);
    moveTo(*_stickTransform, e.position, camera);
    _intermediateStickPosition = _stickTransform->anchoredPosition();
}

template <class Direction>
void TouchStick<Direction>::onDrag(const engine::PointerEvent& e) {
    engine::UiElement* stick = _stickTransform.get();
    engine::UiElement* base = _baseTransform.get();
    if (!stick || !base) return;
    moveTo(*stick, e.position, eventCamera(e));

    engine::Vec2 at = stick->anchoredPosition();
    if (!allows(JoystickMoveAxis, Direction::Horizontal)) at.x = _intermediateStickPosition.x;
    if (!allows(JoystickMoveAxis, Direction::Vertical)) at.y = _intermediateStickPosition.y;

    const engine::Vec2 offset = at - _intermediateStickPosition;
    const float length = offset.length();
    if (length > MovementRange) {
        const engine::Vec2 direction = offset / length;
        if (MoveBase && SnapsToFinger) {
            // The base trails the finger so the stick never leaves full deflection and moving
            // back answers at once.
            const engine::Vec2 shift = direction * (length - MovementRange);
            base->setAnchoredPosition(base->anchoredPosition() + shift);
            _intermediateStickPosition += shift;
        } else {
            at = _intermediateStickPosition + direction * MovementRange;
        }
    }
    stick->setAnchoredPosition(at);

    const engine::Vec2 value = (at - _intermediateStickPosition) * _oneOverMovementRange;
    HorizontalValue = engine::mathf::clamp(value.x, -1.0f, 1.0f);
    VerticalValue = engine::mathf::clamp(value.y, -1.0f, 1.0f);
}

template <class Direction>
void TouchStick<Direction>::rest() {
    if (_baseTransform) _baseTransform->setAnchoredPosition(_initialBasePosition);
    if (_stickTransform) _stickTransform->setAnchoredPosition(_initialStickPosition);
    _intermediateStickPosition = _initialStickPosition;
    HorizontalValue = 0;
    VerticalValue = 0;
    if (HideOnRelease) Hide(true);
}

}  // namespace game
