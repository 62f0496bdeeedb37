#include "ui_fixture.h"

#include "engine/core/log.h"

using namespace engine;
using kr_test::UiFixture;

namespace {

struct Box {
    Vec2 min, max;
};

Box screenBox(const UiElement& e) {
    Vec2 c[4];
    e.worldCorners(c);
    return {c[0], c[2]};
}

void expectBox(const Box& b, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(b.min.x, min.x, 0.05f) << what;
    EXPECT_NEAR(b.min.y, min.y, 0.05f) << what;
    EXPECT_NEAR(b.max.x, max.x, 0.05f) << what;
    EXPECT_NEAR(b.max.y, max.y, 0.05f) << what;
}

}  // namespace

class LayoutTest : public UiFixture {};

// The same layout on the reference screen, a smaller one and a wide phone: corners follow the
// anchors, sizes follow the canvas scale (width and height matched half and half).
TEST_F(LayoutTest, AnchoredLayoutFollowsTheScreen) {
    struct Screen {
        int w, h;
    };
    for (Screen screen : {Screen{1920, 1080}, Screen{1280, 720}, Screen{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
        setScreen(screen.w, screen.h);
        Canvas& c = canvas();
        SceneObject& root = c.object();
        UiElement& topLeft = ui::createElement(root, "TopLeft", {200, 100});
        ui::place(topLeft, {0, 1}, {20, -20});
        UiElement& bottomRight = ui::createElement(root, "BottomRight", {300, 80});
        ui::place(bottomRight, {1, 0}, {-10, 10});
        UiElement& centre = ui::createElement(root, "Centre", {400, 200});
        centre.setAnchoredPosition({50, 0});
        UiElement& band = ui::createElement(root, "Band", {0, 0});
        band.stretchToParent({40, 40, 0, 0});
        band.setAnchors({0, 0}, {1, 0.25f});
        // A child of a stretched parent, pinned to its top-right corner.
        UiElement& inner = ui::createElement(band.object(), "Inner", {60, 60});
        ui::place(inner, {1, 1}, {0, 0});
        frame();

        float w = static_cast<float>(screen.w), h = static_cast<float>(screen.h);
        float s = std::sqrt((w / 1920.0f) * (h / 1080.0f));
        EXPECT_NEAR(c.scaleFactor(), s, 1e-4f);
        expectBox(screenBox(topLeft), {20 * s, h - 120 * s}, {220 * s, h - 20 * s}, "top left");
        expectBox(screenBox(bottomRight), {w - 310 * s, 10 * s}, {w - 10 * s, 90 * s}, "bottom right");
        expectBox(screenBox(centre), {w / 2 - 150 * s, h / 2 - 100 * s}, {w / 2 + 250 * s, h / 2 + 100 * s}, "centre");
        expectBox(screenBox(band), {40 * s, 0}, {w - 40 * s, h * 0.25f}, "band");
        expectBox(screenBox(inner), {w - 100 * s, h * 0.25f - 60 * s}, {w - 40 * s, h * 0.25f}, "inner");
        world.destroyImmediate(root);
    }
}

TEST_F(LayoutTest, AnchoredPositionSurvivesAResizeAndReadsBackDirectMoves) {
    Canvas& c = canvas();
    UiElement& e = ui::createElement(c.object(), "E", {100, 100});
    ui::place(e, {1, 1}, {-30, -40});
    frame();
    setScreen(1280, 720);
    frame();
    EXPECT_EQ(e.anchoredPosition(), Vec2(-30, -40));
    Box b = screenBox(e);
    float s = c.scaleFactor();
    EXPECT_NEAR(b.max.x, 1280 - 30 * s, 0.05f);
    EXPECT_NEAR(b.max.y, 720 - 40 * s, 0.05f);

    // Moving the transform directly (as a radar places its icons) is an anchored move too.
    UiElement& icon = ui::createElement(c.object(), "Icon", {10, 10});
    icon.object().setLocalPosition({25, -15, 0});
    frame();
    EXPECT_EQ(icon.anchoredPosition(), Vec2(25, -15));
    icon.object().setLocalPosition({-5, 5, 0});
    EXPECT_EQ(icon.anchoredPosition(), Vec2(-5, 5));
}

TEST_F(LayoutTest, TransformScaleAndRotationApplyAroundThePivot) {
    Canvas& c = canvas();
    UiElement& e = ui::createElement(c.object(), "E", {100, 50});
    e.object().setLocalScale({1.5f, 1.5f, 1.5f});
    frame();
    expectBox(screenBox(e), {960 - 75, 540 - 37.5f}, {960 + 75, 540 + 37.5f}, "scaled");

    e.object().setLocalScale({1, 1, 1});
    e.object().setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
    Vec2 corners[4];
    e.worldCorners(corners);
    // A quarter turn counter-clockwise takes the bottom-left corner to the bottom-right.
    EXPECT_NEAR(corners[0].x, 960 + 25, 0.05f);
    EXPECT_NEAR(corners[0].y, 540 - 50, 0.05f);
    EXPECT_TRUE(e.containsScreenPoint({960 + 20, 540 + 45}));
    EXPECT_FALSE(e.containsScreenPoint({960 + 45, 540 + 20}));
}

TEST_F(LayoutTest, SafeAreaKeepsItsContentOffTheMargins) {
    setScreen(2400, 1080);
    Canvas& c = canvas();
    c.safeMargins = {90, 30, 20, 0};
    UiElement& safe = ui::createElement(c.object(), "Safe", {0, 0});
    safe.object().addComponent<SafeArea>();
    UiElement& corner = ui::createElement(safe.object(), "Corner", {50, 50});
    ui::place(corner, {0, 0}, {0, 0});
    frame();
    expectBox(screenBox(safe), {90, 20}, {2400 - 30, 1080}, "safe area");
    EXPECT_NEAR(screenBox(corner).min.x, 90, 0.05f);
    EXPECT_NEAR(screenBox(corner).min.y, 20, 0.05f);
}

TEST_F(LayoutTest, InvalidNumbersAreRefused) {
    Canvas& c = canvas();
    UiElement& e = ui::createElement(c.object(), "E", {100, 100});
    e.setAnchoredPosition({10, 10});
    Log::clearHistory();
    e.setAnchoredPosition({std::nanf(""), 0});
    e.setSizeDelta({std::numeric_limits<float>::infinity(), 0});
    EXPECT_EQ(e.anchoredPosition(), Vec2(10, 10));
    EXPECT_EQ(e.sizeDelta(), Vec2(100, 100));
    EXPECT_TRUE(Log::contains("not a number", LogLevel::Warning));
}

TEST_F(LayoutTest, CanvasWithoutServiceWarns) {
    World bare;
    Log::clearHistory();
    ui::createCanvas(bare, "Lonely");
    ui::createCanvas(bare, "Lonely");
    bare.step(0.016f);
    EXPECT_TRUE(Log::contains("no UiService", LogLevel::Warning));
}

// What an on-screen stick does with a press: the screen point becomes a world point on the
// stick's plane, the stick moves there, and its anchored position reads in canvas units.
TEST_F(LayoutTest, ScreenPointsLandOnTheRectangleInCanvasUnits) {
    setScreen(1280, 720);
    Canvas& c = canvas();
    UiElement& zone = ui::createElement(c.object(), "Zone", {600, 600});
    ui::place(zone, {0, 0}, {0, 0});
    UiElement& stick = ui::createElement(zone.object(), "Stick", {120, 120});
    ui::place(stick, {0.5f, 0.5f}, {0, 0});
    frame();
    float s = c.scaleFactor();  // 2/3
    Vec3 w;
    ASSERT_TRUE(stick.screenPointToWorldPoint({300, 250}, nullptr, w));
    stick.object().setPosition(w);
    Vec2 rest{300 * s, 300 * s};  // the zone's centre on the screen
    EXPECT_NEAR(stick.anchoredPosition().x, (300 - rest.x) / s, 1e-3f);
    EXPECT_NEAR(stick.anchoredPosition().y, (250 - rest.y) / s, 1e-3f);
    Vec2 local;
    ASSERT_TRUE(zone.screenPointToLocalPoint({rest.x + 30, rest.y}, nullptr, local));
    // Local points count from the pivot, here the zone's bottom-left corner.
    EXPECT_NEAR(local.x, 300 + 30 / s, 1e-3f);
    EXPECT_NEAR(local.y, 300, 1e-3f);
    // A rectangle squashed to nothing has no local points.
    zone.object().setLocalScale({0, 1, 1});
    EXPECT_FALSE(zone.screenPointToLocalPoint({10, 10}, nullptr, local));
}
