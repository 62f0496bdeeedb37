/*
 * Draws the interface's default pictures from formulas instead of loading them. Each shape is a
 * yes-or-no test on a point; coverage() samples that test into the alpha of a white image, so
 * widgets can colour the result freely. skin() builds the whole set on its first call and returns
 * the same object from then on.
 */
#include "engine/ui/skin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace engine::ui {

namespace {

// A white picture whose alpha is the shape's coverage, sampled 4 x 4 per pixel.
ImageRef coverage(std::string name, int w, int h, const std::function<bool(float, float)>& inside) {
    auto img = std::make_shared<Image>(std::move(name), w, h, Color{1, 1, 1, 0});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 within the pixel. A pixel half
                    // inside has 8 hits of 16 and gets alpha 127.
                    if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) ++hits;
                }
            }
            img->rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(hits * 255 / 16);
        }
    }
    return img;
}

// Clamping t to the segment gives strokes round ends. The two end points must differ, or the
// division is by zero.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float ex = px - (ax + dx * t), ey = py - (ay + dy * t);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Sprite makeRoundedRect(int radius) {
    radius = std::max(1, radius);
    // Radius 18 gives a 40 pixel picture with borders of 19, leaving 2 pixels in the middle to
    // stretch. The extra border pixel keeps the curve out of that part.
    int size = radius * 2 + 4;
    float r = static_cast<float>(radius);
    float half = size * 0.5f;
    auto img = coverage("rounded " + std::to_string(radius), size, size, [=](float x, float y) {
        // Measures the distance to a small inner square; whatever lies within r of it is inside,
        // which rounds the corners.
        float qx = std::max(std::fabs(x - half) - (half - r), 0.0f);
        float qy = std::max(std::fabs(y - half) - (half - r), 0.0f);
        return qx * qx + qy * qy <= r * r;
    });
    float b = static_cast<float>(radius + 1);
    return Sprite(img, {b, b, b, b});
}

Sprite makeDisc(int diameter, float ringWidth) {
    float r = diameter * 0.5f;
    auto img = coverage(ringWidth > 0 ? "ring" : "disc", diameter, diameter, [=](float x, float y) {
        float d = std::sqrt((x - r) * (x - r) + (y - r) * (y - r));
        // The half pixel keeps the soft rim inside the picture. For makeDisc(160, 10) the ring
        // lies between 69.5 and 79.5 from the centre.
        return d <= r - 0.5f && (ringWidth <= 0 || d >= r - 0.5f - ringWidth);
    });
    return Sprite(img);
}

const Skin& skin() {
    static const Skin s = [] {
        Skin k;
        k.roundedLarge = makeRoundedRect(18);
        k.roundedSmall = makeRoundedRect(10);
        k.disc = makeDisc(96);
        k.ring = makeDisc(160, 10);
        k.checkmark = Sprite(coverage("checkmark", 64, 64, [](float x, float y) {
            return segmentDistance(x, y, 12, 33, 26, 18) <= 5.5f || segmentDistance(x, y, 26, 18, 52, 48) <= 5.5f;
        }));
        k.caret = Sprite(coverage("caret", 32, 32, [](float x, float y) {
            // Pointing down: wide at the top, a point at the bottom.
            float t = (y - 8) / 16.0f;
            // The half width grows with y, from 0 at y = 8 through 6 at y = 16 to 12 at y = 24.
            return t >= 0 && t <= 1 && std::fabs(x - 16) <= 12 * t;
        }));
        return k;
    }();
    return s;
}

}  // namespace engine::ui
