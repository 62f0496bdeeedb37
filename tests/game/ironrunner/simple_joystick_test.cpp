/*
 * Drives the on-screen joystick with injected pointer events and checks both its output values and
 * where its two images end up. A press may snap the stick to the finger, a drag turns the distance
 * from the base's centre into values from -1 to 1, and a release brings everything back to rest.
 * Positions in the tests are canvas units, which the fixture converts to screen pixels just before
 * injecting them. Every helper that moves the pointer also runs a frame, so results can be read
 * straight after it.
 */
#include "engine/ui/widgets.h"
#include "game/ironrunner/simple_joystick.h"
#include "vehicle_screen_fixture.h"

namespace ScreenTest {

namespace {

constexpr Vec2 kRest{400, 300};  // canvas units from the bottom-left

// The defaults describe a stick that snaps to the finger and lets its base follow; each test
// changes only the field it is about.
struct Settings {
    bool moveBase = true;
    bool snaps = true;
    bool hideOnRelease = false;
    ControlMovementDirection axes = ControlMovementDirection::Both;
};

}  // namespace

class SimpleJoystickTest : public ScreenFixture {
protected:
    // Builds the stick from plain UI parts. The touch zone covers the whole canvas, so a press
    // anywhere reaches the joystick.
    SimpleJoystick& makeStick(Settings settings = {}) {
        Canvas& canvas = ui::createCanvas(*world, "Canvas");
        TouchCatcher& zone = ui::createTouchCatcher(canvas.object(), "Zone", {100, 100});
        zone.object().getComponent<UiElement>()->stretchToParent();
        base = &ui::createImage(zone.object(), "Base", {200, 200});
        stick = &ui::createImage(zone.object(), "Stick", {100, 100});
        for (UiImage* img : {base, stick}) {
            // The images lie above the zone and would otherwise catch the press meant for it.
            img->raycastTarget = false;
            auto* r = img->object().getComponent<UiElement>();
            // Anchored to the bottom-left corner and with the pivot in the middle, an image's
            // anchored position is its centre in the same units as the press points, so the two
            // can be compared directly.
            r->setAnchors({0, 0}, {0, 0});
            r->setPivot({0.5f, 0.5f});
            r->setAnchoredPosition(kRest);
        }
        auto& j = zone.object().addComponent<SimpleJoystick>();
        // The fields are filled in before flushCreated, because the component already checks its
        // setup there.
        j.JoystickBase = base;
        j.Stick = stick;
        j.MoveBase = settings.moveBase;
        j.SnapsToFinger = settings.snaps;
        j.HideOnRelease = settings.hideOnRelease;
        j.JoystickMoveAxis = settings.axes;
        world->flushCreated();
        frame();
        return j;
    }
    // Canvas units to screen pixels for the current screen.
    Vec2 px(Vec2 canvasUnits) const {
        // Pointer events are in pixels. The scale is read from the canvas that holds the base, so
        // this works only after makeStick().
        float scale = base->object().getComponentInParent<Canvas>()->scaleFactor();
        return canvasUnits * scale;
    }
    void press(Vec2 at) {
        input->injectPointerDown(0, px(at));
        frame();
    }
    void dragTo(Vec2 at) {
        input->injectPointerMove(0, px(at));
        frame();
    }
    void release(Vec2 at) {
        input->injectPointerUp(0, px(at));
        frame();
    }
    Vec2 basePosition() const { return base->object().getComponent<UiElement>()->anchoredPosition(); }
    Vec2 stickPosition() const { return stick->object().getComponent<UiElement>()->anchoredPosition(); }

    UiImage* base = nullptr;
    UiImage* stick = nullptr;
};

TEST_F(SimpleJoystickTest, DeflectionWithinAndBeyondTheRange) {
    struct Case {
        Settings settings;
        Vec2 drag;  // from the press point, canvas units
        Vec2 value;
        // How far the base has moved from the press point, not from its rest position.
        Vec2 baseShift;
    };
    Settings fixedBase;
    fixedBase.moveBase = false;
    Settings across;
    across.axes = ControlMovementDirection::Horizontal;
    Settings upDown;
    upDown.axes = ControlMovementDirection::Vertical;
    // The range is 50 units. A drag of (-20, 15) gives (-20 / 50, 15 / 50) = (-0.4, 0.3). A drag
    // of (60, 80) is 100 long: the output keeps the direction at full length, (0.6, 0.8), and the
    // base takes up the 50 left over, (30, 40). With a blocked axis, a drag of 90 along it moves
    // neither the output nor the base.
    const Case cases[] = {
        {{}, {30, 0}, {0.6f, 0}, {0, 0}},
        {{}, {0, -50}, {0, -1}, {0, 0}},
        {{}, {-20, 15}, {-0.4f, 0.3f}, {0, 0}},
        // Beyond the range the base follows the finger; the output stays at full deflection.
        {{}, {80, 0}, {1, 0}, {30, 0}},
        {{}, {60, 80}, {0.6f, 0.8f}, {30, 40}},
        // Without the base moving the stick stops at the range.
        {fixedBase, {80, 0}, {1, 0}, {0, 0}},
        {fixedBase, {0, 200}, {0, 1}, {0, 0}},
        // An axis the stick may not use stays at 0.
        {across, {30, 40}, {0.6f, 0}, {0, 0}},
        {across, {0, 90}, {0, 0}, {0, 0}},
        {upDown, {30, 40}, {0, 0.8f}, {0, 0}},
    };
    const Vec2 pressAt{600, 500};
    for (const Case& c : cases) {
        SetUp();
        SimpleJoystick& j = makeStick(c.settings);
        press(pressAt);
        EXPECT_EQ(basePosition(), pressAt) << "snaps to the finger";
        dragTo(pressAt + c.drag);
        EXPECT_NEAR(j.HorizontalValue, c.value.x, 1e-3f) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(j.VerticalValue, c.value.y, 1e-3f) << c.drag.x << "," << c.drag.y;
        Vec2 shift = basePosition() - pressAt;
        EXPECT_NEAR(shift.x, c.baseShift.x, 1e-2f);
        EXPECT_NEAR(shift.y, c.baseShift.y, 1e-2f);
        TearDown();
    }
}

TEST_F(SimpleJoystickTest, TheDraggedBaseStaysWhereTheFingerTookIt) {
    SimpleJoystick& j = makeStick();
    press({600, 500});
    dragTo({700, 500});  // the base follows to 650
    // Coming back, the base does not return with the finger: the value is measured from the new
    // centre, (660 - 650) / 50 = 0.2.
    dragTo({660, 500});
    EXPECT_NEAR(j.HorizontalValue, 0.2f, 1e-3f);
    dragTo({600, 500});  // exactly the range to the left of the new centre
    // 600 - 650 = -50 is just the full range, so there is no excess and the base stays at 650.
    EXPECT_NEAR(j.HorizontalValue, -1.0f, 1e-3f);
    EXPECT_NEAR(basePosition().x, 650.0f, 1e-2f);
}

TEST_F(SimpleJoystickTest, TheRangeIsInCanvasUnitsOnAnyScreen) {
    // A phone-sized and a small desktop screen: the same travel in canvas units, different pixels.
    for (Vec2 size : {Vec2{2400, 1080}, Vec2{1280, 720}}) {
        SetUp();
        // The size is set before the canvas is made, so that px() works with the scale of this
        // screen.
        setScreen(static_cast<int>(size.x), static_cast<int>(size.y));
        SimpleJoystick& j = makeStick();
        press({600, 400});
        dragTo({625, 400});
        // 25 of 50 units is half deflection, however many pixels that is.
        EXPECT_NEAR(j.HorizontalValue, 0.5f, 1e-2f) << size.x;
        TearDown();
    }
}

TEST_F(SimpleJoystickTest, ReleaseReturnsToRest) {
    SimpleJoystick& j = makeStick();
    press({600, 500});
    // This drag goes beyond the range, so the base has left the press point as well and the
    // release has two images to bring back.
    dragTo({700, 560});
    release({700, 560});
    EXPECT_EQ(j.HorizontalValue, 0.0f);
    EXPECT_EQ(j.VerticalValue, 0.0f);
    EXPECT_EQ(basePosition(), kRest);
    EXPECT_EQ(stickPosition(), kRest);

    // The next press measures from its own point again.
    press({300, 200});
    // 10 / 50 = 0.2. Anything left over from the first drag would show up as a different value.
    dragTo({310, 200});
    EXPECT_NEAR(j.HorizontalValue, 0.2f, 1e-3f);
}

TEST_F(SimpleJoystickTest, WithoutSnappingAPressIsADragFromRest) {
    Settings s;
    s.snaps = false;
    SimpleJoystick& j = makeStick(s);
    press(kRest + Vec2{20, -10});
    // The press alone already deflects the stick, as it is measured from the resting base: (20,
    // -10) / 50 = (0.4, -0.2).
    EXPECT_NEAR(j.HorizontalValue, 0.4f, 1e-3f);
    EXPECT_NEAR(j.VerticalValue, -0.2f, 1e-3f);
    EXPECT_EQ(basePosition(), kRest);
    // Not snapping, the base never moves, even beyond the range.
    dragTo(kRest + Vec2{0, 120});
    // Moving the base is still switched on in these settings, but it has no effect without
    // snapping. The 120 units are cut to the range of 50, which gives 1.
    EXPECT_NEAR(j.VerticalValue, 1.0f, 1e-3f);
    EXPECT_EQ(basePosition(), kRest);
}

TEST_F(SimpleJoystickTest, HiddenWhileNotTouched) {
    Settings s;
    s.hideOnRelease = true;
    makeStick(s);
    // The stick is hidden from the start, before any release has happened.
    EXPECT_FALSE(base->object().activeSelf());
    EXPECT_FALSE(stick->object().activeSelf());
    press({600, 500});
    EXPECT_TRUE(base->object().activeSelf());
    EXPECT_TRUE(stick->object().activeSelf());
    release({600, 500});
    EXPECT_FALSE(base->object().activeSelf());
}

TEST_F(SimpleJoystickTest, AMissingRangeOrVisualIsReportedNotFatal) {
    Canvas& canvas = ui::createCanvas(*world, "Canvas");
    TouchCatcher& zone = ui::createTouchCatcher(canvas.object(), "Zone", {1920, 1080});
    // Base and stick stay unset on purpose.
    auto& j = zone.object().addComponent<SimpleJoystick>();
    world->flushCreated();
    frame();
    // Plain pixels, because px() needs the base image and there is none here.
    input->injectPointerDown(0, {500, 500});
    frame();
    input->injectPointerMove(0, {600, 500});
    frame();
    EXPECT_EQ(j.HorizontalValue, 0.0f);
    bool reported = false;
    for (const auto& line : Log::history()) reported |= line.text.find("SimpleJoystick") != std::string::npos;
    EXPECT_TRUE(reported);

    // A fresh world for the second half. This also clears the log, which has been read by now.
    SetUp();
    {
        Canvas& c2 = ui::createCanvas(*world, "Canvas");
        TouchCatcher& z2 = ui::createTouchCatcher(c2.object(), "Zone", {1920, 1080});
        UiImage& b2 = ui::createImage(z2.object(), "Base", {200, 200});
        UiImage& s2 = ui::createImage(z2.object(), "Stick", {100, 100});
        auto& bad = z2.object().addComponent<SimpleJoystick>();
        bad.JoystickBase = &b2;
        bad.Stick = &s2;
        // A range of 0 would leave nothing to divide by. It is replaced by 50 during flushCreated,
        // before the inverse is worked out, so that becomes 1 / 50 = 0.02.
        bad.MovementRange = 0;
        world->flushCreated();
        EXPECT_EQ(bad.MovementRange, 50.0f);
        EXPECT_FLOAT_EQ(bad._oneOverMovementRange, 1.0f / 50.0f);
    }
}

}  // namespace ScreenTest
