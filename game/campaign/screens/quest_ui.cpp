#include "game/campaign/screens/quest_ui.h"

#include "engine/core/log.h"
#include "engine/ui/ui_element.h"
#include "game/campaign/quest_manager.h"
#include "game/common/single_instance.h"
#include "game/campaign/screens/complete_popup.h"
#include "game/campaign/screens/objective_item.h"
#include "game/campaign/screens/quest_panel.h"
#include "game/campaign/screens/quest_popup.h"
#include "game/campaign/screens/vehicle_screen_link.h"

#include <string>
#include <vector>

namespace Campaign {

namespace {

// A copy of `recipe` under `parent` with its component T, or null (and a warning) when the
// template is missing or makes something else.
template <class T>
T* Make(engine::World& world, const engine::ObjectTemplate& recipe, engine::SceneObject* parent, const char* what) {
    if (!recipe) {
        engine::Log::warning("QuestUI has no {} template", what);
        return nullptr;
    }
    if (!parent) {
        engine::Log::warning("QuestUI has nowhere to put the {}", what);
        return nullptr;
    }
    engine::SceneObject& made = world.instantiate(recipe, parent);
    // The copy is placed at the world origin, which on a screen canvas is its lower-left corner;
    // the screens' templates are all anchored with no offset (the stacks place the rest).
    if (auto* element = made.getComponent<engine::UiElement>()) element->setAnchoredPosition({0, 0});
    T* component = made.getComponent<T>();
    if (!component) {
        engine::Log::warning("QuestUI: the {} template makes no {}", what, what);
        world.destroy(made);
    }
    return component;
}

}  // namespace

void QuestUI::awake() {
    if (RegisterScreens()) instance_ = engine::Ref<QuestUI>(this);
}

void QuestUI::ShowQuest(std::shared_ptr<const QuestData> questData) {
    if (!questData) {
        engine::Log::warning("QuestUI: no quest to offer");
        return;
    }
    auto* popup = Make<QuestPopup>(world(), questPopupTemplate, rootUi.get(), "quest popup");
    if (!popup) return;
    engine::Ref<engine::SceneObject> popupObject = popup->object().ref();
    engine::World* w = &world();
    popup->Setup(questData->questTitle, questData->description, [questData, popupObject, w] {
        engine::SceneObject* shown = popupObject.get();
        if (!shown || shown->isDestroyed()) return;  // a second tap in the frame it went
        if (QuestManager* manager = QuestManager::Instance.get()) {
            manager->StartQuest(questData);
        } else {
            engine::Log::warning("The quest popup's start button found no quest manager; {} is not started",
                                 questData->questTitle);
        }
        w->destroy(*shown);
    });
}

void QuestUI::Refresh() {
    engine::SceneObject* list = questListPanel.get();
    if (!list) {
        engine::Log::warning("QuestUI has no quest list panel to fill");
        return;
    }
    const std::vector<engine::SceneObject*> old = list->children();
    for (engine::SceneObject* child : old) {
        // Hidden now so the old list is never drawn beside the new one; gone at the frame's end.
        child->setActive(false);
        world().destroy(*child);
    }
    QuestManager* manager = QuestManager::Instance.get();
    if (!manager) return;
    for (const auto& quest : manager->activeQuests) {
        auto* panel = Make<QuestPanel>(world(), questPanelTemplate, list, "quest panel");
        if (!panel) return;
        panel->Setup(quest->data->questTitle + " \u2014 " + quest->data->description);
        for (const QuestObjectiveData& objective : quest->data->objectives) {
            engine::SceneObject* content = panel->Content() ? panel->Content() : &panel->object();
            auto* line = Make<ObjectiveItem>(world(), objectiveTemplate, content, "objective line");
            if (!line) return;
            line->Setup(objective.description, quest->GetObjectiveState(objective.id));
        }
    }
}

void QuestUI::ShowCompletePopup(std::shared_ptr<const QuestData> questData, bool hasNextLevel) {
    if (!questData) {
        engine::Log::warning("QuestUI: a completion popup without a quest");
        return;
    }
    auto* popup = Make<CompletePopup>(world(), completePopupTemplate, rootUi.get(), "completion popup");
    if (!popup) return;
    engine::World* w = &world();
    popup->Setup(std::to_string(questData->reward.gold), [w] { BackToMenu(*w); }, [w] { RestartLevel(*w); },
                 hasNextLevel);
}

}  // namespace Campaign
