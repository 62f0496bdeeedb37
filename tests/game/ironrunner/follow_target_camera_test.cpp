/*
 * Checks how a camera rig closes in on its target's position and heading during physics steps. The
 * fixture wires rig and target once, and each test places them, advances the world by a chosen
 * step and compares the rig with the expected pose.
 */
#include "engine/core/world.h"
#include "game/ironrunner/follow_target_camera.h"

#include <gtest/gtest.h>

namespace ScreenTest {

using namespace engine;
using namespace Ironrunner;

class FollowTargetCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = &world.createObject("Rig");
        target = &world.createObject("Car");
        follow = &rig->addComponent<FollowTargetCamera>();
        follow->Target = target;
        world.flushCreated();
    }
    // One physics step of `dt` seconds.
    void step(float dt) {
        // Making the fixed step as long as the frame gives one physics step per call. The maximum
        // is raised to 1 so that a 0.5 s frame is not cut short.
        world.time().fixedDeltaTime = dt;
        world.time().maximumDeltaTime = 1;
        world.step(dt);
    }

    World world;
    SceneObject* rig = nullptr;
    SceneObject* target = nullptr;
    FollowTargetCamera* follow = nullptr;
};

TEST_F(FollowTargetCameraTest, CoversAShareOfTheWayEachStep) {
    struct Case {
        float dt;
        float share;
    };
    // With the default rates of 5 per second: 10 % at 0.02 s, the whole way from 0.2 s.
    const Case cases[] = {{0.02f, 0.1f}, {0.05f, 0.25f}, {0.2f, 1}, {0.5f, 1}};
    for (const Case& c : cases) {
        // Both poses are reset because the rig keeps what the previous case left. The share is 5 ×
        // dt, capped at 1: 0.05 s covers 0.25, so 2.5 of the 10 units and 22.5 of the 90 degrees.
        rig->setPositionAndRotation({0, 0, 0}, Quat::identity());
        target->setPositionAndRotation({10, 0, 0}, Quat::euler(0, 90, 0));
        step(c.dt);
        EXPECT_NEAR(rig->position().x, 10 * c.share, 1e-3f) << c.dt;
        EXPECT_NEAR(Quat::angle(rig->rotation(), Quat::identity()), 90 * c.share, 0.05f) << c.dt;
    }
}

TEST_F(FollowTargetCameraTest, TurnsWithTheHeadingOnly) {
    struct Case {
        Vec3 carEuler;
        Vec3 lookAlong;
    };
    const Case cases[] = {
        {{30, 45, 20}, Quat::euler(0, 45, 0).forward()},  // pitched and rolled: heading only
        {{-90, 70, 0}, {0, 0, 1}},                        // on its tail: world forward
        {{90, 200, 0}, {0, 0, 1}},                        // on its nose
        {{0, -120, 0}, Quat::euler(0, -120, 0).forward()},
    };
    for (const Case& c : cases) {
        target->setPositionAndRotation({3, 2, 1}, Quat::euler(c.carEuler));
        // 5 × 0.25 exceeds 1, so a single step completes the move and the final pose can be
        // compared.
        step(0.25f);
        EXPECT_NEAR(Vec3::angle(rig->forward(), c.lookAlong), 0, 0.05f) << c.carEuler.x << "," << c.carEuler.y;
        EXPECT_NEAR(Vec3::angle(rig->up(), Vec3::up()), 0, 0.05f);
        EXPECT_NEAR(Vec3::distance(rig->position(), {3, 2, 1}), 0, 1e-4f);
    }
}

TEST_F(FollowTargetCameraTest, StaysWhereItWasWhenTheCarIsGone) {
    target->setPosition({10, 0, 0});
    world.destroy(*target);
    step(0.02f);  // the car goes at the end of this frame
    const Vec3 at = rig->position();
    step(0.02f);
    step(0.02f);
    // Compared exactly: without a target the rig must not drift at all.
    EXPECT_EQ(rig->position(), at);
}

}  // namespace ScreenTest
