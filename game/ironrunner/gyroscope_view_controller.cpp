/*
 * Reads the target's forward and right vectors every frame and turns each into a signed tilt
 * against the horizontal. Pitch slides one bar up or down and roll rotates the other, with both
 * also written as text. Without a target the display keeps its last state.
 */
#include "game/ironrunner/gyroscope_view_controller.h"

#include "engine/core/math.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"

#include <cmath>
#include <string>

namespace Ironrunner {

namespace {

// Degrees off the horizontal of a direction that is level at 90 degrees from up; -90 when the
// direction has no length (a zero-scaled target).
float tiltOf(engine::Vec3 direction) {
    // A zero vector has no angle to measure, so it gets a fixed result.
    if (direction.lengthSquared() < 1e-12f) return -90.0f;
    return engine::Vec3::angle(engine::Vec3::up(), direction) - 90.0f;
}

// Truncation goes toward zero, so -3.9 reads "-3*".
std::string degreesText(float degrees) { return std::to_string(static_cast<int>(std::trunc(degrees))) + "*"; }

}  // namespace

void GyroscopeViewController::update() {
    engine::SceneObject* target = TargetPlayer.get();
    if (!target) return;

    const float pitch = tiltOf(target->forward());
    if (engine::UiElement* bar = Vertical.get()) {
        // Only height follows pitch: 10 degrees nose-down gives y = 15. The other two coordinates
        // come from the roll bar when there is one, keeping the bars aligned.
        engine::Vec3 across = Horisontal ? Horisontal->object().localPosition() : bar->object().localPosition();
        bar->object().setLocalPosition({across.x, pitch * 1.5f, across.z});
    }
    if (VerticalAngle) VerticalAngle->text = degreesText(pitch);

    const float roll = tiltOf(target->right());
    if (Horisontal) Horisontal->object().setLocalRotation(engine::Quat::angleAxis(-roll, {0, 0, 1}));
    if (HorisontalAngle) HorisontalAngle->text = degreesText(roll);
}

void GyroscopeViewController::SetPlayer(engine::SceneObject* player) { TargetPlayer = player; }

void GyroscopeViewController::DeletePlayer(engine::SceneObject*) { TargetPlayer.reset(); }

}  // namespace Ironrunner
