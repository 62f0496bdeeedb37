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

namespace {

constexpr float kDefaultRange = 50.0f;

// Moves a rectangle so its pivot sits on the screen point (on the rectangle's own plane).
void moveTo(engine::UiElement& rect, engine::Vec2 screen, const engine::Ref<engine::Component>& camera) {
    engine::Vec3 world;
    if (rect.screenPointToWorldPoint(screen, camera, world)) rect.object().setPosition(world);
}

}  // namespace

// ---------------------------------------------------------------- stick

void SimpleJoystick::awake() {
    engine::setInstance(Instance, *this);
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

void SimpleJoystick::Hide(bool isHidden) {
    if (_baseTransform) _baseTransform->object().setActive(!isHidden);
    if (_stickTransform) _stickTransform->object().setActive(!isHidden);
}

engine::Ref<engine::Component> SimpleJoystick::eventCamera(const engine::PointerEvent& e) {
    if (e.pressCamera) CurrentEventCamera = e.pressCamera;
    return CurrentEventCamera;
}

void SimpleJoystick::onPointerDown(const engine::PointerEvent& e) {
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

void SimpleJoystick::onDrag(const engine::PointerEvent& e) {
    engine::UiElement* stick = _stickTransform.get();
    engine::UiElement* base = _baseTransform.get();
    if (!stick || !base) return;
    moveTo(*stick, e.position, eventCamera(e));

    engine::Vec2 at = stick->anchoredPosition();
    if (!Allows(JoystickMoveAxis, ControlMovementDirection::Horizontal)) at.x = _intermediateStickPosition.x;
    if (!Allows(JoystickMoveAxis, ControlMovementDirection::Vertical)) at.y = _intermediateStickPosition.y;

    const engine::Vec2 offset = at - _intermediateStickPosition;
    const float length = offset.length();
    if (length > MovementRange) {
        const engine::Vec2 direction = offset / length;
        if (MoveBase && SnapsToFinger) {
            // The base trails the finger, so moving back answers at once.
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

void SimpleJoystick::rest() {
    if (_baseTransform) _baseTransform->setAnchoredPosition(_initialBasePosition);
    if (_stickTransform) _stickTransform->setAnchoredPosition(_initialStickPosition);
    _intermediateStickPosition = _initialStickPosition;
    HorizontalValue = 0;
    VerticalValue = 0;
    if (HideOnRelease) Hide(true);
}

void SimpleJoystick::onPointerUp(const engine::PointerEvent&) { rest(); }

void SimpleJoystick::onDisable() { rest(); }

// ---------------------------------------------------------------- look pad

void Touchpad::awake() { engine::setInstance(Instance, *this); }

void Touchpad::onPointerDown(const engine::PointerEvent& e) {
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
    if (_isCurrentlyTweaking && _lastDragFrameNumber < time.renderedFrameCount - 2) HorizontalValue = VerticalValue = 0;
    if (PreserveInertia && !_isCurrentlyTweaking) {
        const float keep = 1 - std::min(Friction * time.deltaTime, 1.0f);
        HorizontalValue *= keep;
        VerticalValue *= keep;
    }
}

// ---------------------------------------------------------------- virtual buttons

void VirtualButton::Press(int64_t frameCount) {
    if (IsPressed) return;
    IsPressed = true;
    _lastPressedFrame = frameCount;
}

void VirtualButton::Release(int64_t frameCount) {
    IsPressed = false;
    _lastReleasedFrame = frameCount;
}

}  // namespace Kestrelway
