#pragma once
// What a widget learns about a pointer: delivered through Component::onPointerDown, onPointerUp,
// onPointerClick, onBeginDrag, onDrag and onEndDrag to the components of the object that
// caught the press.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

struct PointerEvent {
    // Fingers count from 0; the plain mouse's left button is -1.
    int pointerId = 0;
    Vec2 position;       // screen pixels, origin bottom-left
    Vec2 delta;          // movement since this pointer's previous event
    Vec2 pressPosition;  // where the press began
    // Camera of the canvas that was pressed; none for canvases drawn straight onto the screen.
    Ref<Component> pressCamera;
    Ref<SceneObject> pressObject;  // the object that received the press
    Ref<SceneObject> hitObject;    // the topmost widget under the pointer now
    bool dragging = false;
    int clickCount = 0;  // 2 for a quick second click at the same place
    // A handler of onPointerDown may clear it so dragging starts with the first movement
    // (sticks and sliders) instead of after the drag threshold.
    mutable bool useDragThreshold = true;
};

}  // namespace engine
