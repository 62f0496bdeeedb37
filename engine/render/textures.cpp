/*
 * Computes noise values and paints small pictures on the CPU. Fractal noise sums octaves of value
 * noise, and value noise blends hashes taken at the corners of a lattice cell, so equal arguments
 * give equal results. Icons come from testing sample points against a shape formula and storing
 * the covered share of a pixel as its alpha.
 */
#include "engine/render/textures.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine::textures {

namespace {

uint32_t hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic makes overflow wrap in a defined way, and negative coordinates convert
    // modulo 2^32, so the whole int range is usable.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace

// Keeps the low 24 bits, which a float holds exactly; dividing by 2^24 - 1 makes both 0 and 1
// reachable.
float hash01(int x, int y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) & 0xffffff) / 16777215.0f; }

// Tileable value noise: the lattice wraps every `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed) {
    // floor, not a plain cast, keeps cells continuous below zero: x = -0.25 gives cell -1 and
    // fraction 0.75.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // % keeps the sign of its left side, hence the second step: with period 4, -1 becomes 3. The
    // period must be positive.
    auto w = [period](int v) { return ((v % period) + period) % period; };
    float a = hash01(w(x0), w(y0), seed), b = hash01(w(x0 + 1), w(y0), seed);
    float c = hash01(w(x0), w(y0 + 1), seed), d = hash01(w(x0 + 1), w(y0 + 1), seed);
    // Smoothstep weights have zero slope at both ends, so no crease shows at cell borders; 0.25
    // becomes 0.15625.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return mathf::lerpUnclamped(mathf::lerpUnclamped(a, b, sx), mathf::lerpUnclamped(c, d, sx), sy);
}

// Fractal noise over the unit square (u, v in 0..1), tileable.
float fbm(float u, float v, int baseCells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        // The cell count doubles as the period, so every octave wraps at u or v = 1. Offsetting
        // the seed gives each octave its own lattice.
        sum += amp * valueNoise(u * static_cast<float>(cells), v * static_cast<float>(cells), cells, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the result in 0..1. At least
    // one octave is required, or this is 0 / 0.
    return sum / norm;
}

std::shared_ptr<Image> tiling(const char* name, int size) {
    size = std::clamp(size, 4, 2048);
    auto img = std::make_shared<Image>(name, size, size);
    img->repeat = true;
    return img;
}

ImageRef icon(Icon shape, int size, Color color) {
    size = std::clamp(size, 4, 1024);
    auto img = std::make_shared<Image>("icon", size, size, Color::clear());
    float s = static_cast<float>(size);
    // Supersampled coverage so edges are smooth.
    auto inside = [shape](float x, float y) -> float {  // x, y in -1..1
        float r = std::sqrt(x * x + y * y);
        switch (shape) {
            case Icon::Dot: return r <= 0.9f ? 1.0f : 0.0f;
            case Icon::SoftDot: {
                float t = mathf::clamp01(1.0f - r);
                return t * t;
            }
            case Icon::Ring: return r <= 0.9f && r >= 0.62f ? 1.0f : 0.0f;
            case Icon::Square: return std::fabs(x) <= 0.8f && std::fabs(y) <= 0.8f ? 1.0f : 0.0f;
            // The half-width shrinks from 0.88 at the base to 0 at y = 0.85.
            case Icon::Triangle: return y >= -0.75f && std::fabs(x) <= (0.85f - y) * 0.55f ? 1.0f : 0.0f;
            case Icon::Diamond: return std::fabs(x) + std::fabs(y) <= 0.9f ? 1.0f : 0.0f;
            case Icon::Cross:
                return (std::fabs(x - y) <= 0.25f || std::fabs(x + y) <= 0.25f) && std::fabs(x) <= 0.8f &&
                               std::fabs(y) <= 0.8f
                           ? 1.0f
                           : 0.0f;
            case Icon::Plus:
                return (std::fabs(x) <= 0.2f || std::fabs(y) <= 0.2f) && std::fabs(x) <= 0.85f && std::fabs(y) <= 0.85f
                           ? 1.0f
                           : 0.0f;
            case Icon::Arrow: {
                bool shaft = x >= -0.85f && x <= 0.1f && std::fabs(y) <= 0.22f;
                // The head starts at x = 0 while the shaft runs to 0.1, so the overlap leaves no
                // gap between them.
                bool head = x >= 0.0f && x <= 0.9f && std::fabs(y) <= (0.9f - x) * 0.75f;
                return shaft || head ? 1.0f : 0.0f;
            }
            case Icon::Star: {
                float a = std::atan2(y, x);
                // k reaches 1 every 72 degrees starting straight up; cubing it narrows the points,
                // and the edge runs from 0.42 to 0.9.
                float k = 0.5f + 0.5f * std::cos(5.0f * (a - kPi / 2.0f));
                float edge = 0.42f + 0.48f * k * k * k;
                return r <= edge ? 1.0f : 0.0f;
            }
        }
        return 0.0f;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float cover = 0;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    // Samples sit at a quarter and three quarters of the pixel: for size 4, column
                    // 0 gives -0.875 and -0.625.
                    float px = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(sx)) / s * 2 - 1;
                    float py = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(sy)) / s * 2 - 1;
                    cover += inside(px, py);
                }
            }
            cover *= 0.25f;
            // Only alpha carries the coverage; pixels no sample hits keep the transparent fill.
            if (cover > 0) img->setPixel(x, y, color.withAlpha(color.a * cover));
        }
    }
    return img;
}

ImageRef white() {
    static const ImageRef img = [] {
        auto i = std::make_shared<Image>("white", 1, 1);
        return ImageRef(i);
    }();
    return img;
}

}  // namespace engine::textures
