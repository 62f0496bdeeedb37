/*
 * Pins down the conventions of the maths and random helpers with small hand-checked inputs.
 * Vectors are compared per component within a tolerance, while rotations are mostly judged by the
 * directions or angles they produce. The random tests share one static generator, so each sequence
 * depends on the seed and on every draw made since.
 */
#include "engine/core/math.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, FrameConventions) {
    // Pitch 90 looks straight down whatever the yaw, which holds only if yaw turns about the
    // vertical axis after pitch is applied.
    expectNear(Quat::euler(90, 37, 0).forward(), Vec3::down());
    expectNear(Quat::euler(0, 90, 0).forward(), Vec3::right());
    expectNear(Quat::euler(0, 0, 90).right(), Vec3::up());
    // Positive pitch tips the nose down: y is -sin 30 = -0.5 and z is cos 30 = 0.866.
    expectNear(Quat::euler(30, 0, 0).forward(), Vec3{0, -0.5f, 0.8660254f});
}

TEST(Math, EulerAnglesRoundTripIn0To360) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 270, 5}, {45, 181, 359}, {300, 0, 120}, {89, 10, 0}};
    for (Vec3 e : cases) {
        Vec3 back = Quat::euler(e).eulerAngles();
        Quat again = Quat::euler(back);
        // Compares orientations, not the three numbers, because different Euler triples can
        // describe the same rotation.
        EXPECT_LT(Quat::angle(again, Quat::euler(e)), 0.05f) << e.x << "," << e.y << "," << e.z;
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
    expectNear(Quat::euler(-10, -20, 0).eulerAngles(), Vec3{350, 340, 0});
}

TEST(Math, LookRotationAndSlerp) {
    Quat q = Quat::lookRotation(Vec3{1, 0, 1});
    expectNear(q.forward(), Vec3{1, 0, 1}.normalized());
    expectNear(q.up(), Vec3::up());
    // Looking straight down is parallel to the up axis, so only the forward direction is checked.
    expectNear(Quat::lookRotation(Vec3::down()).forward(), Vec3::down());
    Quat half = Quat::slerp(Quat::identity(), Quat::euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(Vec3::angle(Vec3::forward(), Vec3::right()), 90.0f, 1e-4f);
    expectNear(rotateAround(Vec3{1, 0, 0}, Vec3{}, Vec3::up(), 90), Vec3{0, 0, -1});
}

TEST(Math, RoundingHalvesToEven) {
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; 2.51 is no tie and rounds up.
    const std::pair<float, float> cases[] = {{0.5f, 0},  {1.5f, 2},   {2.5f, 2},   {3.5f, 4},
                                             {-0.5f, 0}, {-1.5f, -2}, {12.5f, 12}, {2.51f, 3}};
    for (auto [in, out] : cases) EXPECT_EQ(mathf::roundHalfEven(in), out) << in;
}

TEST(Math, SmoothDampSettlesWithoutOvershoot) {
    float v = 0, x = 0;
    float maxSeen = 0;
    for (int i = 0; i < 300; ++i) {
        x = mathf::smoothDamp(x, 1.0f, v, 0.1f, 0.02f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 1.0f, 1e-4f);
    // No tolerance here: even a tiny step past the target fails.
    EXPECT_LE(maxSeen, 1.0f);
}

TEST(RandomNumbers, SeededAndBoundsRespected) {
    Random::seed(7);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::range(0, 5));
    Random::seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::range(0, 5), a[static_cast<size_t>(i)]);
    bool sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        int ex = Random::range(0, 5);
        EXPECT_TRUE(ex >= 0 && ex < 5);
        int in = Random::rangeInclusive(0, 4);
        EXPECT_TRUE(in >= 0 && in <= 4);
        // Proves the inclusive upper bound is really reachable, which the range check alone would
        // not show.
        sawTop |= in == 4;
        float f = Random::range(-2.0f, 3.0f);
        EXPECT_TRUE(f >= -2.0f && f <= 3.0f);
    }
    EXPECT_TRUE(sawTop);
    // An empty range gives back its lower bound.
    EXPECT_EQ(Random::range(3, 3), 3);
}

}  // namespace
