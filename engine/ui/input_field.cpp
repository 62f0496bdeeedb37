/*
 * Edits a string while the field has the focus. A click starts the edit, and each update then
 * takes presses, typed text and keys from the InputService. Edits go through setText, which
 * applies the limit, refreshes the display and announces a real change. The edit ends in
 * deactivate, after a press elsewhere, Return, Escape or disabling, and onEndEdit then gets the
 * text. Limits count code points, while the string itself is UTF-8.
 */
#include "engine/ui/input_field.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

// The next code point of `s` from `i` (moving `i` past it); invalid bytes come back one at a
// time as themselves.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and the shifts
    // below would not match.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    const int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    // Covers plain ASCII (0) and bytes that cannot start a sequence (-1).
    if (extra <= 0) {
        ++i;
        return b0;
    }
    char32_t cp = extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k <= extra; ++k) {
        // The sequence is cut short or broken, so just its lead byte is used up and the next call
        // starts at the byte after it.
        if (i + size_t(k) >= s.size() || (byte(i + size_t(k)) >> 6) != 0x2) {
            ++i;
            return b0;
        }
        cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

// U+20AC becomes E2 82 AC. A lone invalid byte such as 0xE9, handed over as itself, is written as
// the two bytes C3 A9, so typed text is stored as well-formed UTF-8.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Keeps out the control ranges below 0x20 and from 0x7F to 0x9F, so newlines and tabs are dropped
// unless acceptsCharacter lets them in.
bool printable(char32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && cp <= 0x10FFFF; }

// The text cut to `limit` code points.
std::string cut(const std::string& s, int limit) {
    // Zero or less means no limit.
    if (limit <= 0) return s;
    size_t i = 0;
    int n = 0;
    while (i < s.size() && n < limit) {
        nextCodePoint(s, i);
        ++n;
    }
    return s.substr(0, i);
}

}  // namespace

size_t InputField::length(const std::string& utf8) {
    size_t i = 0, n = 0;
    while (i < utf8.size()) {
        nextCodePoint(utf8, i);
        ++n;
    }
    return n;
}

void InputField::setText(const std::string& text) {
    const std::string before = text_;
    setTextWithoutNotify(text);
    // Compared after the cut: with a limit of 3, setting "abcd" over "abc" announces nothing.
    if (text_ != before) onValueChanged.invoke(text_);
}

void InputField::setTextWithoutNotify(const std::string& text) {
    text_ = cut(text, characterLimit);
    refresh();
}

void InputField::activate() {
    if (focused_ || !isInteractable()) return;
    focused_ = true;
    // Starts the blink at its visible half.
    caretClock_ = 0;
    if (auto* input = world().service<InputService>()) input->setTextInputActive(true);
    refresh();
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before the event goes out, so a handler that calls deactivate() again returns at
    // once and the event is not repeated.
    focused_ = false;
    if (auto* input = world().service<InputService>()) input->setTextInputActive(false);
    refresh();
    onEndEdit.invoke(text_);
}

void InputField::onPointerClick(const PointerEvent&) { activate(); }

void InputField::onDisable() {
    // Ends a running edit first, so that text input is not left switched on for a disabled field.
    deactivate();
    Selectable::onDisable();
}

void InputField::type(const std::string& utf8) {
    // Collected in a copy and set once, so a burst of characters causes a single change event.
    std::string next = text_;
    size_t count = length(next);
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (characterLimit > 0 && count >= size_t(characterLimit)) break;
        // A custom filter replaces the printable check altogether. Refused characters do not count
        // towards the limit.
        const bool ok = acceptsCharacter ? acceptsCharacter(cp) : printable(cp);
        if (!ok) continue;
        appendUtf8(next, cp);
        ++count;
    }
    if (next != text_) setText(next);
}

void InputField::update() {
    if (!focused_) return;
    auto* input = world().service<InputService>();
    if (!input) return;
    // Unscaled time keeps the caret blinking when game time is slowed or stopped.
    caretClock_ += world().time().unscaledDeltaTime;
    // A press anywhere but on the field ends the edit.
    for (const PointerInput& p : input->pointerEvents()) {
        if (p.phase != PointerPhase::Down) continue;
        auto* rect = object().getComponent<UiElement>();
        if (!rect || !rect->containsScreenPoint(p.position)) {
            // Text typed in this same frame is dropped with the edit.
            deactivate();
            return;
        }
    }
    if (!input->inputString().empty()) type(input->inputString());
    if (input->getKeyDown(KeyCode::Backspace) && !text_.empty()) {
        // Drop the last code point: back over continuation bytes.
        size_t end = text_.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text_[end]) >> 6) == 0x2) --end;
        // For the bytes 61 C3 A9, `end` moves from 2 back to 1, leaving "a".
        setText(text_.substr(0, end));
    }
    // Checked after the typed text, so characters from the same frame are part of what onEndEdit
    // gets. Escape keeps the text just as Return does.
    if (input->getKeyDown(KeyCode::Return) || input->getKeyDown(KeyCode::KeypadEnter) ||
        input->getKeyDown(KeyCode::Escape)) {
        deactivate();
        return;
    }
    // Needed even without a key, since the caret depends on the clock.
    refresh();
}

void InputField::refresh() {
    if (Text* t = textComponent.get()) {
        // On for half a second, then off for half: 0.3 s gives 0 and shows it, 0.7 s gives 1 and
        // hides it. The caret is added to the shown text alone, not to text_.
        const bool caret = focused_ && int(caretClock_ * 2) % 2 == 0;
        t->text = text_ + (caret ? "|" : "");
    }
    if (Text* p = placeholder.get()) p->object().setActive(text_.empty() && !focused_);
}

namespace ui {

InputField& createInputField(SceneObject& parent, std::string name, Vec2 size, std::string placeholderText) {
    UiImage& back = createImage(parent, name, size, skin().roundedSmall, skin().track);
    SceneObject& o = back.object();
    auto& field = o.addComponent<InputField>();
    field.targetGraphic = &back;
    // Half the field's height, up to the skin's size: a height of 40 asks for 20.
    const float font = std::min(size.y * 0.5f, skin().fontSize);
    Text& text = createText(o, "Text", "", size, font, TextAnchor::MiddleLeft);
    text.wrap = false;
    text.color = skin().text;
    auto* tr = text.object().getComponent<UiElement>();
    tr->stretchToParent({18, 18, 4, 4});
    Text& hint = createText(o, "Placeholder", std::move(placeholderText), size, font, TextAnchor::MiddleLeft);
    hint.wrap = false;
    hint.color = skin().textDim;
    hint.object().getComponent<UiElement>()->stretchToParent({18, 18, 4, 4});
    field.textComponent = &text;
    field.placeholder = &hint;
    // Must follow the two assignments above, as it sets the placeholder's visibility through them.
    field.setTextWithoutNotify("");
    return field;
}

}  // namespace ui

}  // namespace engine
