#pragma once
// The trigger objects in a level that report objectives to the quest manager.

#include "engine/core/object.h"

#include <string>

namespace Campaign {

// A trigger volume in a level that completes one objective when the car drives into it.
class QuestItem : public engine::Component {
public:
    // The trigger hook calls this with the object whose collider entered. Only the car counts;
    // the first time it comes, the item reports its objective, refreshes the quest list and
    // removes itself, whether or not any quest was waiting for it.
    void HandleEnter(engine::SceneObject& other);
    void onTriggerEnter(engine::Collider& other) override;

    std::string objectiveId;
};

}  // namespace Campaign
