#pragma once
// A one-line text field: pressing it gives it the focus (and asks the platform for text input,
// which brings up a phone's keyboard); typed characters are added up to the limit, Backspace
// takes the last one away, Return, Escape or a press elsewhere ends the edit.
//
//   auto& name = ui::createInputField(panel, "ProfileName", {480, 64}, "Your name");
//   name.characterLimit = 24;
//   name.onEndEdit.addListener([](const std::string& text) { ... });

#include "engine/ui/selectable.h"

#include <functional>
#include <string>

namespace engine {

class InputField : public Selectable {
public:
    Ref<Text> textComponent;  // shows the text (and the caret while editing)
    Ref<Text> placeholder;    // shown while the text is empty and the field is not edited
    // Characters (code points), 0 for no limit.
    int characterLimit = 0;
    // Decides for each typed character whether it is taken; every printable one by default.
    std::function<bool(char32_t)> acceptsCharacter;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit) and tells the listeners when it changed.
    void setText(const std::string& text);
    void setTextWithoutNotify(const std::string& text);
    bool isFocused() const { return focused_; }
    void activate();
    void deactivate();

    void onPointerClick(const PointerEvent& e) override;
    void onDisable() override;
    void update() override;

    // Code points of UTF-8 text; invalid bytes count as one each.
    static size_t length(const std::string& utf8);

private:
    void refresh();
    void type(const std::string& utf8);

    std::string text_;
    bool focused_ = false;
    float caretClock_ = 0;
};

namespace ui {
// A rounded field with a "Text" and a dimmed "Placeholder" child.
InputField& createInputField(SceneObject& parent, std::string name, Vec2 size, std::string placeholder = {});
}  // namespace ui

}  // namespace engine
