/*
 * Recomputes a widget's width, or its place, from its parent's present size on awake and on each
 * late update, so a resized or turned screen is followed without any event. Both routines do
 * nothing for an object that has no UI element or no parent element.
 */
#include "game/frontend/fit_width.h"

#include "engine/ui/ui_element.h"

#include <algorithm>

namespace game::frontend {

void FitWidth::apply() {
    auto* element = object().getComponent<engine::UiElement>();
    if (!element) return;
    engine::UiElement* parent = element->parentElement();
    if (!parent) return;
    // With the defaults a parent 720 wide gives 720 - 80 = 640, one 1200 wide gives the 900 cap,
    // and one under 80 gives 0 instead of a negative width.
    float width = std::max(0.0f, std::min(maxWidth, parent->size().x - 2 * margin));
    if (element->sizeDelta().x != width) element->setSizeDelta({width, element->sizeDelta().y});
}

}  // namespace game::frontend

namespace game::frontend {

void OrientationPlace::apply() {
    auto* element = object().getComponent<engine::UiElement>();
    if (!element) return;
    engine::UiElement* parent = element->parentElement();
    if (!parent) return;
    engine::Vec2 size = parent->size();
    // A square parent counts as landscape.
    bool upright = size.y > size.x;
    engine::Vec2 anchor = upright ? portraitAnchor : landscapeAnchor;
    engine::Vec2 position = upright ? portraitPosition : landscapePosition;
    if (element->anchorMin() != anchor || element->anchorMax() != anchor) element->setAnchors(anchor, anchor);
    if (element->pivot() != anchor) element->setPivot(anchor);
    if (element->anchoredPosition() != position) element->setAnchoredPosition(position);
}

}  // namespace game::frontend
