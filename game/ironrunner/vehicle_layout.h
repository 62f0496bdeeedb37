#pragma once
// Arranges the vehicle screen for the shape of the screen. As built, the pieces suit a landscape
// screen or a desktop window; on a tall (portrait) screen the speed read-out and the guide to
// the objective move under the ammunition card, the instruments go up above the fire buttons at
// a smaller size, and the stick's touch area becomes the lower left half with the stick resting
// inside it above the radar, so that nothing overlaps anything else. Switching back restores the
// built places.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <vector>

namespace engine {
class Canvas;
class UiElement;
}  // namespace engine

namespace Ironrunner {

class SimpleJoystick;

class VehicleLayout : public engine::Component {
public:
    // Before the stick and the canvases read their rectangles for the frame.
    static constexpr int kExecutionOrder = -20;

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::UiElement> speedReadout;
    engine::Ref<engine::UiElement> guide;  // the way to the objective, under the speed read-out
    engine::Ref<engine::UiElement> speedometer;  // the dial, pivot at its centre
    engine::Ref<engine::UiElement> attitude;     // the gauge, pivot at its centre
    engine::Ref<engine::UiElement> stickZone;
    engine::Ref<SimpleJoystick> joystick;

    void start() override;
    void lateUpdate() override;

    bool portrait() const { return applied_ == 1; }

private:
    struct Place {
        engine::Ref<engine::UiElement> rect;
        engine::Vec2 anchorMin, anchorMax, pivot, position;
        engine::Vec3 scale;
    };
    Place remember(const engine::Ref<engine::UiElement>& rect) const;
    void apply(bool tall);
    void restStickAt(engine::Vec2 position);

    std::vector<Place> built_;
    engine::Vec2 builtStickRest_{};
    int applied_ = -1;  // -1 not yet, 0 as built, 1 portrait
};

}  // namespace Ironrunner
