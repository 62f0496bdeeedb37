/*
 * Draws all values from one shared Mersenne Twister, so reseeding it restarts every sequence and
 * an extra draw anywhere shifts all later results.
 */
#include "engine/core/random.h"

#include <random>

namespace engine {

namespace {
std::mt19937& generator() {
    // Built on first use with a fixed seed, so a run that never calls seed() repeats too.
    static std::mt19937 g(0x6b657374u);
    return g;
}
}  // namespace

void Random::seed(uint32_t s) { generator().seed(s); }

int Random::range(int minInclusive, int maxExclusive) {
    // An empty range returns without drawing, leaving the sequence where it was.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(generator());
}

int Random::rangeInclusive(int minInclusive, int maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(generator());
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    return minInclusive + (maxInclusive - minInclusive) * value();
}

float Random::value() {
    // 24 random bits map exactly onto floats in [0, 1], both ends reachable.
    uint32_t bits = generator()() >> 8;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
}

Vec2 Random::insideUnitCircle() {
    // Points in the square outside the circle are redrawn, which keeps the spread even.
    for (;;) {
        Vec2 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (v.lengthSquared() <= 1.0f) return v;
    }
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (v.lengthSquared() <= 1.0f) return v;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 v = insideUnitSphere();
        // Vectors no longer than 0.01 are redrawn, since normalizing them would magnify rounding
        // error.
        if (v.lengthSquared() > 1e-4f) return v.normalized();
    }
}

}  // namespace engine
