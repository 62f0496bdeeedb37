/*
 * Drives InputService by injecting raw key, mouse, gamepad and touch events, stepping the world by
 * one frame, and reading back what game code would see. Injected events take effect at the next
 * step, so the order is inject, frame, then check. Down and up edges last for one frame, while
 * held state and smoothed axes carry over between frames. One test feeds SDL events instead, to
 * check how they are converted, and the last one covers key names without any world.
 */
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

using namespace engine;

class InputTest : public ::testing::Test {
protected:
    // The service lives in the world, and the pointer is borrowed for as long as the fixture's
    // world exists.
    InputTest() { input = &world.addService<InputService>(); }
    // Tests of smoothed or rate-based axes pass their own step, since those values depend on
    // elapsed time.
    void frame(float dt = 0.02f) { world.step(dt); }

    World world;
    InputService* input = nullptr;
};

// Held while down; pressed and released each true in exactly one frame, for keys and buttons.
TEST_F(InputTest, PressedAndReleasedLastExactlyOneFrame) {
    // One way to press and three ways to read, so the same sequence of checks runs for a key, a
    // mouse button and a gamepad button that acts as a key.
    struct Source {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> held, pressed, released;
    };
    Source sources[] = {
        {"key E", [&](bool d) { input->injectKey(KeyCode::E, d); }, [&] { return input->getKey(KeyCode::E); },
         [&] { return input->getKeyDown(KeyCode::E); }, [&] { return input->getKeyUp(KeyCode::E); }},
        {"right mouse", [&](bool d) { input->injectMouseButton(1, d); }, [&] { return input->getMouseButton(1); },
         [&] { return input->getMouseButtonDown(1); }, [&] { return input->getMouseButtonUp(1); }},
        {"pad south as Space", [&](bool d) { input->injectGamepadButton(GamepadButton::South, d); },
         [&] { return input->getKey(KeyCode::Space); }, [&] { return input->getKeyDown(KeyCode::Space); },
         [&] { return input->getKeyUp(KeyCode::Space); }},
    };
    for (auto& s : sources) {
        SCOPED_TRACE(s.name);
        s.set(true);
        frame();
        EXPECT_TRUE(s.held());
        EXPECT_TRUE(s.pressed());
        EXPECT_FALSE(s.released());
        frame();
        EXPECT_TRUE(s.held());
        EXPECT_FALSE(s.pressed());
        s.set(false);
        frame();
        EXPECT_FALSE(s.held());
        EXPECT_TRUE(s.released());
        frame();
        EXPECT_FALSE(s.released());
        // Down and up between two frames: both edges show, nothing stays held.
        s.set(true);
        // Both events arrive before the step, so the edges have to be recorded as they come in.
        // Comparing the held state before and after the frame would show no change and lose the
        // click.
        s.set(false);
        frame();
        EXPECT_TRUE(s.pressed());
        EXPECT_TRUE(s.released());
        EXPECT_FALSE(s.held());
    }
}

TEST_F(InputTest, AKeyHeldByTwoSourcesGoesUpWithTheLast) {
    input->injectKey(KeyCode::Space, true);
    input->injectGamepadButton(GamepadButton::South, true);
    frame();
    // The gamepad still holds Space here, so the keyboard's release must neither clear the key nor
    // produce an up edge. That requires tracking each source separately.
    input->injectKey(KeyCode::Space, false);
    frame();
    EXPECT_TRUE(input->getKey(KeyCode::Space));
    EXPECT_FALSE(input->getKeyUp(KeyCode::Space));
    input->injectGamepadButton(GamepadButton::South, false);
    frame();
    EXPECT_TRUE(input->getKeyUp(KeyCode::Space));
}

TEST_F(InputTest, AxisSmoothingReachesFullDeflectionAndReturns) {
    // Sensitivity and gravity 3 per second: full in a third of a second, back in another.
    input->injectKey(KeyCode::D, true);
    frame(0.1f);
    EXPECT_NEAR(input->getAxis("Horizontal"), 0.3f, 1e-5f);
    EXPECT_EQ(input->getAxisRaw("Horizontal"), 1);
    frame(0.1f);
    frame(0.1f);
    frame(0.1f);
    // Four steps of 0.1 s would add up to 1.2, so the value is clamped, which is why an exact
    // comparison works.
    EXPECT_EQ(input->getAxis("Horizontal"), 1);
    input->injectKey(KeyCode::D, false);
    frame(0.1f);
    EXPECT_NEAR(input->getAxis("Horizontal"), 0.7f, 1e-5f);
    EXPECT_EQ(input->getAxisRaw("Horizontal"), 0);
    // From 0.7 a step of 0.3 s would subtract 0.9. The axis stops at zero instead of overshooting
    // to -0.2.
    frame(0.3f);
    EXPECT_EQ(input->getAxis("Horizontal"), 0);

    // Reversing snaps through zero instead of gliding back.
    input->injectKey(KeyCode::UpArrow, true);
    // Brings the axis to 0.6. With S pressed next, it drops to zero and then moves by 0.3 to -0.3,
    // where a plain glide would have left it at 0.3.
    frame(0.2f);
    input->injectKey(KeyCode::UpArrow, false);
    input->injectKey(KeyCode::S, true);
    frame(0.1f);
    EXPECT_NEAR(input->getAxis("Vertical"), -0.3f, 1e-5f);
    // Opposite keys together cancel.
    input->injectKey(KeyCode::W, true);
    // With both keys down the target is zero, and half a second is more than enough to get there
    // from -0.3.
    frame(0.5f);
    EXPECT_EQ(input->getAxis("Vertical"), 0);
}

TEST_F(InputTest, MouseAxesAreThisFramesMovement) {
    // Sets the starting position, so that the next frame's delta is measured from a known point.
    input->injectMouseMove({100, 100});
    frame();
    input->injectMouseMove({130, 90});
    input->injectMouseMove({150, 80});
    input->injectScroll(2);
    frame();
    EXPECT_EQ(input->mousePosition(), Vec2(150, 80));
    // The two moves add up: from (100, 100) to (150, 80) is 50 and -20. The axes below scale
    // movement and scroll by 0.1, giving 5, -2 and 0.2.
    EXPECT_EQ(input->mouseDelta(), Vec2(50, -20));
    EXPECT_NEAR(input->getAxis("Mouse X"), 5.0f, 1e-5f);
    EXPECT_NEAR(input->getAxis("Mouse Y"), -2.0f, 1e-5f);
    EXPECT_NEAR(input->getAxis("Mouse ScrollWheel"), 0.2f, 1e-6f);
    frame();
    EXPECT_EQ(input->getAxis("Mouse X"), 0);
    EXPECT_EQ(input->getAxis("Mouse ScrollWheel"), 0);
    // A locked cursor still reports movement.
    input->injectMouseDelta({-7, 3});
    frame();
    EXPECT_EQ(input->mouseDelta(), Vec2(-7, 3));
}

TEST_F(InputTest, GamepadFeedsTheSameAxesAndButtons) {
    input->injectGamepadAxis(GamepadAxis::LeftX, -0.6f);
    input->injectGamepadAxis(GamepadAxis::LeftY, 0.1f);  // inside the dead zone
    input->injectGamepadAxis(GamepadAxis::RightX, 1);
    input->injectGamepadAxis(GamepadAxis::RightTrigger, 0.9f);
    frame(0.1f);
    // The stick reaches its value at once, without key smoothing, which would have allowed only
    // 0.3 after this step. Subtracting the dead zone and rescaling lets it start from zero at the
    // edge and still reach full deflection.
    EXPECT_NEAR(input->getAxis("Horizontal"), -0.5f, 1e-5f);  // (0.6 - 0.2) / 0.8
    EXPECT_EQ(input->getAxis("Vertical"), 0);
    // The stick gives a turning speed, so it is multiplied by the frame time, unlike mouse
    // movement, which is already a distance.
    EXPECT_NEAR(input->getAxis("Mouse X"), input->gamepadLookSpeed * 0.1f, 1e-4f);
    EXPECT_TRUE(input->getMouseButtonDown(0));
    input->injectGamepadAxis(GamepadAxis::RightTrigger, 0.4f);  // hysteresis keeps it down
    frame();
    EXPECT_TRUE(input->getMouseButton(0));
    input->injectGamepadAxis(GamepadAxis::RightTrigger, 0);
    frame();
    EXPECT_TRUE(input->getMouseButtonUp(0));

    input->mapGamepadButton(GamepadButton::North, KeyCode::F12);
    input->injectGamepadButton(GamepadButton::North, true);
    frame();
    EXPECT_TRUE(input->getKeyDown(KeyCode::F12));
    // The new mapping takes the place of the button's previous one, so North drives F12 and
    // nothing else is pressed along with it.
    EXPECT_FALSE(input->getKey(KeyCode::R));
}

TEST_F(InputTest, OverridesWinAndUnknownAxesWarnOnce) {
    input->setAxisOverride("Horizontal", 0.4f);
    input->injectKey(KeyCode::RightArrow, true);
    frame();
    EXPECT_EQ(input->getAxis("Horizontal"), 0.4f);
    input->clearAxisOverride("Horizontal");
    // No frame has run since the override was cleared, so the key must have been moving the axis
    // underneath it all along.
    EXPECT_GT(input->getAxis("Horizontal"), 0);
    input->setAxisOverride("Jump", 1);
    // An override applies immediately, without waiting for a step.
    EXPECT_EQ(input->getAxis("Jump"), 1);
    input->clearAxisOverrides();

    Log::clearHistory();
    EXPECT_EQ(input->getAxis("Fire1"), 0);
    EXPECT_EQ(input->getAxis("Fire1"), 0);
    // The history was cleared just before, so the count shows that the second read stayed silent.
    // This keeps an axis polled each frame from flooding the log.
    EXPECT_EQ(Log::count("Input axis \"Fire1\" is not defined; it reads 0"), 1);
}

TEST_F(InputTest, FingersBecomeTouchesWithPhases) {
    input->injectPointerDown(0, {10, 10});
    input->injectPointerDown(1, {500, 300});
    frame();
    // Stops the test here if a touch is missing, since indexing the list below would then go out
    // of bounds.
    ASSERT_EQ(input->touchCount(), 2);
    EXPECT_EQ(input->touches()[0].phase, TouchPhase::Began);
    input->injectPointerMove(1, {520, 310});
    frame();
    EXPECT_EQ(input->touches()[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(input->touches()[1].phase, TouchPhase::Moved);
    // The change since the previous frame: 520 - 500 and 310 - 300.
    EXPECT_EQ(input->touches()[1].deltaPosition, Vec2(20, 10));
    input->injectPointerUp(0, {10, 10});
    frame();
    // A lifted finger stays in the list for one frame so that its end can be seen. After the next
    // step it is gone and finger 1 moves to index 0, so a touch must be followed by its id and not
    // its index.
    EXPECT_EQ(input->touches()[0].phase, TouchPhase::Ended);
    frame();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->touches()[0].fingerId, 1);
    // Still the point where the finger went down, although it has since moved to (520, 310).
    EXPECT_EQ(input->touches()[0].startPosition, Vec2(500, 300));
}

TEST_F(InputTest, CursorStatesAreKeptButDoNothingOnTouchDevices) {
    world.display().touchDevice = true;
    frame();
    input->setCursorState(CursorState::Locked);
    EXPECT_EQ(input->cursorState(), CursorState::Locked);
    // Visibility follows the requested state even on a touch device: Locked hides the cursor and
    // Confined shows it.
    EXPECT_FALSE(input->cursorVisible());
    input->setCursorState(CursorState::Confined);
    EXPECT_TRUE(input->cursorVisible());
}

TEST_F(InputTest, LosingFocusReleasesEverything) {
    input->injectKey(KeyCode::W, true);
    input->injectMouseButton(0, true);
    frame();
    // The release goes through the normal path, so the next frame reports an up edge and code
    // waiting for one is not left hanging.
    input->releaseAll();
    frame();
    EXPECT_FALSE(input->getKey(KeyCode::W));
    EXPECT_TRUE(input->getKeyUp(KeyCode::W));
    EXPECT_FALSE(input->getMouseButton(0));
}

// The window's events, converted: key codes (by layout, then by position), the mouse with y
// flipped to point up, fingers in normalised coordinates.
TEST_F(InputTest, WindowEventsArriveInOurTerms) {
    // The size must be set before the events arrive, because flipping y and scaling finger
    // coordinates both depend on it.
    world.display().width = 800;
    world.display().height = 600;
    frame();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_e;
    input->handleEvent(e);
    e.key.keysym.sym = 0x0443;  // a Cyrillic layout's letter on the E key
    // The symbol matches no known key, so the physical position decides. G is used here to tell
    // this press from the E above, which was found by its symbol.
    e.key.keysym.scancode = SDL_SCANCODE_G;
    input->handleEvent(e);
    e.key.keysym.sym = SDLK_LSHIFT;
    e.key.repeat = 1;  // auto-repeat is not a new press
    input->handleEvent(e);

    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.button = SDL_BUTTON_RIGHT;
    m.button.x = 100;
    m.button.y = 50;
    input->handleEvent(m);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 7;
    f.tfinger.fingerId = 42;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    input->handleEvent(f);
    frame();

    EXPECT_TRUE(input->getKeyDown(KeyCode::E));
    EXPECT_TRUE(input->getKeyDown(KeyCode::G));
    EXPECT_FALSE(input->getKey(KeyCode::LeftShift));
    EXPECT_TRUE(input->getMouseButtonDown(1));
    // SDL measures y from the top, so 50 becomes 600 - 50 = 550.
    EXPECT_EQ(input->mousePosition(), Vec2(100, 550));
    ASSERT_EQ(input->touchCount(), 1);
    // 0.25 of 800 is 200, and 0.75 from the top is 0.25 from the bottom, which is 150 of 600.
    EXPECT_EQ(input->touches()[0].position, Vec2(200, 150));
    // SDL's finger number 42 is replaced by a small id that starts at 0.
    EXPECT_EQ(input->touches()[0].fingerId, 0);

    // The touch and finger ids are left unchanged, which is how the release finds the touch that
    // began above.
    f.type = SDL_FINGERUP;
    input->handleEvent(f);
    frame();
    EXPECT_EQ(input->touches()[0].phase, TouchPhase::Ended);
}

TEST(KeyCodeTest, NamesRoundTrip) {
    // Starts at 1 to leave out the zero value. Two codes sharing a name would fail here, since a
    // name can lead back to just one of them.
    for (int i = 1; i < kKeyCodeCount; ++i) {
        auto k = static_cast<KeyCode>(i);
        EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
    }
    EXPECT_EQ(keyName(KeyCode::LeftShift), "LeftShift");
    EXPECT_EQ(keyName(KeyCode::Alpha1), "Alpha1");
    // Lookup ignores case, while keyName() returns the canonical spelling.
    EXPECT_EQ(keyFromName("escape"), KeyCode::Escape);
    EXPECT_EQ(keyFromName("Jump"), std::nullopt);
    // A value outside the range gets the name "None" instead of an invalid lookup.
    EXPECT_EQ(keyName(static_cast<KeyCode>(9999)), "None");
}
