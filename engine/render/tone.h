#pragma once
// The colour path of the 3D scene: colours are picked as they look on screen (sRGB), lit in
// linear light, brought back into the screen's range by a soft shoulder and encoded to sRGB
// again. The shaders run the same formulas; these are for colours set from the CPU and tests.
//
// The curve leaves everything up to kToneKnee untouched and rolls off above it towards white,
// so surfaces lit the way the scenes were first tuned keep their colour and only light past
// what the screen can show (sunlit white, lamps, glows) is compressed instead of clipped.

#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine::tone {

inline constexpr float kToneKnee = 0.65f;

inline float srgbToLinear(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline float linearToSrgb(float c) {
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Linear light (any brightness) to linear screen range [0, 1). Above the knee the slope
// starts at 1 and falls off like exp(-s) (here its cheap rational fit, as in the shaders).
inline float toneMap(float x, float exposure = 1) {
    x = std::max(x * exposure, 0.0f);
    if (x <= kToneKnee) return x;
    const float s = (x - kToneKnee) / (1.0f - kToneKnee);
    return kToneKnee + (1.0f - kToneKnee) * (1.0f - 1.0f / (1.0f + s + 0.5f * s * s));
}

inline Color srgbToLinear(Color c) { return {srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b), c.a}; }
inline Color linearToSrgb(Color c) { return {linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b), c.a}; }

// Linear light to what lands on screen.
inline Color display(Color linear, float exposure = 1) {
    return {linearToSrgb(toneMap(linear.r, exposure)), linearToSrgb(toneMap(linear.g, exposure)),
            linearToSrgb(toneMap(linear.b, exposure)), linear.a};
}

// A colour picked as seen on screen, the way the scene shows it (backgrounds, fog).
inline Color displayOfPicked(Color srgb, float exposure = 1) { return display(srgbToLinear(srgb), exposure); }

}  // namespace engine::tone
