#pragma once
// Widgets the player presses: buttons, toggles, sliders and dropdowns. Each listens to the
// pointer hooks of its own object and tints its target graphic by state. Value listeners fire
// only when a value really changes.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_event.h"

#include <string>
#include <vector>

namespace engine {

class Text;
class UiElement;

// Colours multiplied over the target graphic per state.
struct ColorTint {
    Color normal{1, 1, 1, 1};
    Color highlighted{0.92f, 0.94f, 1, 1};
    Color pressed{0.72f, 0.74f, 0.8f, 1};
    Color selected{0.96f, 0.97f, 1, 1};
    Color disabled{0.62f, 0.62f, 0.62f, 0.55f};
    float fadeDuration = 0.08f;  // seconds of real time
};

class Selectable : public Component {
public:
    Ref<Graphic> targetGraphic;
    ColorTint colors;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Interactable, enabled, active, and no canvas group above switched it off.
    bool isInteractable() const;
    bool isPressed() const { return !pressing_.empty(); }
    bool isHovered() const { return hovered_; }
    bool isSelected() const;

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;

    // Called by the user-interface service while it lays the canvas out.
    virtual void refreshVisual(float realDeltaTime);
    void setHovered(bool on) { hovered_ = on; }
    void setAllowedByGroups(bool on) { allowedByGroups_ = on; }

private:
    std::vector<int> pressing_;  // pointer ids holding it down
    Color current_{1, 1, 1, 1};
    bool interactable_ = true;
    bool hovered_ = false;
    bool allowedByGroups_ = true;
};

class Button : public Selectable {
public:
    UiEvent<> onClick;

    void onPointerClick(const PointerEvent& e) override;
    // As if clicked (when interactable).
    void press();
    // The text on the button (the first one below it), if any.
    Text* label() const;
};

class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;  // the check mark, shown while on
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }

    void onPointerClick(const PointerEvent& e) override;
    void refreshVisual(float realDeltaTime) override;

private:
    bool isOn_ = true;
    float checkAlpha_ = -1;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    Ref<UiElement> fillRect;    // stretched from the start to the value
    Ref<UiElement> handleRect;  // placed at the value
    SliderDirection direction = SliderDirection::LeftToRight;
    UiEvent<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // The value is clamped into the new range (and listeners hear if that changed it).
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);

    float value() const { return value_; }
    // Clamped to the range, rounded for whole numbers; not-a-number keeps the value.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void refreshVisual(float realDeltaTime) override;

private:
    void set(float v, bool notify);
    void setFromPointer(const PointerEvent& e);
    void updateRects();
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

// A button showing one of its options that opens a list of all of them.
class Dropdown : public Selectable {
public:
    Ref<Text> captionText;  // shows the chosen option
    UiEvent<int> onValueChanged;
    float itemHeight = 56;  // list rows, canvas units
    float listFontSize = 28;

    const std::vector<std::string>& options() const { return options_; }
    void addOptions(const std::vector<std::string>& options);
    void addOption(std::string option);
    void clearOptions();

    int value() const { return value_; }
    // Clamped to the options; shows the new value.
    void setValue(int v);
    void setValueWithoutNotify(int v);
    // Writes the chosen option into the caption.
    void refreshShownValue();

    bool isExpanded() const { return static_cast<bool>(list_); }
    void show();
    void hide();

    void onPointerClick(const PointerEvent& e) override;
    void onDisable() override;
    void onDestroy() override;

    // Used by the list rows.
    void choose(int index);

private:
    void set(int v, bool notify);
    std::vector<std::string> options_;
    int value_ = 0;
    Ref<SceneObject> list_;
    Ref<SceneObject> blocker_;
};

}  // namespace engine
