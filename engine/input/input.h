#pragma once
// Keyboard, mouse, fingers and gamepads, gathered once at the start of every frame.
//
// Events (from the window's event loop through handleEvent, or injected by tests) are queued
// as they arrive and take effect in beginFrame, so "pressed this frame" and "released this
// frame" hold for exactly one frame and every component of the frame sees the same state.
// Screen positions are pixels with the origin at the bottom-left, y up.

#include "engine/core/math.h"
#include "engine/core/service.h"
#include "engine/input/key_code.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine {

class World;

// Locked: captured at the window centre and hidden (mouse look). Confined: kept inside the
// window and visible (menus over a running game). Free: the desktop's ordinary cursor.
enum class CursorState { Free, Confined, Locked };

enum class PointerPhase { Down, Move, Up, Cancel };

// One change of a pointer, in arrival order: a finger, or the mouse's left button when it is
// down (as pointer kMousePointerId, or as a finger while the mouse stands in for one).
struct PointerInput {
    int id = 0;
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;  // since the previous frame
    Vec2 startPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Positions on a standard pad: South is the bottom face button (A on most pads).
// clang-format off
enum class GamepadButton {
    South, East, West, North, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
// clang-format on
// Sticks read -1..1 with y up; triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// Digital axes ("Horizontal", "Vertical") move toward the pressed direction at `sensitivity`
// units per second, back to 0 at `gravity`, and jump to 0 first when the direction reverses.
struct AxisSettings {
    float gravity = 3;
    float sensitivity = 3;
    float dead = 0.001f;
    bool snap = true;
};

class InputService : public Service {
public:
    static constexpr int kOrder = -100;
    static constexpr int kMousePointerId = -1;

    InputService();
    ~InputService() override;
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    int order() const override { return kOrder; }
    void beginFrame(World& world) override;

    // ---- Feeding
    // One event of the window's loop (keys, mouse, fingers, gamepads, focus).
    void handleEvent(const SDL_Event& event);
    // The SDL_Window the cursor states act on (opaque so this header needs no SDL).
    void setWindow(void* sdlWindow);
    // Starts SDL's game controller support and opens the pads already plugged in.
    bool openGamepads();

    // Headless injection; takes effect at the next beginFrame like a real event.
    void injectKey(KeyCode key, bool down);
    void injectMouseButton(int button, bool down);
    // The mouse moves to `position`; the movement adds to this frame's delta.
    void injectMouseMove(Vec2 position);
    // Movement without a position change, as while the cursor is locked.
    void injectMouseDelta(Vec2 delta);
    void injectScroll(float notches);
    void injectPointerDown(int id, Vec2 position);
    void injectPointerMove(int id, Vec2 position);
    void injectPointerUp(int id, Vec2 position);
    void injectGamepadButton(GamepadButton button, bool down);
    void injectGamepadAxis(GamepadAxis axis, float value);
    // A named axis reads `value` until cleared (tests, replays, on-screen controls).
    void setAxisOverride(std::string_view axis, float value);
    void clearAxisOverride(std::string_view axis);
    void clearAxisOverrides();
    // Everything held goes up (the window lost focus).
    void releaseAll();
    // Text typed (UTF-8), as the platform composes it; it reaches inputString at the next frame.
    void injectText(std::string_view utf8);

    // ---- Keys
    bool getKey(KeyCode key) const;
    bool getKeyDown(KeyCode key) const;
    bool getKeyUp(KeyCode key) const;
    bool anyKey() const;
    bool anyKeyDown() const;

    // ---- Typed text: what the keyboard (or the phone's on-screen keyboard) typed this frame,
    // in UTF-8. Text fields ask for text input while they have the focus, which on phones brings
    // up the on-screen keyboard.
    const std::string& inputString() const;
    void setTextInputActive(bool active);
    bool textInputActive() const;

    // ---- Mouse (0 left, 1 right, 2 middle)
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vec2 mousePosition() const;
    Vec2 mouseDelta() const;
    float mouseScrollDelta() const;  // wheel notches this frame, positive away from the player

    // ---- Named axes: "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel".
    // Unknown names read 0 and log one warning.
    float getAxis(std::string_view name) const;
    // Without smoothing: -1, 0 or 1 for the digital axes.
    float getAxisRaw(std::string_view name) const;
    // Settings of "Horizontal" or "Vertical"; null for other names.
    AxisSettings* axisSettings(std::string_view name);
    float mouseAxisScale = 0.1f;     // "Mouse X"/"Mouse Y" per pixel of movement
    float scrollAxisScale = 0.1f;    // "Mouse ScrollWheel" per notch
    float gamepadLookSpeed = 25.0f;  // "Mouse X"/"Mouse Y" per second at full right stick
    float gamepadDeadZone = 0.2f;

    // ---- Cursor; the states do nothing on touch devices.
    void setCursorState(CursorState state);
    CursorState cursorState() const;
    void setCursorVisible(bool visible);
    bool cursorVisible() const;

    // ---- Fingers
    // On desktop the mouse's left button acts as one finger, so touch controls can be played.
    void setMouseAsTouch(bool on);
    bool mouseAsTouch() const;
    bool touchDevice() const;
    const std::vector<Touch>& touches() const;
    int touchCount() const;
    // This frame's pointer changes in arrival order (the user interface routes them).
    const std::vector<PointerInput>& pointerEvents() const;

    // ---- Gamepads: sticks feed "Horizontal"/"Vertical" and the look axes, buttons feed keys,
    // the right trigger is the left mouse button and the left trigger the right one.
    int gamepadCount() const;
    bool getGamepadButton(GamepadButton button) const;
    float gamepadAxis(GamepadAxis axis) const;
    void mapGamepadButton(GamepadButton button, KeyCode key);
    KeyCode gamepadButtonKey(GamepadButton button) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
