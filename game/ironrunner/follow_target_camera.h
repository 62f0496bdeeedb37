#pragma once
// The outside camera rig: trails the car's position and heading, never its pitch or roll. While
// the car (a target with a rigid body) all but stands still, the rig keeps its heading.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Ironrunner {

class FollowTargetCamera : public engine::Component {
public:
    void fixedUpdate() override;

    engine::Ref<engine::SceneObject> Target;
    float PositionFolowForce = 5;  // fraction of the remaining distance per second
    float RotationFolowForce = 5;  // fraction of the remaining angle per second

    // Ground speed (m/s) below which the target counts as standing.
    static constexpr float kRestSpeed = 1.0f;
};

}  // namespace Ironrunner
