/*
 * Draws small interface pictures pixel by pixel and supplies helpers for menu objects: a click
 * sound, and a text box that grows with its text. The box and coin images share one scheme, in
 * which a signed distance to a shape, negative inside, goes through coverage() to become a smooth
 * edge. Those are built on first use and shared afterwards, while the gradients are made anew on
 * each call. AddClickSound comes before BindClick, which takes the component it returns.
 */
#include "game/frontend/ui_look.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "game/common/game_assets.h"
#include "game/frontend/button_click_sound.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace game::frontend {

Campaign::ButtonClickSound& AddClickSound(engine::SceneObject& holder) {
    auto& source = holder.addComponent<engine::AudioSource>(GameAssets::of(holder.world()).clip(game::clips::kUiClick));
    source.setSpatialBlend(0);
    source.setVolume(0.8f);
    auto& sound = holder.addComponent<Campaign::ButtonClickSound>();
    sound.audio = engine::Ref<engine::AudioSource>(&source);
    return sound;
}

void BindClick(engine::Button& button, Campaign::ButtonClickSound* sound) {
    // A null sound leaves the button silent. Otherwise the listener is registered against the
    // sound component, which is also what the callback points to.
    if (!sound) return;
    button.onClick.addListener(*sound, [sound] { sound->Click(); });
}

namespace {

// Signed distance to a rounded square of half size `h` and corner radius `r`, centred at c.
float roundedBoxDistance(float x, float y, float c, float h, float r) {
    // With c = 32, h = 28 and r = 9, the centre gives -28 and the middle of an edge, at x = 60,
    // gives 0.
    float qx = std::fabs(x - c) - (h - r), qy = std::fabs(y - c) - (h - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    // Clamping t measures points beyond an end to that end, which rounds the stroke's tips. The
    // two ends must differ, since their squared distance is the divisor.
    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    float dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}

float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

std::shared_ptr<engine::Image> blank(const char* name, int size) {
    return std::make_shared<engine::Image>(name, size, size, engine::Color::clear());
}

}  // namespace

engine::ImageRef EmptyBoxImage() {
    static const engine::ImageRef image = [] {
        auto img = blank("box_empty", 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float d = roundedBoxDistance(x + 0.5f, y + 0.5f, 32, 28, 9);
                // A band from the outline to 5 pixels inside it: d = -2.5 gives -2.5 before
                // coverage, while d = 0 and d = -5 both give 0. The larger of band and faint fill
                // is kept below, so they do not add up where they meet.
                float ring = coverage(std::fabs(d + 2.5f) - 2.5f);
                float inside = coverage(d) * 0.22f;
                float a = std::max(ring, inside);
                img->setPixel(x, y, engine::Color{1, 1, 1, a});
            }
        }
        return engine::ImageRef(img);
    }();
    return image;
}

engine::ImageRef TickedBoxImage() {
    static const engine::ImageRef image = [] {
        auto img = blank("box_ticked", 64);
        engine::Color fill = palette::kGreen;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float box = coverage(roundedBoxDistance(px, py, 32, 28, 9));
                float tick = std::min(segmentDistance(px, py, 17, 33, 28, 21), segmentDistance(px, py, 28, 21, 48, 44));
                // Taking 4 off the distance to the nearer stroke makes the tick 8 pixels thick.
                float t = coverage(tick - 4.0f);
                engine::Color c = engine::Color::lerp(fill, engine::Color::white(), t);
                img->setPixel(x, y, c.withAlpha(box));
            }
        }
        return engine::ImageRef(img);
    }();
    return image;
}

engine::ImageRef CoinImage() {
    static const engine::ImageRef image = [] {
        auto img = blank("coin", 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = coverage(r - 29);
                float rim = coverage(std::fabs(r - 23) - 2);
                // Brightest towards the upper left: 20 left and 20 up reaches 1.1, clamped to 1,
                // and the opposite point falls to 0.
                float shine = std::clamp((dx * -0.5f + dy * 0.7f) / 40.0f + 0.5f, 0.0f, 1.0f);
                engine::Color base = engine::Color::lerp(engine::Color{0.78f, 0.52f, 0.10f, 1}, palette::kGold, shine);
                engine::Color c = engine::Color::lerp(base, engine::Color{0.62f, 0.38f, 0.06f, 1}, rim * 0.8f);
                img->setPixel(x, y, c.withAlpha(a));
            }
        }
        return engine::ImageRef(img);
    }();
    return image;
}

engine::ImageRef GradientImage(engine::Color top, engine::Color bottom) {
    auto img = std::make_shared<engine::Image>("gradient", 4, 128);
    for (int y = 0; y < img->height; ++y) {
        float t = float(y) / float(img->height - 1);  // rows run bottom-up
        for (int x = 0; x < img->width; ++x) img->setPixel(x, y, engine::Color::lerp(bottom, top, t));
    }
    return img;
}

engine::ImageRef SideGradientImage(engine::Color left, engine::Color right) {
    auto img = std::make_shared<engine::Image>("side_gradient", 128, 4);
    for (int x = 0; x < img->width; ++x) {
        float t = float(x) / float(img->width - 1);
        // Squaring keeps the left colour longer: halfway across, the mix is only about a quarter.
        for (int y = 0; y < img->height; ++y) img->setPixel(x, y, engine::Color::lerp(left, right, t * t));
    }
    return img;
}

void FitTextHeight::apply() {
    auto* element = object().getComponent<engine::UiElement>();
    auto* text = object().getComponent<engine::Text>();
    if (!element || !text) return;
    float width = element->size().x;
    // No usable width yet; measured_ stays as it was, so a later call tries again.
    if (width <= 1) return;
    if (text->text != measured_ || width != width_) {
        // Wrapping is worked out from the unwrapped width, with room for breaks at spaces.
        measured_ = text->text;
        width_ = width;
        engine::Vec2 natural = text->preferredSize();
        lineHeight_ = natural.y;
        // A first guess: natural width 500 in a box 200 wide gives 550 / 200 = 2.75, so 3 lines. A
        // later call with the same text and width corrects it from the real line count.
        float lines = text->text.empty() ? 1.0f : std::ceil(natural.x * 1.1f / width);
        float height = std::max(minHeight, lines * lineHeight_ + 2 * padding);
        element->setSizeDelta({element->sizeDelta().x, height});
        return;
    }
    if (text->lineCount() > 0) {
        float height = std::max(minHeight, float(text->lineCount()) * lineHeight_ + 2 * padding);
        if (std::fabs(element->sizeDelta().y - height) > 0.5f) element->setSizeDelta({element->sizeDelta().x, height});
    }
}

}  // namespace game::frontend
