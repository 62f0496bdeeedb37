/*
 * Turns SDL events and injected input into per-frame state that game code can poll. handleEvent
 * and the inject methods mostly append to pending queues, and beginFrame drains these once a frame
 * into held keys, edge flags, touches, text and smoothed axes, which the getters then read. Mouse
 * position, gamepad buttons and stick values are the exception: they change as soon as an event
 * arrives. Keyboard, mouse and gamepad all meet in one key table, where a bit per source keeps
 * them apart. Feed events before beginFrame, or they show up a frame later.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace engine {

namespace {

// Where a key's "held" comes from; a key is held while any source holds it.
enum Source : uint8_t { kKeyboard = 1, kMouse = 2, kGamepad = 4 };

enum class AxisId { Horizontal, Vertical, MouseX, MouseY, Scroll, Unknown };

// Matching is exact and case-sensitive. A name that falls through to Unknown reads 0 with a
// warning in getAxis and gives a null pointer from axisSettings.
AxisId axisId(std::string_view name) {
    if (name == "Horizontal") return AxisId::Horizontal;
    if (name == "Vertical") return AxisId::Vertical;
    if (name == "Mouse X") return AxisId::MouseX;
    if (name == "Mouse Y") return AxisId::MouseY;
    if (name == "Mouse ScrollWheel") return AxisId::Scroll;
    return AxisId::Unknown;
}

// Does no range check of its own, so callers first make sure that button is 0 to 2. It also relies
// on the mouse key codes being consecutive from Mouse0.
KeyCode mouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }

// The range checks rely on both SDL and KeyCode keeping letters, digits, F1 to F12 and keypad 1 to
// 9 consecutive. SDLK_c, for example, is 2 past SDLK_a and so becomes A + 2. Reordering those
// KeyCode entries would silently remap keys.
KeyCode fromSdlKeycode(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    }
    switch (k) {
        // SDL places keypad 0 after keypad 9, so it cannot join the range above and needs its own
        // case.
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back button
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_CAPSLOCK: return KeyCode::CapsLock;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_PAUSE: return KeyCode::Pause;
        case SDLK_PRINTSCREEN: return KeyCode::Print;
        case SDLK_APPLICATION: return KeyCode::Menu;
        default: return KeyCode::None;
    }
}

// Letters and digits by position, for layouts whose keys produce other characters.
KeyCode fromSdlScancode(SDL_Scancode s) {
    // SDL scancodes run 1 to 9 and then 0, unlike the characters, so digits count from Alpha1 and
    // 0 is handled separately. SDL_SCANCODE_4 gives Alpha1 + 3.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    }
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    }
    if (s == SDL_SCANCODE_0) return KeyCode::Alpha0;
    return KeyCode::None;
}

// An SDL button with no counterpart here yields nullopt, and handleEvent then drops the event.
// fromSdlAxis follows the same rule.
std::optional<GamepadButton> fromSdlButton(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
        default: return std::nullopt;
    }
}

std::optional<GamepadAxis> fromSdlAxis(int a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

float applyDeadZone(float v, float dead) {
    float a = std::fabs(v);
    if (a <= dead) return 0;
    float scaled = std::min(1.0f, (a - dead) / std::max(1e-4f, 1.0f - dead));
    return v < 0 ? -scaled : scaled;
}

}  // namespace

struct InputService::Impl {
    // One change of one key by one source. Order in the queue matters, because beginFrame replays
    // the entries one after another to find the edges.
    struct KeyEvent {
        KeyCode key;
        uint8_t source;
        bool down;
    };

    // Pending, applied in beginFrame.
    std::vector<KeyEvent> pendingKeys;
    std::vector<PointerInput> pendingPointers;
    Vec2 pendingMouseDelta;
    float pendingScroll = 0;
    std::string pendingText;
    std::string frameText;
    bool textInput = false;

    // Frame state.
    std::array<uint8_t, kKeyCodeCount> held{};  // source bits
    // down and up hold the edges of the current frame only; beginFrame clears both before
    // replaying the queue. They can both be true for one key when it was tapped between two
    // frames.
    std::array<bool, kKeyCodeCount> down{};
    std::array<bool, kKeyCodeCount> up{};
    // Written as soon as a mouse event arrives, not in beginFrame, so it can be newer than
    // mouseDelta and the key state.
    Vec2 mousePosition;
    Vec2 mouseDelta;
    float scroll = 0;
    std::vector<PointerInput> frameEvents;
    std::vector<Touch> touches;
    // Kept across frames, while touches is rebuilt from it in each beginFrame. Being an ordered
    // map, it also lists the touches by ascending id.
    std::map<int, Touch> activeTouches;  // by pointer id

    AxisSettings horizontalSettings;
    AxisSettings verticalSettings;
    float horizontal = 0;
    float vertical = 0;
    float lookX = 0;  // gamepad right stick contribution of this frame
    float lookY = 0;
    std::map<std::string, float, std::less<>> overrides;
    // Names already reported by getAxis, so that an undefined axis polled every frame logs one
    // warning. It is mutable because getAxis is const.
    mutable std::set<std::string, std::less<>> warnedAxes;

    // Pointer ids: fingers and the mouse-as-finger share the small numbers.
    std::map<SDL_FingerID, int> fingerIds;
    // Ids currently taken by fingers, by the mouse acting as a finger, or by injected pointers.
    // Whoever ends a pointer must erase its id here, or allocId will never hand that number out
    // again.
    std::set<int> usedIds;
    bool mouseAsTouch = false;
    // The value -1000 means that no pointer is open for the mouse. That can be so even while
    // mouseLeftDown is true, for instance after a press with a locked cursor.
    int mouseFingerId = -1000;  // id while the mouse's left button is down as a finger
    bool mouseLeftDown = false;

    // Gamepads.
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    // A count of presses, not a flag, because the buttons of all connected pads add up here.
    std::array<int, static_cast<size_t>(GamepadButton::Count)> padHeld{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> padAxes{};
    std::array<KeyCode, static_cast<size_t>(GamepadButton::Count)> padMap{};
    bool rightTriggerDown = false;
    bool leftTriggerDown = false;
    bool gamepadsOpened = false;

    // Cursor and screen.
    SDL_Window* window = nullptr;
    CursorState cursor = CursorState::Free;
    bool cursorVisible = true;
    bool touchDevice = false;
    // Placeholder size used to convert positions until the first beginFrame copies the real one
    // from the world's display.
    int displayWidth = 1280;
    int displayHeight = 720;

    // Default button-to-key map. Buttons not listed, such as Guide and RightStick, keep the
    // zero-initialized entry. mapGamepadButton can replace any of them later.
    Impl() {
        auto map = [&](GamepadButton b, KeyCode k) { padMap[static_cast<size_t>(b)] = k; };
        map(GamepadButton::South, KeyCode::Space);
        map(GamepadButton::West, KeyCode::E);
        map(GamepadButton::North, KeyCode::R);
        map(GamepadButton::East, KeyCode::G);
        map(GamepadButton::Start, KeyCode::Escape);
        map(GamepadButton::Back, KeyCode::Tab);
        map(GamepadButton::LeftShoulder, KeyCode::M);
        map(GamepadButton::RightShoulder, KeyCode::C);
        map(GamepadButton::LeftStick, KeyCode::LeftShift);
        map(GamepadButton::DpadUp, KeyCode::UpArrow);
        map(GamepadButton::DpadDown, KeyCode::DownArrow);
        map(GamepadButton::DpadLeft, KeyCode::LeftArrow);
        map(GamepadButton::DpadRight, KeyCode::RightArrow);
    }

    // Returns the lowest free number, so ids stay small and are reused: with 0 and 2 taken, the
    // next one is 1. The caller has to erase it from usedIds when the pointer ends.
    int allocId() {
        int id = 0;
        while (usedIds.count(id)) ++id;
        usedIds.insert(id);
        return id;
    }

    // Every key change enters the queue here. The bounds check lets beginFrame index its arrays
    // with the key unchecked, so do not push to pendingKeys directly.
    void key(KeyCode k, uint8_t source, bool isDown) {
        if (k == KeyCode::None || static_cast<int>(k) >= kKeyCodeCount) return;
        pendingKeys.push_back({k, source, isDown});
    }

    void pointer(int id, PointerPhase phase, Vec2 p) { pendingPointers.push_back({id, phase, p}); }

    // Queues the key change for buttons 0 to 2 and, for the left button alone, also opens or
    // closes a pointer. Comparing with mouseLeftDown makes a repeated press or release harmless: a
    // second press does not open a second pointer. Later moves and the release reuse the id stored
    // at the press.
    void mouseButton(int button, bool isDown) {
        if (button < 0 || button > 2) return;
        key(mouseKey(button), kMouse, isDown);
        if (button != 0 || isDown == mouseLeftDown) return;
        mouseLeftDown = isDown;
        if (isDown) {
            // A captured cursor aims the game; it does not press widgets.
            if (cursor == CursorState::Locked && !touchDevice) return;
            // As a finger the mouse takes an id from the shared pool and shows up in touches.
            // Otherwise it uses the fixed mouse id, which beginFrame keeps out of the touch list.
            mouseFingerId = mouseAsTouch ? allocId() : kMousePointerId;
            pointer(mouseFingerId, PointerPhase::Down, mousePosition);
        } else if (mouseFingerId != -1000) {
            pointer(mouseFingerId, PointerPhase::Up, mousePosition);
            usedIds.erase(mouseFingerId);
            mouseFingerId = -1000;
        }
    }

    // Deltas add up until beginFrame takes them, so several motions in one frame are not lost. A
    // Move is queued only while a pointer is open; plain hovering just updates the position.
    void mouseMoved(Vec2 position, Vec2 delta) {
        mousePosition = position;
        pendingMouseDelta += delta;
        if (mouseLeftDown && mouseFingerId != -1000) pointer(mouseFingerId, PointerPhase::Move, position);
    }

    void padButton(GamepadButton b, bool isDown) {
        auto i = static_cast<size_t>(b);
        int before = padHeld[i];
        // Two pads pressing the same button take the count 0, 1, 2, 1, 0, and key changes are
        // queued only at the first and last step. The floor at 0 absorbs a release that arrives
        // after releaseAll has already zeroed the counts.
        padHeld[i] = std::max(0, padHeld[i] + (isDown ? 1 : -1));
        if ((before > 0) != (padHeld[i] > 0)) key(padMap[i], kGamepad, padHeld[i] > 0);
    }

    void padAxis(GamepadAxis a, float v) {
        padAxes[static_cast<size_t>(a)] = std::clamp(v, -1.0f, 1.0f);
        // Triggers act as mouse buttons with some hysteresis so a resting finger does not chatter.
        auto trigger = [&](bool& state, KeyCode k) {
            // A trigger switches on above 0.5 and off at 0.35 or below. A value of 0.4 therefore
            // keeps whatever state it had.
            bool now = state ? v > 0.35f : v > 0.5f;
            if (now != state) {
                state = now;
                key(k, kGamepad, now);
            }
        };
        if (a == GamepadAxis::RightTrigger) trigger(rightTriggerDown, KeyCode::Mouse0);
        if (a == GamepadAxis::LeftTrigger) trigger(leftTriggerDown, KeyCode::Mouse1);
    }

    // Scales window units to display pixels and flips y, as SDL counts down from the top while
    // positions here count up from the bottom. In a 640x360 window on a 1280x720 display, (100,
    // 90) becomes (200, 720 - 180) = (200, 540). With no window, or one of zero size, the scale
    // stays 1.
    Vec2 windowToScreen(float x, float y, SDL_Window* w) const {
        float sx = 1, sy = 1;
        if (w) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0) {
                sx = static_cast<float>(displayWidth) / static_cast<float>(ww);
                sy = static_cast<float>(displayHeight) / static_cast<float>(wh);
            }
        }
        return {x * sx, static_cast<float>(displayHeight) - y * sy};
    }

    // Pushes the stored cursor state to SDL. Without a window it does nothing, but the state is
    // kept and takes effect when setWindow or a focus gain calls this again. A locked cursor is
    // hidden whatever cursorVisible says.
    void applyCursor() {
        if (touchDevice || !window || !SDL_WasInit(SDL_INIT_VIDEO)) return;
        SDL_SetRelativeMouseMode(cursor == CursorState::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(window, cursor != CursorState::Free ? SDL_TRUE : SDL_FALSE);
        SDL_ShowCursor(cursorVisible && cursor != CursorState::Locked ? SDL_ENABLE : SDL_DISABLE);
    }

    // Moves value toward -1, 0 or 1 by at most a rate times dt: sensitivity while a direction is
    // held, gravity when it is released. Opposite keys cancel to a target of 0 and so also use
    // gravity. At sensitivity 3 and dt 0.1, a fresh press reaches 0.3 in its first frame.
    void updateDigitalAxis(float& value, const AxisSettings& s, bool pos, bool neg, float dt) {
        float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
        if (target != 0) {
            // With snap, reversing skips the way back: at 0.8 with the negative key pressed, value
            // drops to 0 at once and then heads for -1.
            if (s.snap && value != 0 && (value > 0) != (target > 0)) value = 0;
            value = mathf::moveTowards(value, target, s.sensitivity * dt);
        } else {
            value = mathf::moveTowards(value, 0, s.gravity * dt);
        }
    }

    bool heldKey(KeyCode k) const { return held[static_cast<size_t>(k)] != 0; }
};

InputService::InputService() : impl_(std::make_unique<Impl>()) {}

InputService::~InputService() {
    for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
}

void InputService::beginFrame(World& world) {
    Impl& m = *impl_;
    const Display& display = world.display();
    m.displayWidth = display.width;
    m.displayHeight = display.height;
    if (display.touchDevice != m.touchDevice) m.touchDevice = display.touchDevice;

    m.down.fill(false);
    m.up.fill(false);
    // Replaying in order keeps a quick tap: down then up takes held from 0 to 1 and back to 0,
    // setting both edge flags though the key ends up released. An edge needs the whole byte to
    // change between zero and nonzero, so pressing a mapped pad button while the keyboard already
    // holds that key gives no second down.
    for (const auto& e : m.pendingKeys) {
        auto i = static_cast<size_t>(e.key);
        bool before = m.held[i] != 0;
        if (e.down) {
            m.held[i] |= e.source;
        } else {
            m.held[i] &= static_cast<uint8_t>(~e.source);
        }
        bool after = m.held[i] != 0;
        if (!before && after) m.down[i] = true;
        if (before && !after) m.up[i] = true;
    }
    m.pendingKeys.clear();

    // The swap hands over the collected text and reuses the old buffer. That buffer still holds
    // last frame's text, so it must be cleared before new input arrives.
    m.frameText.swap(m.pendingText);
    m.pendingText.clear();
    m.mouseDelta = m.pendingMouseDelta;
    m.pendingMouseDelta = {};
    m.scroll = m.pendingScroll;
    m.pendingScroll = 0;

    // Fingers: drop the ones that ended last frame, then apply this frame's changes.
    m.frameEvents.swap(m.pendingPointers);
    m.pendingPointers.clear();
    for (auto it = m.activeTouches.begin(); it != m.activeTouches.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = m.activeTouches.erase(it);
        } else {
            // A finger with no event this frame keeps this phase and a zero delta, so a resting
            // finger still appears in the list.
            it->second.phase = TouchPhase::Stationary;
            it->second.deltaPosition = {};
            ++it;
        }
    }
    for (const auto& e : m.frameEvents) {
        if (e.id == kMousePointerId) continue;  // the plain mouse is not a finger
        auto it = m.activeTouches.find(e.id);
        switch (e.phase) {
            case PointerPhase::Down: {
                Touch t;
                t.fingerId = e.id;
                t.position = t.startPosition = e.position;
                t.phase = TouchPhase::Began;
                m.activeTouches[e.id] = t;
                break;
            }
            case PointerPhase::Move:
                if (it != m.activeTouches.end()) {
                    // Adds up all moves of the frame, so the delta has to be taken before position
                    // is overwritten. Moves from x 100 to 110 and then 125 give 25 in total.
                    it->second.deltaPosition += e.position - it->second.position;
                    it->second.position = e.position;
                    // A touch that begins and moves in the same frame still reports Began, so
                    // readers do not miss its start. An Up or Cancel does replace Began; a touch
                    // that short shows only its end here, while pointerEvents has both events.
                    if (it->second.phase != TouchPhase::Began) it->second.phase = TouchPhase::Moved;
                }
                break;
            case PointerPhase::Up:
            case PointerPhase::Cancel:
                if (it != m.activeTouches.end()) {
                    it->second.deltaPosition += e.position - it->second.position;
                    it->second.position = e.position;
                    it->second.phase = e.phase == PointerPhase::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
        }
    }
    m.touches.clear();
    for (const auto& [id, t] : m.activeTouches) m.touches.push_back(t);

    float dt = world.time().unscaledDeltaTime;
    m.updateDigitalAxis(m.horizontal, m.horizontalSettings, m.heldKey(KeyCode::RightArrow) || m.heldKey(KeyCode::D),
                        m.heldKey(KeyCode::LeftArrow) || m.heldKey(KeyCode::A), dt);
    m.updateDigitalAxis(m.vertical, m.verticalSettings, m.heldKey(KeyCode::UpArrow) || m.heldKey(KeyCode::W),
                        m.heldKey(KeyCode::DownArrow) || m.heldKey(KeyCode::S), dt);
    // The stick gives a speed, so it is multiplied by dt to become this frame's share of movement.
    // getAxis can then add it to the mouse delta, and turning stays even at different frame rates.
    m.lookX =
        applyDeadZone(m.padAxes[static_cast<size_t>(GamepadAxis::RightX)], gamepadDeadZone) * gamepadLookSpeed * dt;
    m.lookY =
        applyDeadZone(m.padAxes[static_cast<size_t>(GamepadAxis::RightY)], gamepadDeadZone) * gamepadLookSpeed * dt;
}

// ---------------------------------------------------------------- feeding

void InputService::handleEvent(const SDL_Event& e) {
    Impl& m = *impl_;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats from the operating system are not new presses. Repeated characters for text
            // fields arrive separately as SDL_TEXTINPUT.
            if (e.key.repeat) break;
            KeyCode k = fromSdlKeycode(e.key.keysym.sym);
            if (k == KeyCode::None) k = fromSdlScancode(e.key.keysym.scancode);
            m.key(k, kKeyboard, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT: m.pendingText += e.text.text; break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as fingers
            SDL_Window* w = SDL_GetWindowFromID(e.motion.windowID);
            Vec2 p = m.windowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), w);
            Vec2 origin = m.windowToScreen(0, 0, w);
            // Converting the relative motion and subtracting the converted origin leaves only
            // scale and flip. At scale 2, a motion of (5, -3) becomes (10, 6).
            Vec2 rel = m.windowToScreen(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel), w);
            m.mouseMoved(p, {rel.x - origin.x, rel.y - origin.y});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            SDL_Window* w = SDL_GetWindowFromID(e.button.windowID);
            // Must come before mouseButton, which uses the stored position for the pointer it
            // opens or closes.
            m.mousePosition = m.windowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), w);
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            m.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            m.pendingScroll += y;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse is ours to map
            // SDL gives finger positions as fractions of the window from its top left corner. On a
            // 1280x720 display, (0.25, 0.25) becomes (320, 540).
            Vec2 p{e.tfinger.x * static_cast<float>(m.displayWidth),
                   (1.0f - e.tfinger.y) * static_cast<float>(m.displayHeight)};
            auto it = m.fingerIds.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // A second down for a finger already being tracked is ignored, so it cannot take a
                // second id and leave the first one reserved.
                if (it != m.fingerIds.end()) break;
                int id = m.allocId();
                m.fingerIds[e.tfinger.fingerId] = id;
                m.pointer(id, PointerPhase::Down, p);
            } else if (it != m.fingerIds.end()) {
                if (e.type == SDL_FINGERMOTION) {
                    m.pointer(it->second, PointerPhase::Move, p);
                } else {
                    m.pointer(it->second, PointerPhase::Up, p);
                    m.usedIds.erase(it->second);
                    m.fingerIds.erase(it);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (!m.gamepadsOpened) break;
            // For this event SDL passes a device index, while the removal event carries an
            // instance id. Pads are therefore stored under the instance id looked up below.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) {
                Log::warning("Gamepad {} could not be opened: {}", e.cdevice.which, SDL_GetError());
                break;
            }
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            // The same pad can be announced twice, by openGamepads and by SDL's own queued event.
            // SDL counts opens, so closing here gives back just the extra one.
            if (m.pads.count(id)) {
                SDL_GameControllerClose(pad);
                break;
            }
            m.pads[id] = pad;
            Log::info("Gamepad connected: {}", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = m.pads.find(e.cdevice.which);
            if (it == m.pads.end()) break;
            SDL_GameControllerClose(it->second);
            m.pads.erase(it);
            if (m.pads.empty()) {
                // Once the last pad is gone, no release events will come from it. Going through
                // padButton and padAxis queues the key releases, including those of the triggers;
                // the loop runs a count down to 0 where several presses had added up.
                for (size_t b = 0; b < m.padHeld.size(); ++b) {
                    while (m.padHeld[b] > 0) m.padButton(static_cast<GamepadButton>(b), false);
                }
                for (size_t a = 0; a < m.padAxes.size(); ++a) m.padAxis(static_cast<GamepadAxis>(a), 0);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = fromSdlButton(e.cbutton.button)) m.padButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (auto a = fromSdlAxis(e.caxis.axis)) {
                // SDL's range is -32768 to 32767, so full negative travel lands slightly below -1,
                // and padAxis clamps it.
                float v = static_cast<float>(e.caxis.value) / 32767.0f;
                // Our sticks read y up.
                if (*a == GamepadAxis::LeftY || *a == GamepadAxis::RightY) v = -v;
                m.padAxis(*a, v);
            }
            break;
        case SDL_WINDOWEVENT:
            // Releases that happen while another window has focus may never reach us, so
            // everything is let go now.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m.applyCursor();
            break;
        default: break;
    }
}

// Keeps the pointer without taking ownership; the destructor closes gamepads but not the window.
// Any cursor state set earlier is applied to it here.
void InputService::setWindow(void* sdlWindow) {
    impl_->window = static_cast<SDL_Window*>(sdlWindow);
    impl_->applyCursor();
}

bool InputService::openGamepads() {
    Impl& m = *impl_;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::warning("Gamepads unavailable: {}", SDL_GetError());
        return false;
    }
    // Has to be set before the loop, because handleEvent ignores added devices until then. Pads
    // already plugged in go through the same path as those connected later.
    m.gamepadsOpened = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_Event e{};
        e.type = SDL_CONTROLLERDEVICEADDED;
        e.cdevice.which = i;
        handleEvent(e);
    }
    return true;
}

void InputService::injectKey(KeyCode key, bool down) { impl_->key(key, kKeyboard, down); }
void InputService::injectMouseButton(int button, bool down) { impl_->mouseButton(button, down); }
void InputService::injectMouseMove(Vec2 position) { impl_->mouseMoved(position, position - impl_->mousePosition); }
void InputService::injectMouseDelta(Vec2 delta) { impl_->pendingMouseDelta += delta; }
void InputService::injectScroll(float notches) {
    if (std::isfinite(notches)) impl_->pendingScroll += notches;
}
// Reserves the caller's id so that allocId will not give the same number to a real finger;
// injectPointerUp frees it.
void InputService::injectPointerDown(int id, Vec2 position) {
    impl_->usedIds.insert(id);
    impl_->pointer(id, PointerPhase::Down, position);
}
void InputService::injectPointerMove(int id, Vec2 position) { impl_->pointer(id, PointerPhase::Move, position); }
void InputService::injectPointerUp(int id, Vec2 position) {
    impl_->usedIds.erase(id);
    impl_->pointer(id, PointerPhase::Up, position);
}
void InputService::injectGamepadButton(GamepadButton button, bool down) {
    if (button < GamepadButton::Count) impl_->padButton(button, down);
}
void InputService::injectGamepadAxis(GamepadAxis axis, float value) {
    if (axis < GamepadAxis::Count && std::isfinite(value)) impl_->padAxis(axis, value);
}

void InputService::setAxisOverride(std::string_view axis, float value) {
    if (!std::isfinite(value)) {
        Log::warning("Axis override for \"{}\" is not a number; ignored", axis);
        return;
    }
    impl_->overrides[std::string(axis)] = value;
}
void InputService::clearAxisOverride(std::string_view axis) {
    auto it = impl_->overrides.find(axis);
    if (it != impl_->overrides.end()) impl_->overrides.erase(it);
}
void InputService::clearAxisOverrides() { impl_->overrides.clear(); }

// Queues releases instead of clearing held, so the next beginFrame reports getKeyUp for each key
// that was down. Open pointers end with Cancel, not Up, so that readers can tell an interruption
// from a finished press.
void InputService::releaseAll() {
    Impl& m = *impl_;
    for (size_t i = 0; i < m.held.size(); ++i) {
        for (uint8_t s : {kKeyboard, kMouse, kGamepad}) {
            if (m.held[i] & s) m.key(static_cast<KeyCode>(i), s, false);
        }
    }
    // Also cancel keys still waiting to go down this frame.
    for (const auto& e : std::vector<Impl::KeyEvent>(m.pendingKeys)) {
        if (e.down) m.key(e.key, e.source, false);
    }
    if (m.mouseLeftDown) {
        m.mouseLeftDown = false;
        if (m.mouseFingerId != -1000) {
            m.pointer(m.mouseFingerId, PointerPhase::Cancel, m.mousePosition);
            m.usedIds.erase(m.mouseFingerId);
            m.mouseFingerId = -1000;
        }
    }
    for (const auto& [finger, id] : m.fingerIds) {
        m.pointer(id, PointerPhase::Cancel, m.mousePosition);
        m.usedIds.erase(id);
    }
    // Fingers still on the screen are forgotten: their later motion and up events find no entry
    // and are ignored until a new down.
    m.fingerIds.clear();
    // The matching key releases are already queued above, so the pad state can be reset directly.
    // A button still pressed counts again only after a new press.
    m.padHeld.fill(0);
    m.rightTriggerDown = m.leftTriggerDown = false;
    m.padAxes.fill(0);
}

// ---------------------------------------------------------------- reading

bool InputService::getKey(KeyCode key) const {
    // A negative key code turns into a huge size_t, so the single comparison rejects values out of
    // range on both sides.
    auto i = static_cast<size_t>(key);
    return i < impl_->held.size() && impl_->held[i] != 0;
}
bool InputService::getKeyDown(KeyCode key) const {
    auto i = static_cast<size_t>(key);
    return i < impl_->down.size() && impl_->down[i];
}
bool InputService::getKeyUp(KeyCode key) const {
    auto i = static_cast<size_t>(key);
    return i < impl_->up.size() && impl_->up[i];
}
// Slot 0 is left out. Mouse buttons and mapped gamepad buttons live in the same table, so they
// count as keys here too.
bool InputService::anyKey() const {
    return std::any_of(impl_->held.begin() + 1, impl_->held.end(), [](uint8_t h) { return h != 0; });
}
bool InputService::anyKeyDown() const {
    return std::any_of(impl_->down.begin() + 1, impl_->down.end(), [](bool d) { return d; });
}

void InputService::injectText(std::string_view utf8) { impl_->pendingText.append(utf8); }
const std::string& InputService::inputString() const { return impl_->frameText; }
// Without a window only the flag changes and SDL is not called; injectText works either way.
void InputService::setTextInputActive(bool active) {
    if (impl_->textInput == active) return;
    impl_->textInput = active;
    if (impl_->window) {
        if (active) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}
bool InputService::textInputActive() const { return impl_->textInput; }

bool InputService::getMouseButton(int button) const { return button >= 0 && button <= 2 && getKey(mouseKey(button)); }
bool InputService::getMouseButtonDown(int button) const {
    return button >= 0 && button <= 2 && getKeyDown(mouseKey(button));
}
bool InputService::getMouseButtonUp(int button) const {
    return button >= 0 && button <= 2 && getKeyUp(mouseKey(button));
}
Vec2 InputService::mousePosition() const { return impl_->mousePosition; }
Vec2 InputService::mouseDelta() const { return impl_->mouseDelta; }
float InputService::mouseScrollDelta() const { return impl_->scroll; }

// An override wins over everything, even for a name that is not otherwise defined, and then no
// warning is logged. For the two movement axes, the stronger of the smoothed keys and the stick is
// used, not their sum: keys at 0.3 and stick at -0.5 give -0.5. Results below the axis's own dead
// value read as 0.
float InputService::getAxis(std::string_view name) const {
    const Impl& m = *impl_;
    if (auto it = m.overrides.find(name); it != m.overrides.end()) return it->second;
    auto stick = [&](GamepadAxis a) { return applyDeadZone(m.padAxes[static_cast<size_t>(a)], gamepadDeadZone); };
    auto merge = [](float keys, float pad, float dead) {
        float v = std::fabs(pad) > std::fabs(keys) ? pad : keys;
        return std::fabs(v) < dead ? 0.0f : v;
    };
    switch (axisId(name)) {
        case AxisId::Horizontal: return merge(m.horizontal, stick(GamepadAxis::LeftX), m.horizontalSettings.dead);
        case AxisId::Vertical: return merge(m.vertical, stick(GamepadAxis::LeftY), m.verticalSettings.dead);
        case AxisId::MouseX: return m.mouseDelta.x * mouseAxisScale + m.lookX;
        case AxisId::MouseY: return m.mouseDelta.y * mouseAxisScale + m.lookY;
        case AxisId::Scroll: return m.scroll * scrollAxisScale;
        case AxisId::Unknown: break;
    }
    if (!m.warnedAxes.count(name)) {
        m.warnedAxes.insert(std::string(name));
        Log::warning("Input axis \"{}\" is not defined; it reads 0", name);
    }
    return 0;
}

// Skips the smoothing, so a held key gives -1 or 1 at once. The stick replaces the keys only if it
// is strictly stronger, which includes the case of opposite keys cancelling to 0. Axes other than
// the two movement ones go through getAxis.
float InputService::getAxisRaw(std::string_view name) const {
    const Impl& m = *impl_;
    if (auto it = m.overrides.find(name); it != m.overrides.end()) return it->second;
    auto digital = [&](bool pos, bool neg, GamepadAxis a) {
        float keys = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
        float pad = applyDeadZone(m.padAxes[static_cast<size_t>(a)], gamepadDeadZone);
        return std::fabs(pad) > std::fabs(keys) ? pad : keys;
    };
    switch (axisId(name)) {
        case AxisId::Horizontal:
            return digital(m.heldKey(KeyCode::RightArrow) || m.heldKey(KeyCode::D),
                           m.heldKey(KeyCode::LeftArrow) || m.heldKey(KeyCode::A), GamepadAxis::LeftX);
        case AxisId::Vertical:
            return digital(m.heldKey(KeyCode::UpArrow) || m.heldKey(KeyCode::W),
                           m.heldKey(KeyCode::DownArrow) || m.heldKey(KeyCode::S), GamepadAxis::LeftY);
        default: return getAxis(name);
    }
}

// The pointer leads into this service's own settings and is valid as long as the service lives.
// Changed rates take effect at the next beginFrame, a changed dead value at the next getAxis.
// Names other than the two movement axes give null, so check before use.
AxisSettings* InputService::axisSettings(std::string_view name) {
    switch (axisId(name)) {
        case AxisId::Horizontal: return &impl_->horizontalSettings;
        case AxisId::Vertical: return &impl_->verticalSettings;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- cursor and fingers

void InputService::setCursorState(CursorState state) {
    impl_->cursor = state;
    impl_->cursorVisible = state != CursorState::Locked;
    impl_->applyCursor();
}
CursorState InputService::cursorState() const { return impl_->cursor; }
void InputService::setCursorVisible(bool visible) {
    impl_->cursorVisible = visible;
    impl_->applyCursor();
}
bool InputService::cursorVisible() const { return impl_->cursorVisible; }

// The open pointer has to be cancelled before the switch, since its id was chosen under the old
// mode. No new pointer opens until the button is released and pressed again.
void InputService::setMouseAsTouch(bool on) {
    Impl& m = *impl_;
    if (m.mouseAsTouch == on) return;
    // A press in progress ends under the old meaning.
    if (m.mouseLeftDown && m.mouseFingerId != -1000) {
        m.pointer(m.mouseFingerId, PointerPhase::Cancel, m.mousePosition);
        m.usedIds.erase(m.mouseFingerId);
        m.mouseFingerId = -1000;
    }
    m.mouseAsTouch = on;
}
bool InputService::mouseAsTouch() const { return impl_->mouseAsTouch; }
bool InputService::touchDevice() const { return impl_->touchDevice; }
// The reference stays tied to one vector whose contents beginFrame rebuilds, so copy anything
// needed beyond the current frame. The same holds for pointerEvents and inputString.
const std::vector<Touch>& InputService::touches() const { return impl_->touches; }
int InputService::touchCount() const { return static_cast<int>(impl_->touches.size()); }
const std::vector<PointerInput>& InputService::pointerEvents() const { return impl_->frameEvents; }

// ---------------------------------------------------------------- gamepads

int InputService::gamepadCount() const { return static_cast<int>(impl_->pads.size()); }
// Reads the live count, which can change between two beginFrame calls, whereas the key mapped to
// the button changes only in beginFrame.
bool InputService::getGamepadButton(GamepadButton button) const {
    return button < GamepadButton::Count && impl_->padHeld[static_cast<size_t>(button)] > 0;
}
float InputService::gamepadAxis(GamepadAxis axis) const {
    return axis < GamepadAxis::Count ? impl_->padAxes[static_cast<size_t>(axis)] : 0.0f;
}
// While the button is held, the new key goes down in the same batch in which the old one is
// released. The map is updated last because the old entry is still needed for that release; the
// later physical release then lets go of the new key. Mapping to KeyCode::None disables the
// button, as key() drops that code.
void InputService::mapGamepadButton(GamepadButton button, KeyCode key) {
    if (button >= GamepadButton::Count) return;
    auto i = static_cast<size_t>(button);
    // A held button lets go of its old key first so nothing stays stuck.
    if (impl_->padHeld[i] > 0) {
        impl_->key(impl_->padMap[i], kGamepad, false);
        impl_->key(key, kGamepad, true);
    }
    impl_->padMap[i] = key;
}
KeyCode InputService::gamepadButtonKey(GamepadButton button) const {
    return button < GamepadButton::Count ? impl_->padMap[static_cast<size_t>(button)] : KeyCode::None;
}

}  // namespace engine
