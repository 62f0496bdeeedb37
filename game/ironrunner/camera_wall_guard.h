#pragma once
// Keeps the outside camera on the car's side of walls: when a building stands between the car
// and the camera's place in its rig, the camera first rises over the car (looking down at it
// from behind) and only comes in to just before the wall when even that view is blocked; it
// eases back out once the view is clear. Only the layers in `blockers` count, so the car, enemies and
// projectiles never push the camera about.

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Ironrunner {

class CameraWallGuard : public engine::Component {
public:
    // Runs after the rig has followed the car for the frame.
    void lateUpdate() override;

    // The camera's place inside its rig when nothing is in the way.
    engine::Vec3 restOffset{0, 3.4f, -8.5f};
    engine::LayerMask blockers = 0;
    // The ray starts this high above the rig (the car's roof), so kerbs and low walls beside
    // the car do not count.
    float pivotHeight = 1.6f;
    // Kept between the camera and the wall it meets.
    float margin = 0.35f;
    // Closest the camera comes to the pivot.
    float minDistance = 1.0f;
    // How fast it moves back out, as a fraction of the way per second.
    float returnRate = 4.0f;
    // Steepest the camera climbs to see over the car rather than come in onto its roof.
    float maxRise = 30.0f;
    // Closer than this to the pivot the camera would be on the car's roof; it climbs as steep as
    // `steepestRise` rather than come in that far.
    float comfortDistance = 3.0f;
    float steepestRise = 70.0f;
    // The point in the rig the camera looks at when it has risen.
    engine::Vec3 lookAtOffset{0, 1.2f, 2.5f};

private:
    float distance_ = -1;  // current distance from the pivot; below 0 until the first frame
    float rise_ = 0;       // current climb in degrees
};

}  // namespace Ironrunner
