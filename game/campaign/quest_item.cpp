/*
 * Turns the car's entry into a trigger volume into a reported objective. onTriggerEnter passes the
 * entering object to HandleEnter, which informs the quest manager, then the quest screens, and
 * finally queues its own object for destruction.
 */
#include "game/campaign/quest_item.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/quest_screens.h"

namespace Campaign {

void QuestItem::HandleEnter(engine::SceneObject& other) {
    // Destruction waits for the end of the frame; the item must not fire twice before then.
    if (object().isDestroyed() || !object().activeInHierarchy()) return;
    if (!other.compareTag("Car")) return;

    if (QuestManager* manager = QuestManager::Instance.get()) {
        manager->UpdateQuest(objectiveId);
    } else {
        engine::Log::warning("Quest item {} was reached but the scene has no quest manager", objectiveId);
    }
    if (QuestScreens* screens = QuestScreens::Current()) {
        // Must follow UpdateQuest, or the rebuilt list would still show the old objective states.
        screens->Refresh();
    } else {
        engine::Log::warning("Quest item {} was reached but the scene has no quest screens", objectiveId);
    }
    world().destroy(object());
}

void QuestItem::onTriggerEnter(engine::Collider& other) { HandleEnter(other.object()); }

}  // namespace Campaign
