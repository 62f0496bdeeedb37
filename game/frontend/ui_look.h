#pragma once
// The front end's shared look: colours, the click sound hook-up, pictures made in code for
// check boxes and coins, and a text block that grows to the lines it wraps into.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/screen_draw.h"
#include "engine/ui/selectable.h"

#include <string>

namespace Campaign {
class ButtonClickSound;
}

namespace game::frontend {

namespace palette {
inline constexpr engine::Color kNight = engine::Color{0.06f, 0.07f, 0.10f, 1};
inline constexpr engine::Color kCard = engine::Color{0.11f, 0.13f, 0.18f, 0.97f};
inline constexpr engine::Color kAmber = engine::Color{0.93f, 0.55f, 0.16f, 1};
inline constexpr engine::Color kGold = engine::Color{0.98f, 0.80f, 0.26f, 1};
inline constexpr engine::Color kGreen = engine::Color{0.27f, 0.72f, 0.45f, 1};
inline constexpr engine::Color kRow = engine::Color{0.20f, 0.26f, 0.36f, 1};
}  // namespace palette

// A ButtonClickSound with its own 2D source holding the interface click, on `holder`.
Campaign::ButtonClickSound& AddClickSound(engine::SceneObject& holder);
// The button clicks through `sound` (when there is one) before its other listeners run.
void BindClick(engine::Button& button, Campaign::ButtonClickSound* sound);

// 64 px pictures: an empty rounded box and a ticked one; a gold coin.
engine::ImageRef EmptyBoxImage();
engine::ImageRef TickedBoxImage();
engine::ImageRef CoinImage();
// A soft vertical gradient (backdrops), top colour to bottom colour.
engine::ImageRef GradientImage(engine::Color top, engine::Color bottom);
// The same from left to right.
engine::ImageRef SideGradientImage(engine::Color left, engine::Color right);

// Grows its element to the height its Text wraps into (with `padding` above and below).
class FitTextHeight : public engine::Component {
public:
    float padding = 0;
    float minHeight = 0;

    void awake() override { apply(); }
    void lateUpdate() override { apply(); }
    void apply();

private:
    std::string measured_;
    float lineHeight_ = 0;
    float width_ = 0;
};

}  // namespace game::frontend
