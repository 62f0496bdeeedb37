#pragma once
// Keeps a camera's horizontal field of view on screens narrower than the one it was set up for
// (a phone held upright): the vertical angle opens up instead, so the road ahead and beside the
// car stays in the picture rather than the car filling it. Wider screens keep the angle as set.

#include "engine/core/object.h"

namespace Ironrunner {

class WideView : public engine::Component {
public:
    float referenceAspect = 16.0f / 9.0f;  // width over height the camera's angle was chosen for
    float maxFieldOfView = 105;            // degrees, vertical; past this the picture bends too much

    void start() override;
    void lateUpdate() override;

private:
    float base_ = -1;  // the camera's own vertical angle
};

}  // namespace Ironrunner
