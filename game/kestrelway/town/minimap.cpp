#include "game/kestrelway/town/minimap.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_element.h"

#include <algorithm>
#include <cmath>

namespace Kestrelway {

void Minimap::registerOperations(engine::OperationTableBuilder<Minimap>& ops) {
    ops.add("Click_ZoomIn", &Minimap::Click_ZoomIn);
    ops.add("Click_ZoomOut", &Minimap::Click_ZoomOut);
}

engine::Camera* Minimap::camera() {
    if (!camera_) camera_ = engine::Ref<engine::Camera>(object().getComponent<engine::Camera>());
    return camera_.get();
}

void Minimap::lateUpdate() {
    if (engine::SceneObject* p = player.get()) {
        engine::SceneObject& self = object();
        const engine::Vec3 at = p->position();
        self.setPosition({at.x, self.position().y, at.z});
        const engine::Vec3 f = p->forward();
        const float yaw = std::atan2(f.x, f.z) * 180.0f / 3.14159265358979f;
        self.setRotation(engine::Quat::euler(90, yaw, 0));
    }
    fitViewport();
}

void Minimap::fitViewport() {
    engine::Camera* cam = camera();
    engine::UiElement* target = large_ ? large_.get() : frame.get();
    if (!cam || !target || !target->object().activeInHierarchy()) return;
    const engine::Display& display = world().display();
    if (display.width <= 0 || display.height <= 0) return;
    engine::Vec2 corners[4];
    target->worldCorners(corners);
    float x0 = corners[0].x, y0 = corners[0].y, x1 = corners[0].x, y1 = corners[0].y;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
    const float w = float(display.width);
    const float h = float(display.height);
    cam->rect = {x0 / w, y0 / h, (x1 - x0) / w, (y1 - y0) / h};
}

void Minimap::Click_ZoomIn() {
    if (engine::Camera* cam = camera(); cam && cam->orthographicSize > kMinimapMinSize) {
        cam->orthographicSize -= kMinimapZoomStep;
    }
}

void Minimap::Click_ZoomOut() {
    if (engine::Camera* cam = camera(); cam && cam->orthographicSize < kMinimapMaxSize) {
        cam->orthographicSize += kMinimapZoomStep;
    }
}

void Minimap::ShowIn(engine::UiElement* largeFrame) {
    large_ = largeFrame ? engine::Ref<engine::UiElement>(largeFrame) : engine::Ref<engine::UiElement>{};
    fitViewport();
}

}  // namespace Kestrelway
