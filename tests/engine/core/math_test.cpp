#include "engine/core/math.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Math, PositivePitchLooksDown) {
    Vec3 f = Quat::euler(90, 37, 0).forward();
    EXPECT_NEAR(f.y, -1.0f, 1e-5f);
}
