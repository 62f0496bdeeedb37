/*
 * Turns anchors, pivot, offset and size into rectangles and local positions, and back. The
 * anchored position and the object's own transform can both be changed from outside, so setters
 * and queries first reconcile the two through syncWith(), which remembers the last position it
 * wrote. A root canvas is the exception: it sizes, scales and centres its own object from the
 * screen, and the elements below take their rectangles from it. Canvases also register with the UI
 * service as they are enabled and disabled.
 */
#include "engine/ui/ui_element.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_service.h"

#include <cmath>

namespace engine {

// ---------------------------------------------------------------- UiElement

UiElement* UiElement::parentElement() const {
    SceneObject* p = object().parent();
    return p ? p->getComponent<UiElement>() : nullptr;
}

// Walks up the parents until one has no parent element or places itself. With anchors 0 to 1, a
// parent 800 wide and a delta of -40, the width is 760.
Vec2 UiElement::size() const {
    if (drivesOwnTransform()) return sizeDelta_;
    const UiElement* parent = parentElement();
    if (!parent) return sizeDelta_;
    Vec2 ps = parent->size();
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

Rect UiElement::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The pivot picks a point between the anchors. Anchors 0.2 and 0.6 with pivot 0.5 give 0.4, and in
// a parent with x -400 and width 800 that lands at -80.
Vec2 UiElement::referenceIn(const Rect& pr) const {
    Vec2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
           anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vec2 UiElement::anchorReference() const {
    const UiElement* parent = parentElement();
    return parent ? referenceIn(parent->rect()) : Vec2{};
}

void UiElement::sync() const {
    if (drivesOwnTransform()) return;
    syncWith(anchorReference());
}

// Must agree with sync() followed by rect(). Taking the parent's rectangle from the caller saves
// the walk up the ancestors for each element.
Rect UiElement::layoutUnder(const Rect* pr) const {
    if (drivesOwnTransform()) return {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
    syncWith(pr ? referenceIn(*pr) : Vec2{});
    Vec2 s = sizeDelta_;
    if (pr) s += Vec2{pr->width * (anchorMax_.x - anchorMin_.x), pr->height * (anchorMax_.y - anchorMin_.y)};
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// Decides which side moved by comparing the local position with the one written last time. If they
// differ, the transform was moved directly and the anchored position follows it; if not, the
// transform follows the anchors.
void UiElement::syncWith(Vec2 ref) const {
    SceneObject& o = object();
    Vec3 lp = o.localPosition();
    Vec2 local{lp.x, lp.y};
    if (!synced_) {
        // A transform placed before the element was first laid out keeps its place.
        if (!anchoredSet_ && (local.x != 0 || local.y != 0)) anchoredPosition_ = local - ref;
        synced_ = true;
    } else if (local != lastLocal_) {
        anchoredPosition_ = local - ref;
    }
    Vec2 target = ref + anchoredPosition_;
    // z is passed through, so depth set on the transform survives layout.
    if (target != local) o.setLocalPosition({target.x, target.y, lp.z});
    lastLocal_ = target;
    lastParent_ = o.parent();
}

Vec2 UiElement::anchoredPosition() const {
    sync();
    return anchoredPosition_;
}

// The setters sync twice. The first call takes in a direct move of the transform while the old
// anchors still apply; the second places the object by the new ones. Without the first, that move
// would be measured from the wrong reference point.
void UiElement::setAnchorMin(Vec2 v) {
    sync();
    anchorMin_ = v;
    sync();
}

void UiElement::setAnchorMax(Vec2 v) {
    sync();
    anchorMax_ = v;
    sync();
}

void UiElement::setAnchors(Vec2 min, Vec2 max) {
    sync();
    anchorMin_ = min;
    anchorMax_ = max;
    sync();
}

void UiElement::setPivot(Vec2 v) {
    sync();
    pivot_ = v;
    sync();
}

void UiElement::setAnchoredPosition(Vec2 v) {
    // A NaN stored here would spread to the transform and from there to the children.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        Log::warning("UI element \"{}\": anchored position is not a number; kept", object().name);
        return;
    }
    sync();
    anchoredPosition_ = v;
    anchoredSet_ = true;
    sync();
}

void UiElement::setSizeDelta(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        Log::warning("UI element \"{}\": size is not a number; kept", object().name);
        return;
    }
    sync();
    sizeDelta_ = v;
    sync();
}

// Solves size() for the delta. For a width of 300 in a parent 800 wide with anchors 0 to 0.5, the
// anchors give 400, so the delta becomes -100.
void UiElement::setSizeWithCurrentAnchors(RectAxis axis, float s) {
    const UiElement* parent = parentElement();
    Vec2 ps = parent ? parent->size() : Vec2{};
    Vec2 d = sizeDelta_;
    if (axis == RectAxis::Horizontal) {
        d.x = s - ps.x * (anchorMax_.x - anchorMin_.x);
    } else {
        d.y = s - ps.y * (anchorMax_.y - anchorMin_.y);
    }
    setSizeDelta(d);
}

void UiElement::stretchToParent(Margins m) {
    sync();
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {-(m.left + m.right), -(m.bottom + m.top)};
    // With left 10, right 30 and pivot 0.5 the delta is -40 and the offset 10 - 20 = -10, which
    // leaves 10 units free on the left and 30 on the right.
    anchoredPosition_ = {m.left + sizeDelta_.x * pivot_.x, m.bottom + sizeDelta_.y * pivot_.y};
    anchoredSet_ = true;
    sync();
}

void UiElement::worldCorners(Vec2 out[4]) const {
    sync();
    Rect r = rect();
    const SceneObject& o = object();
    Vec3 c[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
    for (int i = 0; i < 4; ++i) {
        Vec3 w = o.transformPoint(c[i]);
        out[i] = {w.x, w.y};
    }
}

bool UiElement::screenPointToWorldPoint(Vec2 screen, const Ref<Component>&, Vec3& world) const {
    sync();
    const SceneObject& o = object();
    // Screen canvases look straight down the z axis: follow that ray onto the rectangle's plane.
    Vec3 origin = o.position();
    Vec3 n = o.rotation() * Vec3::forward();
    // A rectangle seen edge-on has no single crossing point with the ray, and the division below
    // would blow up.
    if (std::fabs(n.z) < 1e-5f) return false;
    float z = origin.z + (n.x * (origin.x - screen.x) + n.y * (origin.y - screen.y)) / n.z;
    world = {screen.x, screen.y, z};
    return std::isfinite(z);
}

bool UiElement::screenPointToLocalPoint(Vec2 screen, const Ref<Component>& camera, Vec2& local) const {
    Vec3 s = object().lossyScale();
    // A flattened object has no inverse transform, so no local point exists.
    if (std::fabs(s.x) < 1e-8f || std::fabs(s.y) < 1e-8f || std::fabs(s.z) < 1e-8f) return false;
    Vec3 w;
    if (!screenPointToWorldPoint(screen, camera, w)) return false;
    Vec3 l = object().inverseTransformPoint(w);
    if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;
    local = {l.x, l.y};
    return true;
}

bool UiElement::containsScreenPoint(Vec2 screen) const {
    Vec2 local;
    if (!screenPointToLocalPoint(screen, nullptr, local)) return false;
    return rect().contains(local);
}

// ---------------------------------------------------------------- Canvas

bool Canvas::isRootCanvas() const {
    for (SceneObject* p = object().parent(); p; p = p->parent()) {
        if (p->getComponent<Canvas>()) return false;
    }
    return true;
}

void Canvas::awake() { fitToScreen(world().display().width, world().display().height); }

void Canvas::onEnable() { registerWithService(true); }
void Canvas::onDisable() { registerWithService(false); }
void Canvas::onDestroy() { registerWithService(false); }

// registered_ makes repeated calls harmless, such as a disable followed by a destroy. Without a
// service it stays unchanged, so a later enable tries again.
void Canvas::registerWithService(bool add) {
    auto* ui = world().service<UiService>();
    if (!ui) {
        if (add && !warned_) {
            warned_ = true;
            Log::warning("Canvas \"{}\": no UiService in this world; nothing is drawn or clicked", object().name);
        }
        return;
    }
    if (add && !registered_) ui->addCanvas(*this);
    if (!add && registered_) ui->removeCanvas(*this);
    registered_ = add;
}

void Canvas::fitToScreen(int width, int height) {
    // At least one pixel, because a minimized window may report zero and log2(0) is infinite.
    float w = static_cast<float>(std::max(1, width));
    float h = static_cast<float>(std::max(1, height));
    float s = constantScale;
    if (scaleMode == CanvasScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 && referenceResolution.y > 0) {
        float match = mathf::clamp01(matchWidthOrHeight);
        float lw = std::log2(w / referenceResolution.x);
        float lh = std::log2(h / referenceResolution.y);
        // Blending logarithms treats doubling and halving alike. For reference 1920x1080 on a
        // 3840x1080 screen, lw is 1 and lh is 0, so a match of 0.5 gives 2^0.5, about 1.41.
        s = std::exp2(lw + (lh - lw) * match);
    }
    if (!(s > 1e-4f) || !std::isfinite(s)) s = 1;
    scale_ = s;
    screen_ = {w, h};
    // A nested canvas takes the scale and screen size but keeps the place its anchors give it.
    if (!isRootCanvas()) return;

    Vec2 size{w / s, h / s};
    if (sizeDelta() != size) setSizeDelta(size);
    if (pivot() != Vec2{0.5f, 0.5f}) setPivot({0.5f, 0.5f});
    SceneObject& o = object();
    Vec3 centre{w * 0.5f, h * 0.5f, 0};
    // Dividing by the parent's scale cancels it, so one canvas unit covers s pixels whatever the
    // canvas hangs under. A zero parent scale counts as 1 to avoid dividing by zero.
    Vec3 parentScale = o.parent() ? o.parent()->lossyScale() : Vec3::one();
    Vec3 scale{s / (parentScale.x != 0 ? parentScale.x : 1), s / (parentScale.y != 0 ? parentScale.y : 1),
               s / (parentScale.z != 0 ? parentScale.z : 1)};
    if (o.localScale() != scale) o.setLocalScale(scale);
    if (o.rotation() != Quat::identity()) o.setRotation(Quat::identity());
    if (o.position() != centre) o.setPosition(centre);
}

// ---------------------------------------------------------------- CanvasGroup, SafeArea

bool CanvasGroup::setAnimatedFloat(std::string_view property, float value) {
    if (property != "alpha") return false;
    // A non-finite value is ignored, yet the result is still true because the property itself is
    // known.
    if (std::isfinite(value)) alpha = mathf::clamp01(value);
    return true;
}

void SafeArea::apply(const Canvas& canvas) {
    auto* e = object().getComponent<UiElement>();
    if (!e) return;
    float s = canvas.scaleFactor();
    Margins m = canvas.safeMargins;
    // Margins are in screen pixels and the anchors work in canvas units: 60 pixels at scale 1.5
    // are 40 units. fitToScreen() keeps the scale above zero.
    Margins local{m.left / s, m.right / s, m.bottom / s, m.top / s};
    Vec2 wantDelta{-(local.left + local.right), -(local.bottom + local.top)};
    if (e->anchorMin() != Vec2{0, 0} || e->anchorMax() != Vec2{1, 1} || e->sizeDelta() != wantDelta) {
        e->stretchToParent(local);
    }
}

}  // namespace engine
