#pragma once
// Ready-made widgets in the default skin. Each call builds the objects of one widget under
// `parent` (a canvas or any widget) and returns its main component; the children are reachable
// through the hierarchy ("Label", "Fill", "Handle", ...). Sizes are canvas units.

#include "engine/core/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"

#include <string>
#include <vector>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace engine::ui {

Canvas& createCanvas(World& world, std::string name = "Canvas", int sortOrder = 0);
// Pins the element at `anchor` of its parent (also its pivot) with an offset: {0, 1} and
// {20, -20} put it 20 units in from the top-left corner.
void place(UiElement& element, Vec2 anchor, Vec2 position);

// An empty rectangle, to group and lay out other widgets.
UiElement& createElement(SceneObject& parent, std::string name, Vec2 size);
UiImage& createImage(SceneObject& parent, std::string name, Vec2 size, Sprite sprite = {},
                     Color color = Color::white());
// A rounded panel with a faint rim.
UiImage& createPanel(SceneObject& parent, std::string name, Vec2 size);
Text& createText(SceneObject& parent, std::string name, std::string text, Vec2 size, float fontSize = 30,
                 TextAnchor alignment = TextAnchor::MiddleCenter);
// A rounded button with a bold "Label" child.
Button& createButton(SceneObject& parent, std::string name, std::string label, Vec2 size = {320, 84});
// A check box ("Background" with a "Checkmark") and a "Label" beside it; the whole row is pressable.
Toggle& createToggle(SceneObject& parent, std::string name, std::string label, Vec2 size = {360, 56}, bool on = true);
// A track, a "Fill" up to the value and a round "Handle".
Slider& createSlider(SceneObject& parent, std::string name, Vec2 size = {420, 44}, float min = 0, float max = 1,
                     float value = 0);
// A field showing the chosen option ("Label") with a caret; opens a list of the options.
Dropdown& createDropdown(SceneObject& parent, std::string name, std::vector<std::string> options,
                         Vec2 size = {360, 64});
// A rounded bar; the returned "Fill" image's fill amount is the bar's value.
UiImage& createBar(SceneObject& parent, std::string name, Vec2 size, Color fill);
// An invisible area that only catches pointers.
TouchCatcher& createTouchCatcher(SceneObject& parent, std::string name, Vec2 size);

}  // namespace engine::ui
