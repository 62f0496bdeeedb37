#pragma once
// One seedable generator for all gameplay randomness, so a seeded run repeats exactly.

#include "engine/core/math.h"

#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(uint32_t seed);
    // Whole number in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Whole number in [minInclusive, maxInclusive].
    static int rangeInclusive(int minInclusive, int maxInclusive);
    // Real number in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    // Real number in [0, 1].
    static float value();
    static Vec2 insideUnitCircle();
    static Vec3 insideUnitSphere();
    static Vec3 onUnitSphere();
};

}  // namespace engine
