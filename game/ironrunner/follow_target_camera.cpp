#include "game/ironrunner/follow_target_camera.h"

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace Ironrunner {

void FollowTargetCamera::fixedUpdate() {
    engine::SceneObject* target = Target.get();
    if (!target) return;  // the car is gone: stay where we were left

    // Heading only: a car on its nose or its tail has no heading, so look along the world's.
    engine::Vec3 flat = target->forward();
    flat.y = 0;
    flat = flat.normalized();
    if (flat == engine::Vec3{}) flat = engine::Vec3::forward();

    const float dt = world().time().deltaTime;
    engine::SceneObject& rig = object();
    rig.setPosition(engine::Vec3::lerp(rig.position(), target->position(),
                                       engine::mathf::clamp01(PositionFolowForce * dt)));
    // A car standing still (or creeping on its springs) keeps the heading the camera has: after
    // a stop the view holds steady behind it instead of swinging with every twitch.
    if (const engine::Rigidbody* body = target->getComponent<engine::Rigidbody>()) {
        engine::Vec3 v = body->velocity();
        v.y = 0;
        if (v.length() < kRestSpeed) return;
    }
    const engine::Quat wanted = engine::Quat::lookRotation(flat, engine::Vec3::up());
    rig.setRotation(engine::Quat::slerp(rig.rotation(), wanted, engine::mathf::clamp01(RotationFolowForce * dt)));
}

}  // namespace Ironrunner
