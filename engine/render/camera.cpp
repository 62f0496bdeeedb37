/*
 * Registers an enabled camera with the world's render service and converts points between world,
 * viewport and screen space. The conversions share one chain: the display size is cut by the
 * viewport rectangle into a pixel size and origin, the pixel size gives the aspect, and the aspect
 * feeds both projection and unprojection. The screen versions shift and scale by the pixel
 * rectangle and leave the rest to the viewport versions. Matrices and sizes are worked out at each
 * call, so a changed field counts at once.
 */
#include "engine/render/camera.h"

#include "engine/core/world.h"
#include "engine/render/render_service.h"

namespace engine {

void Camera::onEnable() {
    service_ = world().service<RenderService>();
    // Cameras work without the renderer (projection maths in headless tools); they just draw nothing.
    if (service_) service_->addCamera(*this);
}

void Camera::onDisable() {
    if (service_) service_->removeCamera(*this);
    service_ = nullptr;
}

namespace {
// Without a render service the world's components are searched instead, and disabled cameras are
// filtered out here. The vector is the caller's own, so allCameras can sort it without disturbing
// the service's order.
std::vector<Camera*> enabledCameras() {
    World* w = World::current();
    if (!w) return {};
    if (auto* s = w->service<RenderService>()) return s->cameras();
    std::vector<Camera*> out;
    for (auto* c : w->findComponentsOfType<Camera>()) {
        if (c->isActiveAndEnabled()) out.push_back(c);
    }
    return out;
}
}  // namespace

Camera* Camera::main() {
    auto cams = enabledCameras();
    for (auto* c : cams) {
        if (c->object().compareTag("MainCamera")) return c;
    }
    return cams.empty() ? nullptr : cams.front();
}

std::vector<Camera*> Camera::allCameras() {
    auto cams = enabledCameras();
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

Vec2 Camera::displaySize() const {
    const Display& d = world().display();
    return {static_cast<float>(std::max(d.width, 1)), static_cast<float>(std::max(d.height, 1))};
}

int Camera::pixelWidth() const {
    // A quarter-width viewport on a 1920-pixel display gives 480. The floor of one pixel keeps the
    // screen conversions from dividing by zero.
    return std::max(1, mathf::roundToInt(displaySize().x * mathf::clamp01(rect.width)));
}
int Camera::pixelHeight() const {
    return std::max(1, mathf::roundToInt(displaySize().y * mathf::clamp01(rect.height)));
}
Vec2 Camera::pixelOrigin() const {
    Vec2 d = displaySize();
    return {std::round(d.x * mathf::clamp01(rect.x)), std::round(d.y * mathf::clamp01(rect.y))};
}
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Mat4 Camera::viewMatrix() const { return Mat4::view(object().position(), object().rotation()); }

Mat4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    return orthographic ? Mat4::orthographic(orthographicSize, aspect(), n, f)
                        : Mat4::perspective(fieldOfView, aspect(), n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 p) const {
    Vec3 view = viewMatrix().transformPoint(p);
    Vec4 clip = projectionMatrix() * Vec4(view, 1);
    float w = clip.w;
    // A point in the plane of a perspective camera has w near 0 and no projection; the viewport's
    // centre is returned for it.
    if (std::fabs(w) < 1e-12f) return {0.5f, 0.5f, view.z};
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 p) const {
    Vec3 v = worldToViewportPoint(p);
    Vec2 o = pixelOrigin();
    return {o.x + v.x * static_cast<float>(pixelWidth()), o.y + v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 v) const {
    Vec3 local;
    if (orthographic) {
        float h = orthographicSize;
        local = {(v.x * 2 - 1) * h * aspect(), (v.y * 2 - 1) * h, v.z};
    } else {
        // Half the view's height one unit ahead: at 60 degrees t is about 0.577, so the top edge
        // 10 units away lies 5.77 above the axis.
        float t = std::tan(fieldOfView * kDegToRad * 0.5f);
        local = {(v.x * 2 - 1) * t * aspect() * v.z, (v.y * 2 - 1) * t * v.z, v.z};
    }
    return object().position() + object().rotation() * local;
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec2 o = pixelOrigin();
    return viewportToWorldPoint({(s.x - o.x) / static_cast<float>(pixelWidth()),
                                 (s.y - o.y) / static_cast<float>(pixelHeight()), s.z});
}

CameraRay Camera::viewportPointToRay(Vec2 v) const {
    float n = std::max(nearClipPlane, 1e-4f);
    Vec3 a = viewportToWorldPoint({v.x, v.y, n});
    // Two depths one unit apart give the direction. With an orthographic camera both points share
    // x and y, so it comes out as the forward axis.
    Vec3 b = viewportToWorldPoint({v.x, v.y, n + 1});
    Vec3 dir = (b - a).normalized();
    if (dir.lengthSquared() < kEpsilon) dir = object().forward();
    return {a, dir};
}

CameraRay Camera::screenPointToRay(Vec2 s) const {
    Vec2 o = pixelOrigin();
    return viewportPointToRay(
        {(s.x - o.x) / static_cast<float>(pixelWidth()), (s.y - o.y) / static_cast<float>(pixelHeight())});
}

}  // namespace engine
