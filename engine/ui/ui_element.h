#pragma once
// Screen rectangles. Every widget object carries a UiElement that places it in its parent's
// rectangle by anchors, pivot, anchored position and size delta; the object's own transform
// (local rotation and scale, parent and children, active flags) does the rest. Under a canvas
// drawn onto the screen, world positions are screen pixels, so `object().position()` of a
// widget is its pivot on the screen.

#include "engine/core/animatable.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/screen_draw.h"

#include <string_view>

namespace engine {

class Canvas;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

struct Margins {
    float left = 0, right = 0, bottom = 0, top = 0;
};

enum class RectAxis { Horizontal, Vertical };

class UiElement : public Component {
public:
    // Fractions of the parent's rectangle; equal min and max pin a point, different ones stretch.
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    // The rectangle's own point (0..1 of its size) that sits at the anchored position.
    Vec2 pivot() const { return pivot_; }
    // Offset of the pivot from the anchor reference point (the point between the anchors
    // picked by the pivot), in the parent's units.
    Vec2 anchoredPosition() const;
    // Size beyond what the anchors give: the plain size when the anchors coincide.
    Vec2 sizeDelta() const { return sizeDelta_; }

    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    void setPivot(Vec2 v);
    void setAnchoredPosition(Vec2 v);
    void setSizeDelta(Vec2 v);
    // Keeps the anchors and sets the size along one axis.
    void setSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors at the parent's corners, no margins: fills the parent.
    void stretchToParent(Margins margins = {});

    // The rectangle in the object's local space (the pivot at the origin).
    Rect rect() const;
    Vec2 size() const;
    // Corners on the screen, counter-clockwise from the bottom-left.
    void worldCorners(Vec2 out[4]) const;
    bool containsScreenPoint(Vec2 screen) const;
    // A screen point in this rectangle's local space; false when the rectangle is degenerate.
    // The camera is accepted for canvases seen through one; screen canvases ignore it.
    bool screenPointToLocalPoint(Vec2 screen, const Ref<Component>& camera, Vec2& local) const;
    // A screen point on the rectangle's plane, in world space.
    bool screenPointToWorldPoint(Vec2 screen, const Ref<Component>& camera, Vec3& world) const;

    UiElement* parentElement() const;
    // Updates the object's local position from the anchored position (after the parent's
    // rectangle changed) or the anchored position from the local position (after the
    // transform was moved directly). Services call it; users never need to.
    void sync() const;
    // sync() for a layout pass that already knows the parent's rectangle (null: no parent
    // rectangle); returns this rectangle.
    Rect layoutUnder(const Rect* parentRect) const;

protected:
    // Root canvases place their own object; their rectangle is the screen's.
    virtual bool drivesOwnTransform() const { return false; }

private:
    Vec2 anchorReference() const;
    Vec2 referenceIn(const Rect& parentRect) const;
    void syncWith(Vec2 reference) const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchoredPosition_{};
    mutable Vec2 lastLocal_{};
    mutable const SceneObject* lastParent_ = nullptr;
    mutable bool synced_ = false;
    bool anchoredSet_ = false;
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of a screen: scales its reference resolution to the screen and owns the draw list
// of everything below it. A canvas below another one is a plain rectangle of it, unless it
// overrides the sorting: then it draws (and catches pointers) in its own turn by sortOrder.
class Canvas : public UiElement {
public:
    int sortOrder = 0;  // higher canvases draw over lower ones and catch pointers first
    bool overrideSorting = false;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};
    // 0 matches the width, 1 the height, between blends them (logarithmically).
    float matchWidthOrHeight = 0.5f;
    float constantScale = 1;  // for ConstantPixelSize
    // Screen pixels kept clear of notches and rounded corners; SafeArea children honour them.
    Margins safeMargins;
    // Carried in pointer events as the press camera; none for a canvas drawn onto the screen.
    Ref<Component> eventCamera;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    bool isRootCanvas() const;
    // Root canvases and nested ones that override the sorting have a draw list of their own.
    bool drawsSeparately() const { return overrideSorting || isRootCanvas(); }
    // Screen pixels per canvas unit.
    float scaleFactor() const { return scale_; }
    // Places the canvas for a screen of that size (the service does it every frame).
    void fitToScreen(int width, int height);
    Vec2 screenSize() const { return screen_; }

    ScreenDrawList& drawList() { return drawList_; }
    const ScreenDrawList& drawList() const { return drawList_; }

protected:
    bool drivesOwnTransform() const override { return isRootCanvas(); }

private:
    void registerWithService(bool add);
    ScreenDrawList drawList_;
    float scale_ = 1;
    Vec2 screen_{};
    bool registered_ = false;
    bool warned_ = false;
};

// Fades and locks a whole branch: alpha multiplies every widget below; a group that does not
// block pointers lets them through to what lies beneath.
class CanvasGroup : public Component, public Animatable {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    bool setAnimatedFloat(std::string_view property, float value) override;
};

// Fills its parent minus the canvas's safe margins (place it directly under the canvas).
class SafeArea : public Component {
public:
    void apply(const Canvas& canvas);
};

}  // namespace engine
