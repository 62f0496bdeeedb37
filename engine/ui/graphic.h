#pragma once
// Widgets that put something on the screen: pictures, text (text.h) and the invisible touch
// catcher. Each lives on an object with a UiElement and draws inside its rectangle.

#include "engine/core/animatable.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/screen_draw.h"
#include "engine/ui/ui_element.h"

#include <string_view>

namespace engine {

class Outline;

// Where a graphic's local rectangle lands on the screen, and what it is multiplied by.
struct UiDrawContext {
    ScreenDrawList* list = nullptr;
    Rect rect;         // the graphic's rectangle in its local units
    Vec2 origin;       // screen position of the local origin (the pivot)
    Vec2 axisX{1, 0};  // screen movement of one local unit along x
    Vec2 axisY{0, 1};
    float pixelScale = 1;  // screen pixels per local unit
    Color multiply = Color::white();

    Vec2 toScreen(Vec2 local) const { return origin + axisX * local.x + axisY * local.y; }
    // An axis-aligned local rectangle with its picture coordinates.
    void quad(const ImageRef& image, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color) const;
};

// Picture borders in picture pixels that stay unstretched (nine-slice).
struct SliceBorder {
    float left = 0, right = 0, bottom = 0, top = 0;
    bool any() const { return left > 0 || right > 0 || bottom > 0 || top > 0; }
};

// A picture for a widget: the image plus how it stretches.
struct Sprite {
    ImageRef image;
    SliceBorder border;
    Sprite() = default;
    Sprite(ImageRef i, SliceBorder b = {}) : image(std::move(i)), border(b) {}
    explicit operator bool() const { return static_cast<bool>(image); }
    bool operator==(const Sprite& o) const { return image == o.image; }
};

class Graphic : public Component, public Animatable {
public:
    Color color = Color::white();
    // Whether this graphic catches pointers (and hides what lies below it from them).
    bool raycastTarget = true;

    // Writes this graphic's triangles for its rectangle.
    virtual void populate(const UiDrawContext& ctx) = 0;
    // populate plus the object's effects (its Outline, when given and enabled).
    void draw(const UiDrawContext& ctx, const Outline* outline);

    // Set by the widget that drives this graphic (a button's press tint), multiplied over
    // `color` when drawn.
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; }

    UiElement* element() const;

    // "color", "alpha", "color.r" .. "color.a".
    bool setAnimatedFloat(std::string_view property, float value) override;
    bool setAnimatedColor(std::string_view property, Color value) override;

private:
    Color tint_ = Color::white();
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Horizontal: Left/Right. Vertical: Bottom/Top. Radial: where the sweep starts.
enum class FillOrigin {
    Left = 0,
    Bottom = 0,
    Right = 1,
    Top = 2,
    RadialBottom = 0,
    RadialRight = 1,
    RadialTop = 2,
    RadialLeft = 3
};

class UiImage : public Graphic {
public:
    Sprite sprite;  // none: a plain colour rectangle
    // Local units per picture pixel of the slice borders (1: a 12 px corner is 12 canvas units).
    float borderScale = 1;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; not-a-number keeps the previous amount.
    void setFillAmount(float amount);

    void populate(const UiDrawContext& ctx) override;
    // Graphic's properties plus "fillAmount".
    bool setAnimatedFloat(std::string_view property, float value) override;

private:
    float fillAmount_ = 1;
};

// Catches pointers without drawing anything (a touch area over the whole screen or a pad).
class TouchCatcher : public Graphic {
public:
    void populate(const UiDrawContext&) override {}
};

// Draws the graphic on the same object four more times, offset, in a flat colour behind it.
// Switch it with setEnabled.
class Outline : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{2, -2};  // local units
};

}  // namespace engine
