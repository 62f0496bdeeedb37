/*
 * Converts key codes to printable names and back through one table indexed by the code's numeric
 * value. The table must follow the enum's order entry for entry, since only position ties a name
 * to its code. Both directions share it, so the name of a real key converts back to the same key.
 */
#include "engine/input/key_code.h"

#include <array>
#include <cctype>

namespace engine {

namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCodeCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "CapsLock",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Quote", "BackQuote", "Comma",
    "Period", "Slash",
    "Pause", "Print", "Menu",
    "Mouse0", "Mouse1", "Mouse2",
};
// clang-format on

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower needs an unsigned char value, so a negative char, such as a byte of UTF-8 text,
        // is cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view keyName(KeyCode key) {
    auto i = static_cast<size_t>(key);
    // Count and larger values, as from a stale setting, read as "None" instead of indexing past
    // the table.
    return i < kNames.size() ? kNames[i] : kNames[0];
}

std::optional<KeyCode> keyFromName(std::string_view name) {
    for (size_t i = 1; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<KeyCode>(i);
    }
    // Reached only without an exact match: "mouse0" fails above and finds Mouse0 here.
    for (size_t i = 1; i < kNames.size(); ++i) {
        if (equalsIgnoreCase(kNames[i], name)) return static_cast<KeyCode>(i);
    }
    // None is a valid answer, distinct from the empty result for an unknown name.
    if (equalsIgnoreCase(name, "None")) return KeyCode::None;
    return std::nullopt;
}

}  // namespace engine
