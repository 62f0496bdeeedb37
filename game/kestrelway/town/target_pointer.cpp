/*
 * Projects a point near the target through the camera and draws an arrow beside it, or at the edge
 * of the view when the point is outside or behind. Paint stores the view's size, centre and slope
 * before it calls ProjectToEdge, which reads them and so depends on that order.
 */
#include "game/kestrelway/town/target_pointer.h"

#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"

#include <cmath>

namespace Kestrelway {

namespace {

constexpr float kRad = 3.14159265358979f / 180.0f;

// atan(dy / dx) in degrees, a half turn added when dx < 0; straight up or down when dx is 0.
float angleOf(float dx, float dy) {
    if (dx == 0) return dy >= 0 ? 90.0f : -90.0f;
    float a = std::atan(dy / dx) / kRad;
    if (dx < 0) a += 180;
    return a;
}

}  // namespace

void TargetPointer::awake() { engine::setInstance(Instance, *this); }

void TargetPointer::start() {
    if (PointedTarget) refreshCamera();
}

void TargetPointer::refreshCamera() {
    cam = engine::Ref<engine::Camera>(object().getComponent<engine::Camera>());
    errorless = cam && arrow;
}

float TargetPointer::CalculateAngle(float x1, float y1, float x2, float y2) const { return angleOf(x2 - x1, y2 - y1); }

engine::Vec2 TargetPointer::ProjectToEdge(float x2, float y2) const {
    const float dx = x2 - float(pixelWidth_ / 2);
    const float dy = y2 - float(pixelHeight_ / 2);
    // A line steeper than the view's diagonal meets the top or bottom edge first. In an 800 by 600
    // view with size 30, the point (1000, 400) has slope 0.17 against 0.75, so it goes to the
    // right edge at about (785, 364), half an arrow inside.
    const bool topOrBottom = dx == 0 || dy / dx > screenSlope || dy / dx < -screenSlope;
    if (topOrBottom) {
        const float k = (yCenter - halfSize) / std::abs(dy);
        return {xCenter + dx * k, dy < 0 ? halfSize : float(pixelHeight_) - halfSize};
    }
    const float k = (xCenter - halfSize) / std::abs(dx);
    return {dx < 0 ? halfSize : float(pixelWidth_) - halfSize, yCenter + dy * k};
}

void TargetPointer::draw(const Drawn& d) {
    lastDrawn_ = d;
    if (auto* render = world().service<engine::RenderService>()) {
        render->drawScreenPictureTopLeft(arrow, d.rect, d.degrees, d.pivot);
    }
}

void TargetPointer::Paint() {
    // Cleared first, so a paint that returns early leaves LastDrawn empty.
    lastDrawn_.reset();
    if (hidden && hidden()) return;
    engine::SceneObject* target = PointedTarget.get();
    if (!target) return;
    // While time stands still the camera found earlier stays in use.
    if (world().time().timeScale != 0) refreshCamera();
    engine::Camera* camera = cam.get();
    if (!errorless || !camera) return;

    pixelWidth_ = camera->pixelWidth();
    pixelHeight_ = camera->pixelHeight();
    if (pixelWidth_ <= 0 || pixelHeight_ <= 0) return;
    const float width = float(pixelWidth_);
    const float height = float(pixelHeight_);
    xCenter = float(pixelWidth_ / 2);
    yCenter = float(pixelHeight_ / 2);
    halfSize = size * 0.5f;
    screenSlope = height / width;

    // The default 270 gives 90 degrees here, so c is 0 and s is 1, and the aim lies distanceAbove
    // along the camera's up direction.
    const float h = (hoverAngle - 180.0f) * kRad;
    const float c = std::cos(h);
    const float s = std::sin(h);
    const engine::SceneObject& eye = camera->object();
    const engine::Vec3 aim = target->position() + (eye.right() * c + eye.up() * s) * distanceAbove;
    const engine::Vec3 v = camera->worldToViewportPoint(aim);

    float x = 0;
    float y = 0;
    if (v.z < 0) {
        // Behind the camera the projection comes out mirrored through the centre of the view;
        // mirroring it back gives the side the target is really on, and a point straight
        // behind lands in the central band (the blind spot) where no side is nearer.
        x = 1 - v.x;
        y = 1 - v.y;
        // With blindSpot 0.5 the band runs from 0.25 to 0.75, and falling inside it on either axis
        // draws nothing.
        const float lo = 0.5f - blindSpot / 2;
        const float hi = 0.5f + blindSpot / 2;
        if ((x >= lo && x <= hi) || (y >= lo && y <= hi)) return;
    } else if (v.z == 0) {
        return;
    } else {
        x = v.x;
        y = v.y;
    }

    const float px = x * width;
    // Viewport y runs upwards and screen y downwards: 0.9 in a view 600 high becomes 60.
    const float py = height - y * height;
    // A point behind can still have coordinates inside the view after mirroring, such as 0.1 and
    // 0.1, so depth is tested as well.
    const bool offScreen = v.z < 0 || py < 0 || px < 0 || py > height || px > width;
    if (offScreen) {
        const float dx = px - float(pixelWidth_ / 2);
        const float dy = py - float(pixelHeight_ / 2);
        const engine::Vec2 pivot = ProjectToEdge(px, py);
        draw({{pivot.x - halfSize, pivot.y - halfSize, size, size}, angleOf(dx, dy), pivot});
        return;
    }
    if (!hoverOnScreen) return;
    // The pivot is the arrow's tail, one arrow length from the point. At 270 it lies straight
    // above, and the turn of 90 degrees makes the arrow point down with its tip on the point.
    const engine::Vec2 pivot{px + c * size, py - s * size};
    draw({{pivot.x, pivot.y - halfSize, size, size}, 180.0f - (hoverAngle - 180.0f), pivot});
}

}  // namespace Kestrelway
