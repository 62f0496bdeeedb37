#pragma once
// Keys by our own code. The names are the ones the game prints for the player ("E TO GRAB"),
// so they never change once shipped: settings may store them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// clang-format off
enum class KeyCode : uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, CapsLock,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, BackQuote, Comma, Period, Slash,
    Pause, Print, Menu,
    // The mouse buttons as keys, so a binding may name either.
    Mouse0, Mouse1, Mouse2,
    Count
};
// clang-format on

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);

// "E", "Space", "LeftShift", "Alpha1", "UpArrow", "F12", "Mouse0"; "None" for None and unknown values.
std::string_view keyName(KeyCode key);
// Exact name first, then ignoring case; nothing for an unknown name.
std::optional<KeyCode> keyFromName(std::string_view name);

}  // namespace engine
