#include "engine/render/effects.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec3;

TEST(ParticleQuad, RoundBillboardsFaceTheCamera) {
    const Vec3 right{1, 0, 0}, up{0, 1, 0}, view{0, 0, 1};
    auto q = engine::ParticleQuadAxes({0, -10, 0}, 0.4f, 0, 0, right, up, view);
    EXPECT_NEAR(q.right.x, 0.2f, 1e-5f);
    EXPECT_NEAR(q.up.y, 0.2f, 1e-5f);
    // A quarter turn swaps the axes.
    q = engine::ParticleQuadAxes({}, 0.4f, 90, 0, right, up, view);
    EXPECT_NEAR(q.right.y, 0.2f, 1e-5f);
    EXPECT_NEAR(q.up.x, -0.2f, 1e-5f);
}

TEST(ParticleQuad, StreaksRunAlongTheMotion) {
    const Vec3 right{1, 0, 0}, up{0, 1, 0}, view{0, 0, 1};
    // Falling at 10 m/s with 0.02 s of travel: 0.2 m longer than its size, as wide as its size.
    auto q = engine::ParticleQuadAxes({0, -10, 0}, 0.04f, 0, 0.02f, right, up, view);
    EXPECT_NEAR(q.up.length(), 0.02f + 0.1f, 1e-5f);
    EXPECT_NEAR(std::abs(q.up.y), q.up.length(), 1e-5f);
    EXPECT_NEAR(q.right.length(), 0.02f, 1e-5f);
    EXPECT_NEAR(Vec3::dot(q.right, view), 0, 1e-5f) << "the width faces the viewer";
    // Seen end-on (looking straight down on the rain) it keeps a width.
    q = engine::ParticleQuadAxes({0, -10, 0}, 0.04f, 0, 0.02f, right, up, {0, -1, 0});
    EXPECT_NEAR(q.right.length(), 0.02f, 1e-5f);
    // Standing still it is a plain billboard.
    q = engine::ParticleQuadAxes({}, 0.04f, 0, 0.02f, right, up, view);
    EXPECT_NEAR(q.up.length(), 0.02f, 1e-5f);
}

}  // namespace
