/*
 * Shows campaign quests with plain widgets: a start popup, a list of active quests with their
 * objectives, and a completion popup. The builder makes one canvas with a list area in it and
 * hands both to a component, which adds and removes widgets there as it is called. Quest state
 * stays in the quest manager; the list is a snapshot, redrawn whole by each Refresh. The popups'
 * buttons lead back to the quest manager, the vehicle screen or the scene manager.
 */
#include "game/town/quest_screens_for.h"

#include "engine/core/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/campaign/quest_manager.h"
#include "game/ironrunner/game_canvas.h"

#include <algorithm>
#include <string>

namespace game::town {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vec2;

namespace {

const char* mark(Campaign::ObjectiveState s) {
    switch (s) {
        case Campaign::ObjectiveState::Completed:
            return "[x] ";
        case Campaign::ObjectiveState::Active:
            return "[>] ";
        case Campaign::ObjectiveState::Inactive:
            break;
    }
    // Inactive lands here, as would a value outside the enum, so a string comes back in every
    // case.
    return "[ ] ";
}

// Pins a widget's rectangle in its parent.
template <class W>
W& put(W& widget, Vec2 anchor, Vec2 position) {
    // A widget without a UiElement is left where it is; either way it is returned, so creating and
    // placing fit in one expression.
    if (auto* rect = widget.object().template getComponent<engine::UiElement>()) ui::place(*rect, anchor, position);
    return widget;
}

// The vehicle screen leaves the scene; without one the scene is left directly.
void restartScene(engine::World& world) {
    if (Ironrunner::GameCanvas* screen = Ironrunner::GameCanvas::Instance.get()) {
        screen->Click_Restart();
        return;
    }
    world.scenes().reloadActiveScene();
}

void backToMenu(engine::World& world) {
    if (Ironrunner::GameCanvas* screen = Ironrunner::GameCanvas::Instance.get()) {
        screen->Click_BacktoMenu();
        return;
    }
    world.scenes().loadScene("MainMenu");
}

}  // namespace

void StandInQuestScreens::awake() { RegisterScreens(); }

void StandInQuestScreens::ShowQuest(std::shared_ptr<const Campaign::QuestData> questData) {
    SceneObject* root = canvas.get();
    if (!root || !questData) return;
    // One start popup at a time: a newer quest replaces the one on show, which closes without
    // being started.
    if (SceneObject* old = popup_.get()) world().destroy(*old);
    auto& panel = ui::createPanel(*root, "Quest Popup", {760, 420});
    put(panel, {0.5f, 0.5f}, {0, 0});
    SceneObject& p = panel.object();
    put(ui::createText(p, "Title", questData->questTitle, {700, 60}, 40), {0.5f, 1}, {0, -30});
    put(ui::createText(p, "Description", questData->description, {700, 220}, 26), {0.5f, 0.5f}, {0, 20});
    auto& start = ui::createButton(p, "ButtonStart", "START");
    put(start, {0.5f, 0}, {0, 30});
    engine::Ref<SceneObject> self = p.ref();
    // The listener holds its own share of the quest data, so the data outlives the caller's
    // pointer. The popup is held as a ref and looked up on the click, in case it has already gone.
    start.onClick.addListener(*this, [this, questData, self] {
        if (Campaign::QuestManager* quests = Campaign::QuestManager::Instance.get()) quests->StartQuest(questData);
        if (SceneObject* o = self.get()) world().destroy(*o);
    });
    popup_ = p.ref();
}

void StandInQuestScreens::Refresh() {
    SceneObject* list = questList.get();
    if (!list) return;
    // The text is a child of the backing, so clearing the list's direct children removes both.
    // This comes before the manager check, so the old list goes even when there is no manager.
    for (SceneObject* c : list->children()) world().destroy(*c);
    Campaign::QuestManager* quests = Campaign::QuestManager::Instance.get();
    if (!quests) return;
    std::string text;
    int lines = 0;
    for (const auto& q : quests->activeQuests) {
        if (!q || !q->data) continue;
        text += q->data->questTitle + "\n";
        ++lines;
        for (const auto& o : q->data->objectives) {
            text += std::string(mark(q->GetObjectiveState(o.id))) + o.description + "\n";
            // An estimate of wrapping, as the text is not measured: a description over 40 bytes
            // counts as two lines.
            lines += o.description.size() > 40 ? 2 : 1;
        }
    }
    if (lines == 0) return;
    // A dark backing keeps the lines readable over a bright sky.
    float height = std::min(380.0f, 24.0f + 27.0f * float(lines));
    auto& backing = put(ui::createPanel(*list, "Backing", {540, height}), {0, 1}, {0, 0});
    auto& t = ui::createText(backing.object(), "Quests", text, {510, height - 16}, 22, engine::TextAnchor::UpperLeft);
    put(t, {0.5f, 0.5f}, {0, 0});
}

// This popup is not kept in popup_, so ShowQuest does not replace it.
void StandInQuestScreens::ShowCompletePopup(std::shared_ptr<const Campaign::QuestData> questData, bool hasNextLevel) {
    SceneObject* root = canvas.get();
    if (!root || !questData) return;
    auto& panel = ui::createPanel(*root, "Complete Popup", {640, 380});
    put(panel, {0.5f, 0.5f}, {0, 0});
    SceneObject& p = panel.object();
    put(ui::createText(p, "Title", "QUEST COMPLETE", {600, 60}, 40), {0.5f, 1}, {0, -30});
    put(ui::createText(p, "Reward", std::to_string(questData->reward.gold), {600, 80}, 48), {0.5f, 0.5f}, {0, 30});
    auto& home = ui::createButton(p, "Button_Home", "MENU", {180, 72});
    put(home, {0, 0}, {30, 30});
    home.onClick.addListener(*this, [this] { backToMenu(world()); });
    auto& restart = ui::createButton(p, "Button_Restart", "RESTART", {180, 72});
    put(restart, {0.5f, 0}, {0, 30});
    restart.onClick.addListener(*this, [this] { restartScene(world()); });
    if (hasNextLevel) {
        auto& next = ui::createButton(p, "Button_Next", "NEXT", {180, 72});
        put(next, {1, 0}, {-30, 30});
        next.onClick.addListener(*this, [this] { restartScene(world()); });
    }
}

Campaign::QuestScreens& buildQuestScreensFor(engine::World& world) {
    // When the quest screen look is merged this becomes: return Campaign::BuildQuestScreens(world);
    auto& canvas = ui::createCanvas(world, "Quest Canvas", 20);
    auto& list = ui::createElement(canvas.object(), "Quest List", {540, 380});
    ui::place(list, {0, 1}, {24, -200});  // below the health and fuel read-outs
    SceneObject& holder = world.createObject("Quest Screens");
    auto& screens = holder.addComponent<StandInQuestScreens>();
    // The screens draw nothing until these two refs are set, since each drawing method returns
    // early without its parent object.
    screens.canvas = canvas.object().ref();
    screens.questList = list.object().ref();
    return screens;
}

}  // namespace game::town
