/*
 * Places child UI elements by writing their anchors, pivots and positions each late update, in a
 * column or in a centred row. A column inside another column waits for the outermost one, which
 * recurses downwards, so inner heights are settled before outer ones read them. Children that are
 * inactive, destroyed or without a UiElement take no room.
 */
#include "game/campaign/screens/stack_layout.h"

#include "engine/ui/ui_element.h"

#include <vector>

namespace Campaign {

void StackLayout::lateUpdate() {
    // The outermost stack arranges the nested ones.
    for (engine::SceneObject* p = object().parent(); p; p = p->parent()) {
        // Any ancestor counts, not just the direct parent, so one stack per chain starts the pass.
        if (p->getComponent<StackLayout>()) return;
    }
    Arrange();
}

// With paddings of 10, spacing 8 and children 30 and 40 high, the children start at 10 and 48 and
// the result is 98.
float StackLayout::Arrange() {
    float y = paddingTop;
    bool first = true;
    for (engine::SceneObject* child : object().children()) {
        if (!child->activeSelf() || child->isDestroyed()) continue;
        auto* element = child->getComponent<engine::UiElement>();
        if (!element) continue;
        // Must come before the height is read below, because a nested stack with fitHeight changes
        // its own height here.
        if (auto* nested = child->getComponent<StackLayout>()) nested->Arrange();
        if (!first) y += spacing;
        first = false;
        float height = element->sizeDelta().y;
        element->setAnchors({0, 1}, {1, 1});
        element->setPivot({0.5f, 1});
        element->setSizeDelta({-2 * paddingSide, height});
        element->setAnchoredPosition({0, -y});
        y += height;
    }
    y += paddingBottom;
    if (fitHeight) {
        // Written only on a change, so a settled layout leaves its own element alone.
        if (auto* own = object().getComponent<engine::UiElement>(); own && own->sizeDelta().y != y) {
            own->setSizeDelta({own->sizeDelta().x, y});
        }
    }
    return y;
}

void RowLayout::Arrange() {
    std::vector<engine::UiElement*> shown;
    float total = 0;
    for (engine::SceneObject* child : object().children()) {
        if (!child->activeSelf() || child->isDestroyed()) continue;
        if (auto* element = child->getComponent<engine::UiElement>()) {
            shown.push_back(element);
            total += element->sizeDelta().x;
        }
    }
    if (shown.empty()) return;
    total += spacing * float(shown.size() - 1);
    // Widths 100 and 60 with spacing 20 total 180, so x starts at -90 and the centres land at -40
    // and 60.
    float x = -total * 0.5f;
    for (engine::UiElement* element : shown) {
        float width = element->sizeDelta().x;
        element->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        element->setPivot({0.5f, 0.5f});
        element->setAnchoredPosition({x + width * 0.5f, 0});
        x += width + spacing;
    }
}

}  // namespace Campaign
