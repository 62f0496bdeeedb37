/*
 * Checks where the target arrow is drawn on a 1920x1080 view, and how the minimap camera follows
 * the player and fits its frame. The arrow tests place a marker by viewport coordinates, run one
 * frame and read back what the pointer last drew: pivot, rectangle and angle. Pixel y grows
 * downwards while viewport y grows upwards, so the expected values flip it. The map tests move the
 * player or change the frame, run frames and read the camera's position, size and view rectangle.
 */
#include "engine/render/camera.h"
#include "engine/render/textures.h"
#include "game/kestrelway/town/minimap.h"
#include "game/kestrelway/town/target_pointer.h"
#include "town_fixture.h"

namespace towntest {
namespace {

class Pointer : public TownWorld {
protected:
    void SetUp() override {
        TownWorld::SetUp();
        SceneObject& eye = world->createObject("Main Camera");
        eye.setTag("MainCamera");
        camera = &eye.addComponent<engine::Camera>();
        pointer = &eye.addComponent<TargetPointer>();
        pointer->arrow = std::make_shared<engine::Image>("arrow", 8, 8);
        target = &point("Marker", {0, 0, 100});
        pointer->PointedTarget = target->ref();
        world->flushCreated();
    }
    // Runs a frame and returns what it drew. The result refers to the pointer's own record, so it
    // should be read before another frame runs. If nothing was drawn, the expectation fails and an
    // empty record is returned, which lets the test go on without reading an empty optional.
    const TargetPointer::Drawn& drawn() {
        frames(1);
        EXPECT_TRUE(pointer->LastDrawn().has_value());
        static const TargetPointer::Drawn none{};
        return pointer->LastDrawn() ? *pointer->LastDrawn() : none;
    }
    bool nothingDrawn() {
        frames(1);
        return !pointer->LastDrawn().has_value();
    }
    // Puts the marker where its aim point (20 units up the view) lands at a viewport point.
    void aimAt(engine::Vec3 viewport) {
        // The third viewport coordinate is the depth in front of the camera. The marker goes 20
        // units below the aim point because the pointer aims that far above its target.
        const Vec3 aim = camera->viewportToWorldPoint(viewport);
        target->setPosition(aim - Vec3{0, 20, 0});
    }

    engine::Camera* camera = nullptr;
    TargetPointer* pointer = nullptr;
    SceneObject* target = nullptr;
};

TEST_F(Pointer, OffToTheRightSitsAtTheRightEdgePointingRight) {
    aimAt({1.5f, 0.5f, 40});
    const auto& d = drawn();
    // The pivot stays 15 px inside the view: 1920 - 15 = 1905. The arrow is a 30 px square centred
    // on it, so its rectangle starts at 1905 - 15 = 1890 and 540 - 15 = 525.
    EXPECT_NEAR(d.pivot.x, 1905, 0.5f);
    EXPECT_NEAR(d.pivot.y, 540, 0.5f);
    EXPECT_NEAR(d.degrees, 0, 0.01f);
    EXPECT_NEAR(d.rect.x, 1890, 0.5f);
    EXPECT_NEAR(d.rect.y, 525, 0.5f);
    EXPECT_EQ(d.rect.z, 30);
    EXPECT_EQ(d.rect.w, 30);
}

TEST_F(Pointer, EdgeCases) {
    // In the last case the aim point lies 960 px right of the centre and 1620 px above it. The ray
    // meets the top margin after 540 - 15 = 525 px of height, at x = 960 + 960 * 525 / 1620, about
    // 1271, well before the right edge. Its angle is -atan(1620 / 960), or -59.35 degrees.
    struct Case {
        engine::Vec3 viewport;
        float pivotX, pivotY, degrees;
    };
    // Off-screen aim points: the pivot where the ray from the centre leaves the view, 15 px in.
    const Case cases[] = {
        {{-0.5f, 0.5f, 30}, 15, 540, 180},        // left
        {{0.5f, 2.0f, 30}, 960, 15, -90},         // above: up the screen is negative y
        {{0.5f, -1.0f, 30}, 960, 1065, 90},       // below
        {{1.0f, 2.0f, 30}, 960 + 960 * 525.0f / 1620, 15, -59.349f},  // up and right: the top edge first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport.x);
        aimAt(c.viewport);
        const auto& d = drawn();
        EXPECT_NEAR(d.pivot.x, c.pivotX, 0.6f);
        EXPECT_NEAR(d.pivot.y, c.pivotY, 0.6f);
        // The remainder compares angles round the circle, so 180 and -180 count as equal.
        EXPECT_NEAR(std::remainder(d.degrees - c.degrees, 360.0f), 0, 0.05f);
    }
}

TEST_F(Pointer, OnScreenHoversAboveTheAimPointPointingDown) {
    aimAt({0.5f, 0.7f, 100});
    // The expected place is projected from the marker's actual position instead of being taken
    // from the viewport point asked for.
    const Vec3 screen = camera->worldToViewportPoint(target->position() + Vec3{0, 20, 0});
    const float px = screen.x * 1920;
    const float py = 1080 - screen.y * 1080;
    const auto& d = drawn();
    EXPECT_NEAR(d.pivot.x, px, 0.5f);
    EXPECT_NEAR(d.pivot.y, py - 30, 0.5f);
    // Here the rectangle starts at the pivot and reaches 30 px to the right. Turned 90 degrees
    // about the pivot it hangs straight down, from py - 30 to the aim point at py.
    EXPECT_NEAR(d.rect.x, px, 0.5f);
    EXPECT_NEAR(d.rect.y, py - 45, 0.5f);
    EXPECT_NEAR(d.degrees, 90, 0.01f);

    pointer->hoverOnScreen = false;
    EXPECT_TRUE(nothingDrawn());
}

TEST_F(Pointer, BehindTheCamera) {
    // Straight behind: the blind spot, nothing to point at.
    target->setPosition({0, -20, -100});
    EXPECT_TRUE(nothingDrawn());
    // Behind and far off to the right and high: at the right-hand part of the top edge.
    target->setPosition({300, 400, -50});
    const auto& d = drawn();
    EXPECT_GT(d.pivot.x, 960);
    EXPECT_NEAR(d.pivot.y, 15, 0.6f);
    // In the camera's own plane there is no answer.
    target->setPosition({5, -20, 0});
    EXPECT_TRUE(nothingDrawn());
}

TEST_F(Pointer, NoTargetOrNoArrowDrawsNothing) {
    pointer->PointedTarget = nullptr;
    EXPECT_TRUE(nothingDrawn());
    pointer->PointedTarget = target->ref();
    world->destroy(*target);
    frames(1);
    EXPECT_TRUE(nothingDrawn());
    // A fresh, valid target is set first, so that the missing arrow image is the only reason left
    // to draw nothing.
    SceneObject& other = point("Other", {0, 0, 100});
    pointer->PointedTarget = other.ref();
    pointer->arrow = nullptr;
    EXPECT_TRUE(nothingDrawn());
}

TEST_F(Pointer, CalculateAngle) {
    // The angle runs from the first point to the second: from (5, 5) to (5, 9) there is no x
    // difference and a positive y one, which gives 90 degrees.
    EXPECT_NEAR(pointer->CalculateAngle(0, 0, 10, 10), 45, 1e-3f);
    EXPECT_NEAR(pointer->CalculateAngle(0, 0, -10, 0), 180, 1e-3f);
    EXPECT_NEAR(pointer->CalculateAngle(5, 5, 5, 9), 90, 1e-3f);
}

class Map : public TownWorld {};

TEST_F(Map, FollowsAndTurnsWithThePlayerAndZoomsWithinLimits) {
    SceneObject& player = hero({3, 0, 4});
    SceneObject& mapEye = world->createObject("Map Camera");
    mapEye.setPosition({0, 80, 0});
    auto& cam = mapEye.addComponent<engine::Camera>();
    cam.orthographic = true;
    cam.orthographicSize = 40;
    auto& map = mapEye.addComponent<Minimap>();
    map.player = player.ref();
    world->flushCreated();

    // The player moves, turns by 30 degrees and also rises to y = 1. The rise must not reach the
    // map camera.
    player.setPositionAndRotation({12, 1, -7}, engine::Quat::euler(0, 30, 0));
    frames(1);
    EXPECT_NEAR(mapEye.position().x, 12, 1e-4f);
    EXPECT_NEAR(mapEye.position().z, -7, 1e-4f);
    EXPECT_NEAR(mapEye.position().y, 80, 1e-4f) << "keeps its own height";
    EXPECT_LT(Vec3::distance(mapEye.forward(), {0, -1, 0}), 1e-3f) << "looks straight down";
    const Vec3 up = mapEye.up();
    // For a camera looking straight down, the up vector lies flat on the ground. Its angle from z
    // towards x is the heading shown at the top of the map, so it must equal the player's 30
    // degrees.
    EXPECT_NEAR(std::atan2(up.x, up.z) * 180 / 3.14159265f, 30, 0.1f) << "the player's heading is up the map";

    // From 40 each click takes off 5: 35, then 30, and the third click stays at the limit of 30.
    const float in[] = {35, 30, 30};
    for (float expected : in) {
        map.Click_ZoomIn();
        EXPECT_EQ(cam.orthographicSize, expected);
    }
    // Starting one step below the upper limit reaches it with the first click, and the second must
    // change nothing.
    cam.orthographicSize = 65;
    map.Click_ZoomOut();
    EXPECT_EQ(cam.orthographicSize, 70);
    map.Click_ZoomOut();
    EXPECT_EQ(cam.orthographicSize, 70);
}

TEST_F(Map, DrawsIntoItsFrameAndIntoTheLargeMapWhenAsked) {
    SceneObject& player = hero({0, 0, 0});
    engine::Canvas& canvas = engine::ui::createCanvas(*world, "Canvas");
    engine::UiElement& corner = engine::ui::createElement(canvas.object(), "Corner", {300, 300});
    engine::ui::place(corner, {1, 1}, {-20, -20});
    engine::UiElement& large = engine::ui::createElement(canvas.object(), "Large", {1000, 900});
    engine::ui::place(large, {0.5f, 0.5f}, {0, 0});
    SceneObject& mapEye = world->createObject("Map Camera");
    auto& cam = mapEye.addComponent<engine::Camera>();
    auto& map = mapEye.addComponent<Minimap>();
    map.player = player.ref();
    map.frame = engine::Ref<engine::UiElement>(&corner);
    world->flushCreated();
    frames(2);
    // The camera's rectangle is a fraction of the view, so it is multiplied by the display size to
    // compare it in pixels.
    EXPECT_NEAR(cam.rect.width * 1920, 300, 2);
    EXPECT_NEAR(cam.rect.height * 1080, 300, 2);
    EXPECT_NEAR((cam.rect.x + cam.rect.width) * 1920, 1900, 2) << "in the top-right corner";
    // The corner element sits 20 px in from the top right, so its edges are at 1920 - 20 = 1900
    // and 1080 - 20 = 1060, with y counted from the bottom.
    EXPECT_NEAR((cam.rect.y + cam.rect.height) * 1080, 1060, 2);
    map.ShowIn(&large);
    frames(1);
    EXPECT_NEAR(cam.rect.width * 1920, 1000, 2);
    // Passing null ends the large view and gives the camera back to its own frame, whose setting
    // was kept.
    map.ShowIn(nullptr);
    frames(1);
    EXPECT_NEAR(cam.rect.width * 1920, 300, 2);
}

}  // namespace
}  // namespace towntest
