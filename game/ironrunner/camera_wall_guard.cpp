#include "game/ironrunner/camera_wall_guard.h"

#include "engine/core/world.h"
#include "engine/physics/physics_service.h"

#include <algorithm>

namespace Ironrunner {

void CameraWallGuard::lateUpdate() {
    engine::SceneObject* rig = object().parent();
    auto* physics = world().service<engine::PhysicsService>();
    if (!rig || !physics || blockers == 0) return;

    const engine::Vec3 pivot = rig->position() + engine::Vec3{0, pivotHeight, 0};
    const engine::Vec3 rest = rig->transformPoint(restOffset) - pivot;
    const float full = rest.length();
    if (full < 1e-4f) return;

    // How far the camera may stand from the pivot along `dir`.
    auto room = [&](engine::Vec3 dir) {
        engine::RaycastHit hit;
        if (!physics->raycast(pivot, dir, hit, full + margin, blockers)) return full;
        return std::clamp(hit.distance - margin, std::min(minDistance, full), full);
    };
    // Level first, then ever steeper over the car, until the view has most of its distance.
    const engine::Vec3 right = rig->right();
    float rise = 0, allowed = room(rest / full);
    for (float tilt = 15; allowed < full * 0.6f && tilt <= maxRise + 0.01f; tilt += 10) {
        const engine::Vec3 dir = (engine::Quat::angleAxis(tilt, right) * rest).normalized();
        const float there = room(dir);
        if (there >= full * 0.6f) {
            allowed = there;
            rise = tilt;
        }
    }
    // Backed up against a tall wall the level view would sit on the roof: look down from high
    // over the car instead, where nothing stands.
    for (float tilt = maxRise + 10; allowed < comfortDistance && tilt <= steepestRise + 0.01f; tilt += 10) {
        const engine::Vec3 dir = (engine::Quat::angleAxis(tilt, right) * rest).normalized();
        const float there = room(dir);
        if (there >= full * 0.6f) {
            allowed = there;
            rise = tilt;
        }
    }
    const float t = std::clamp(returnRate * world().time().deltaTime, 0.0f, 1.0f);
    if (distance_ < 0 || allowed < distance_) {
        distance_ = allowed;  // in at once: a wall in the picture is worse than a jump
    } else {
        distance_ += (allowed - distance_) * t;
    }
    rise_ = rise > rise_ ? rise : rise_ + (rise - rise_) * t;
    const engine::Vec3 dir = (engine::Quat::angleAxis(rise_, right) * rest).normalized();
    object().setPosition(pivot + dir * distance_);
    object().lookAt(rig->transformPoint(lookAtOffset));
}

}  // namespace Ironrunner
