/*
 * Builds the on-screen task list and the object that drives it. BuildTaskList makes a panel under
 * the HUD, then a TaskManager filled with the items loaded for a chain of task names, and hands it
 * the panel and an entry template. Each entry made from that template carries a TaskItemUI with
 * references to its own icon, description and counter widgets. The panel's stack component works
 * apart from the manager: it reads only the panel's children, so showing or hiding an entry is
 * enough to move the others.
 */
#include "game/kestrelway/tasks/task_list_screen.h"

#include "engine/core/world.h"
#include "engine/render/textures.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/tasks/task_manager.h"

#include <map>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;

namespace {

constexpr float kEntryWidth = 420;
constexpr float kEntryHeight = 84;
constexpr float kEntryGap = 8;

// The result is dereferenced unchecked, so the component's object must already have a UiElement.
UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }

// Maps an icon name from the task data to a built-in texture. Matching is exact and
// case-sensitive; an unknown or empty name gives the star.
engine::Sprite iconNamed(const std::string& name) {
    using engine::textures::Icon;
    static const std::map<std::string, Icon> icons = {{"Dot", Icon::Dot},       {"Ring", Icon::Ring},   {"Square", Icon::Square},
                                                      {"Triangle", Icon::Triangle}, {"Diamond", Icon::Diamond},
                                                      {"Cross", Icon::Cross},   {"Plus", Icon::Plus},   {"Arrow", Icon::Arrow},
                                                      {"Star", Icon::Star}};
    auto it = icons.find(name);
    return engine::Sprite(engine::textures::icon(it != icons.end() ? it->second : Icon::Star));
}

// Entries one under the other from the top of the panel; hidden (finished) ones take no room.
class TaskPanelStack : public engine::Component {
public:
    // Recomputes every position on each late update, so nothing has to report a change. With three
    // entries of height 84, the tops lie at 0, -92 and -184; if the second is hidden, the third
    // moves up to -92.
    void lateUpdate() override {
        float y = 0;
        for (SceneObject* child : object().children()) {
            if (!child->activeSelf()) continue;
            if (auto* r = child->getComponent<UiElement>()) {
                engine::ui::place(*r, {0, 1}, {0, -y});
                // Uses the entry's own height, so entries of different heights still stack without
                // overlapping.
                y += r->sizeDelta().y + kEntryGap;
            }
        }
    }
};

}  // namespace

// The lambda captures nothing and can be run for any number of entries. Texts start empty, and the
// images ignore raycasts so that the list doesn't catch taps meant for what lies beneath.
engine::ObjectTemplate TaskEntryTemplate() {
    return {"Task Entry", [](SceneObject& o) {
                auto& card = o.addComponent<UiElement>();
                card.setSizeDelta({kEntryWidth, kEntryHeight});
                auto& back = o.addComponent<engine::UiImage>();
                back.sprite = engine::ui::skin().roundedSmall;
                back.color = Color{0.05f, 0.06f, 0.09f, 0.72f};
                back.raycastTarget = false;
                auto& entry = o.addComponent<TaskItemUI>();
                engine::UiImage& icon = engine::ui::createImage(o, "Image", {44, 44}, {}, Color::rgb8(255, 158, 51));
                icon.raycastTarget = false;
                engine::ui::place(rectOf(icon), {0, 0.5f}, {18, 0});
                entry.Image = engine::Ref<engine::UiImage>(icon);
                engine::Text& text = engine::ui::createText(o, "Description", "", {290, 76}, 22, engine::TextAnchor::MiddleLeft);
                engine::ui::place(rectOf(text), {0, 0.5f}, {76, 0});
                entry.Description = engine::Ref<engine::Text>(text);
                engine::UiImage& badge = engine::ui::createImage(o, "Counter_Image", {44, 44}, engine::ui::skin().disc,
                                                                 Color::rgb8(52, 110, 214));
                badge.raycastTarget = false;
                engine::ui::place(rectOf(badge), {1, 0.5f}, {-14, 0});
                // The number is a child of the badge, so it follows the badge when that is moved
                // or hidden.
                engine::Text& count = engine::ui::createText(badge.object(), "Counter_Text", "", {44, 44}, 24,
                                                             engine::TextAnchor::MiddleCenter);
                count.bold = true;
                count.wrap = false;
                rectOf(count).stretchToParent();
                entry.Counter_Image = engine::Ref<engine::UiImage>(badge);
                entry.Counter_Text = engine::Ref<engine::Text>(count);
            }};
}

// The order here is the order of the chain, and the names are the keys given to LoadTaskItems, so
// a changed spelling must match the task data. The static vector keeps the returned reference
// valid.
const std::vector<std::string>& TownLifeTaskChain() {
    static const std::vector<std::string> chain = {
        "01 Find the Key",      "02 Open the House", "03 Read the Note", "04 Clean Up",
        "05 Take Out the Rubbish", "06 Meet the Seller", "07 Buy a Decoration", "08 Decorate",
        "09 Hang a Poster",     "10 Repair",         "11 Eat and Drink", "12 Sleep"};
    return chain;
}

TaskManager& BuildTaskList(engine::World& world, SceneObject& hud, const std::vector<std::string>& chain) {
    // Tall enough for two entries: 2 * 84 + 8 = 176. The stack doesn't check this height, so
    // further visible entries run on below the panel.
    UiElement& panel = engine::ui::createElement(hud, "Panel_Task", {kEntryWidth, 2 * kEntryHeight + kEntryGap});
    engine::ui::place(panel, {0, 1}, {24, -304});
    panel.object().addComponent<TaskPanelStack>();

    SceneObject& o = world.createObject("Task Manager");
    auto& tasks = o.addComponent<TaskManager>();
    tasks.Tasks = LoadTaskItems(world, chain);
    // Iterates by reference so that the icon lands in the manager's stored item and not in a copy.
    for (TaskItem& t : tasks.Tasks) t.Icon = iconNamed(t.IconName);
    tasks.TaskTemplate = TaskEntryTemplate();
    tasks.Panel_Task = panel.object().ref();
    tasks.Sprite_Tick = engine::ui::skin().checkmark;
    // Progress is the player's: a restart goes on where the chain stood.
    tasks.ResetOnStart = false;
    tasks.AssignTheTaskOnStart = true;
    return tasks;
}

}  // namespace Kestrelway
