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
    const engine::Vec3 wanted = rig->transformPoint(restOffset);
    const engine::Vec3 toWanted = wanted - pivot;
    const float full = toWanted.length();
    if (full < 1e-4f) return;
    const engine::Vec3 dir = toWanted / full;

    float allowed = full;
    engine::RaycastHit hit;
    if (physics->raycast(pivot, dir, hit, full + margin, blockers)) {
        allowed = std::clamp(hit.distance - margin, std::min(minDistance, full), full);
    }
    if (distance_ < 0 || allowed < distance_) {
        distance_ = allowed;  // in at once: a wall in the picture is worse than a jump
    } else {
        const float t = std::clamp(returnRate * world().time().deltaTime, 0.0f, 1.0f);
        distance_ += (allowed - distance_) * t;
    }
    object().setPosition(pivot + dir * distance_);
}

}  // namespace Ironrunner
