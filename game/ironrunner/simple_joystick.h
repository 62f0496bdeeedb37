#pragma once
// The touch controls' on-screen stick. It sits on the touch area that catches the finger; the
// base and the stick are images below it. Outputs are -1..1 per axis.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/ironrunner/types.h"

namespace engine {
class UiElement;
class UiImage;
struct PointerEvent;
}  // namespace engine

namespace Ironrunner {

class SimpleJoystick : public engine::Component {
public:
    static inline engine::Ref<SimpleJoystick> Instance;

    void awake() override;
    void onPointerDown(const engine::PointerEvent& e) override;
    void onDrag(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;

    void Hide(bool isHidden);

    // Camera of the last press; kept for events that carry none.
    engine::Ref<engine::Component> CurrentEventCamera;
    float MovementRange = 50;  // canvas units of travel for full deflection
    bool HideOnRelease = false;
    bool MoveBase = true;
    bool SnapsToFinger = true;
    ControlMovementDirection JoystickMoveAxis = ControlMovementDirection::Both;
    engine::Ref<engine::UiImage> JoystickBase;
    engine::Ref<engine::UiImage> Stick;
    engine::Ref<engine::UiElement> TouchZone;
    // Anchored positions: the stick at rest, the centre of the stick's current travel, the base
    // at rest.
    engine::Vec2 _initialStickPosition;
    engine::Vec2 _intermediateStickPosition;
    engine::Vec2 _initialBasePosition;
    engine::Ref<engine::UiElement> _baseTransform;
    engine::Ref<engine::UiElement> _stickTransform;
    float _oneOverMovementRange = 1.0f / 50.0f;
    float HorizontalValue = 0;
    float VerticalValue = 0;

private:
    engine::Ref<engine::Component> eventCamera(const engine::PointerEvent& e);
};

}  // namespace Ironrunner
