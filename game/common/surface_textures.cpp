/*
 * Computes each texture pixel by pixel from two sources: fbm for smooth variation and hash01 for
 * per-pixel or per-block differences. Pixel coordinates become u and v, which run from 0 up to but
 * not including 1, so the last column leads into the first instead of repeating it. Most surfaces
 * start from a blank image from make and blend or scale colours by the noise; road instead starts
 * from a finished asphalt image. Everything random derives from the seed, with small offsets where
 * one surface needs a second, separate pattern.
 */
#include "game/common/surface_textures.h"

#include "engine/core/math.h"
#include "engine/render/textures.h"

#include <cmath>
#include <memory>

namespace game::surfaces {

using engine::Color;
using engine::Image;
using engine::ImageRef;
using engine::textures::fbm;
using engine::textures::hash01;
using engine::kPi;

namespace {

std::shared_ptr<Image> make(const char* name, int size) { return engine::textures::tiling(name, size); }

// Scales brightness only: alpha is kept, and the result is not clamped, so callers choose factors
// that suit their colours.
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

}  // namespace

ImageRef asphalt(int size, uint32_t seed) {
    auto img = make("asphalt", size);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            float n = fbm(u, v, 8, 4, seed);
            float grit = hash01(x, y, seed + 17u);
            // The noise sets the base grey, and the extremes of grit add light or dark specks;
            // both cannot hit one pixel. With n = 0.5 and grit = 0.95, k = 0.22 + 0.05 + 0.10 =
            // 0.37.
            float k = 0.22f + 0.10f * n + (grit > 0.93f ? 0.10f : 0.0f) - (grit < 0.04f ? 0.06f : 0.0f);
            img->setPixel(x, y, Color(k, k, k * 1.04f, 1));
        }
    }
    return img;
}

ImageRef grass(int size, uint32_t seed) {
    auto img = make("grass", size);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            float n = fbm(u, v, 4, 5, seed);
            float blade = hash01(x, y, seed + 3u);
            Color c = Color::lerp(Color(0.18f, 0.36f, 0.10f), Color(0.36f, 0.55f, 0.18f), n);
            img->setPixel(x, y, shade(c, 0.85f + 0.3f * blade));
        }
    }
    return img;
}

ImageRef brick(int size, uint32_t seed) {
    auto img = make("brick", size);
    // An even row count keeps the half-brick stagger intact where the tile repeats: shifted row 7
    // meets unshifted row 0.
    const int rows = 8, cols = 4;
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            int row = static_cast<int>(v * rows);
            float bu = u * cols + (row % 2 ? 0.5f : 0.0f);
            // In shifted rows bu reaches past 4, so the column wraps. In row 1, u = 0.95 gives bu
            // = 4.3 and column 0, the same as u = 0.05, so the brick cut by the tile's edge keeps
            // one tone.
            int col = static_cast<int>(std::floor(bu)) % cols;
            float fu = bu - std::floor(bu), fv = v * rows - static_cast<float>(row);
            // Both joints are equally thick on a square image: 0.04 of a quarter and 0.08 of an
            // eighth each make 0.01 of the side.
            bool mortar = fu < 0.04f || fv < 0.08f;
            float n = fbm(u, v, 16, 3, seed);
            if (mortar) {
                img->setPixel(x, y, shade(Color(0.72f, 0.70f, 0.66f), 0.85f + 0.2f * n));
            } else {
                // Hashing the brick's column and row rather than the pixel gives the whole brick
                // one tone.
                float tone = hash01(col, row, seed);
                Color c = Color::lerp(Color(0.55f, 0.20f, 0.14f), Color(0.70f, 0.32f, 0.22f), tone);
                img->setPixel(x, y, shade(c, 0.8f + 0.35f * n));
            }
        }
    }
    return img;
}

ImageRef wood(int size, uint32_t seed) {
    auto img = make("wood", size);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            float warp = fbm(u, v, 4, 3, seed) * 2.0f;
            // Twelve whole cycles fit across u, so the grain meets itself at the tile's edge; a
            // fractional count would leave a visible step.
            float rings = 0.5f + 0.5f * std::sin((u * 12.0f + warp) * 2.0f * kPi);
            float plank = static_cast<float>(static_cast<int>(v * 4));
            float tone = hash01(static_cast<int>(plank), 0, seed);
            Color c = Color::lerp(Color(0.45f, 0.28f, 0.14f), Color(0.66f, 0.45f, 0.25f), rings * 0.6f + tone * 0.4f);
            // At size 256 a plank is 64 rows high, so the seam darkens its first two: 1/64 is
            // below 0.02, 2/64 is not.
            bool seam = std::fmod(v * 4, 1.0f) < 0.02f;
            img->setPixel(x, y, seam ? shade(c, 0.5f) : c);
        }
    }
    return img;
}

ImageRef concrete(int size, uint32_t seed) {
    auto img = make("concrete", size);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            float n = fbm(u, v, 6, 5, seed);
            // A pit multiplies the grey instead of subtracting from it: at n = 0.5, 0.65 drops to
            // 0.52.
            float pit = hash01(x, y, seed + 9u) < 0.02f ? 0.8f : 1.0f;
            float k = (0.55f + 0.2f * n) * pit;
            img->setPixel(x, y, Color(k, k * 0.99f, k * 0.96f, 1));
        }
    }
    return img;
}

ImageRef road(int size, uint32_t seed) {
    auto base = asphalt(size, seed);
    // The markings go on a copy, so the image asphalt returned stays unmarked.
    auto img = std::make_shared<Image>(*base);
    img->name = "road";
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            // Dashes cover v from 0 to 0.3 and from 0.5 to 0.8. The period of 0.5 divides the tile
            // evenly, so the spacing holds across repeats.
            bool centre = std::fabs(u - 0.5f) < 0.012f && std::fmod(v, 0.5f) < 0.3f;
            bool edge = std::fabs(u - 0.06f) < 0.01f || std::fabs(u - 0.94f) < 0.01f;
            if (centre) img->setPixel(x, y, Color(0.9f, 0.8f, 0.2f));
            if (edge) img->setPixel(x, y, Color(0.85f, 0.85f, 0.85f));
        }
    }
    return img;
}

ImageRef water(int size, uint32_t seed) {
    auto img = make("water", size);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(img->width), v = static_cast<float>(y) / static_cast<float>(img->height);
            float n = fbm(u, v, 4, 4, seed);
            // Both end colours carry alpha 0.85, so the noise varies the tint and not the
            // transparency.
            img->setPixel(x, y, Color::lerp(Color(0.10f, 0.28f, 0.42f, 0.85f), Color(0.35f, 0.6f, 0.75f, 0.85f), n));
        }
    }
    return img;
}

}  // namespace game::surfaces
