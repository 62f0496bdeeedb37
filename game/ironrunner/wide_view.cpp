/*
 * Works out the vertical angle afresh each late update from the angle read at start, not from the
 * one last written, so the widening never builds up.
 */
#include "game/ironrunner/wide_view.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

namespace Ironrunner {

void WideView::start() {
    if (auto* camera = object().getComponent<engine::Camera>()) base_ = camera->fieldOfView;
    lateUpdate();
}

void WideView::lateUpdate() {
    auto* camera = object().getComponent<engine::Camera>();
    if (!camera || base_ <= 0) return;
    const auto& display = world().display();
    if (display.width <= 0 || display.height <= 0) return;
    const float aspect = float(display.width) / float(display.height);
    float fov = base_;
    if (aspect < referenceAspect) {
        // A 60 degree camera on a 4:3 display opens to about 75; at 9:16 it would need about 123
        // and stops at 105.
        const float halfWide = std::atan(std::tan(base_ * 0.5f * engine::kDegToRad) * referenceAspect);
        fov = std::min(maxFieldOfView, 2.0f * std::atan(std::tan(halfWide) / aspect) * engine::kRadToDeg);
    }
    if (camera->fieldOfView != fov) camera->fieldOfView = fov;
}

}  // namespace Ironrunner
