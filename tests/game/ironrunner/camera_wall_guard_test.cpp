// The outside camera and the walls behind the car: it comes in front of a blocking wall at
// once, ignores things on other layers, and eases back out when the wall is gone.

#include "engine/core/headless.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/common/services.h"
#include "game/ironrunner/camera_wall_guard.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec3;

class CameraWallGuardTest : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    engine::SceneObject* rig = nullptr;
    engine::SceneObject* eye = nullptr;
    Ironrunner::CameraWallGuard* guard = nullptr;
    int wallLayer = -1;

    void SetUp() override {
        game::installServices(world, {});
        wallLayer = world.layers().define("Walls");
        rig = &world.createObject("Rig");  // at the origin, looking along +z
        eye = &world.createObject("Eye", rig);
        eye->setLocalPosition({0, 3.4f, -8.5f});
        guard = &eye->addComponent<Ironrunner::CameraWallGuard>();
        guard->blockers = engine::Layers::bit(wallLayer);
    }

    engine::SceneObject& wall(float z, int layer) {
        engine::SceneObject& w = world.createObject("Wall");
        w.setPosition({0, 2, z});
        w.setLayer(layer);
        w.addComponent<engine::BoxCollider>(Vec3{30, 8, 0.5f});
        return w;
    }
};

TEST_F(CameraWallGuardTest, ComesInFrontOfABlockingWallAndBackOutWhenItGoes) {
    engine::SceneObject& w = wall(-4, wallLayer);
    runner.advance(0.1f);
    const float z = eye->position().z;
    EXPECT_GT(z, -4.0f + 0.25f) << "on the car's side of the wall, with a margin";
    EXPECT_LT(z, 0.0f) << "still behind the car";

    world.destroy(w);
    runner.advance(0.2f);
    EXPECT_LT(eye->position().z, z) << "easing back out";
    EXPECT_GT(eye->position().z, -8.49f) << "not in one jump";
    runner.advance(3.0f);
    EXPECT_NEAR(eye->localPosition().z, -8.5f, 0.05f);
    EXPECT_NEAR(eye->localPosition().y, 3.4f, 0.05f);
}

TEST_F(CameraWallGuardTest, OtherLayersAndWallsBeyondTheCameraLeaveItAlone) {
    wall(-4, 0);           // something on a layer that does not block
    wall(-12, wallLayer);  // a blocking wall, but behind the camera's place
    runner.advance(0.5f);
    EXPECT_NEAR(eye->localPosition().z, -8.5f, 1e-3f);
    EXPECT_NEAR(eye->localPosition().y, 3.4f, 1e-3f);
}

}  // namespace
