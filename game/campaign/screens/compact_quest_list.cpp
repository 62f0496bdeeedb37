/*
 * Decides anew each frame which parts of the quest list are visible. The Tab key and the toggle
 * button both flip `expanded`, and lateUpdate() alone applies it to titles and lines. Which
 * objective is current is not stored but read from the line's tick and frame opacity, so
 * isCurrent() must stay in step with ObjectiveItem::Setup.
 */
#include "game/campaign/screens/compact_quest_list.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/campaign/screens/objective_item.h"
#include "game/campaign/screens/quest_panel.h"
#include "game/frontend/ui_look.h"

#include <string>

namespace Campaign {

namespace {

constexpr float kShortTitleHeight = 30;

// The line to do now: its box is empty and it is drawn at full strength.
bool isCurrent(const ObjectiveItem& line) {
    // The tick's own flag is read, not its state in the hierarchy, since a line hidden by this
    // list would make its tick look inactive.
    const bool ticked = line.togleComplete && line.togleComplete->object().activeSelf();
    // Setup gives the frame alpha 1.0 when active and 0.5 when inactive or completed; 0.75 lies
    // midway.
    return !ticked && line.frame && line.frame->color.a > 0.75f;
}

std::string questTitleOf(const std::string& heading) {
    const std::string dash = " \u2014 ";
    const size_t at = heading.find(dash);
    return at == std::string::npos ? heading : heading.substr(0, at);
}

void compactTitle(QuestPanel& panel, bool expanded) {
    engine::Text* front = panel.title1.get();
    engine::Text* shadow = panel.title2.get();
    if (!front || !shadow) return;
    engine::SceneObject& holder = shadow->object();
    engine::SceneObject* brief = holder.findChild("ShortTitle");
    // The short title is made the first time a panel is compacted and found by name from then on.
    if (!brief && !expanded) {
        engine::Text& t = engine::ui::createText(holder, "ShortTitle", "", {100, kShortTitleHeight}, front->fontSize,
                                                 engine::TextAnchor::MiddleLeft);
        t.bold = true;
        t.wrap = false;
        t.color = front->color;
        t.object().getComponent<engine::UiElement>()->stretchToParent();
        brief = &t.object();
    }
    // Only the Text components are switched off: ShortTitle hangs under the shadow's object and
    // would vanish with it.
    front->setEnabled(expanded);
    shadow->setEnabled(expanded);
    if (auto* fit = holder.getComponent<game::frontend::FitTextHeight>()) fit->setEnabled(expanded);
    if (brief) {
        brief->setActive(!expanded);
        // Copied on each pass, so a changed heading reaches the short title too.
        if (auto* t = brief->getComponent<engine::Text>()) t->text = questTitleOf(front->text);
    }
    // Expanding sets no height here; that is left to the fitter enabled above.
    if (!expanded) {
        if (auto* rect = holder.getComponent<engine::UiElement>()) {
            rect->setSizeDelta({rect->sizeDelta().x, kShortTitleHeight});
        }
    }
}

}  // namespace

void CompactQuestList::update() {
    auto* input = world().service<engine::InputService>();
    if (input && input->getKeyDown(engine::KeyCode::Tab)) Toggle();
}

void CompactQuestList::Toggle() { expanded = !expanded; }

void CompactQuestList::lateUpdate() {
    if (engine::Button* b = toggleButton.get()) {
        if (engine::Text* label = b->label()) label->text = expanded ? "-" : "+";
    }
    for (engine::SceneObject* child : object().children()) {
        if (child->isDestroyed()) continue;
        auto* panel = child->getComponent<QuestPanel>();
        if (!panel) continue;
        compactTitle(*panel, expanded);
        engine::SceneObject* content = panel->Content();
        if (!content) continue;
        for (engine::SceneObject* lineObject : content->children()) {
            const auto* line = lineObject->getComponent<ObjectiveItem>();
            if (!line) continue;
            const bool shown = expanded || isCurrent(*line);
            if (lineObject->activeSelf() != shown) lineObject->setActive(shown);
        }
    }
}

}  // namespace Campaign
