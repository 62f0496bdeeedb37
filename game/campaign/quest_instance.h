#pragma once
// One running quest: a definition plus one state per objective. Objectives are done strictly
// in order; finishing one switches on the next one's quest item, finishing the last pays.

#include "game/campaign/quest_data.h"

#include <memory>
#include <string>
#include <vector>

namespace Campaign {

class QuestInstance {
public:
    // Activates objective 0 and its quest item in the current level. A null definition is
    // taken as an empty one (with a warning) so the instance is always safe to use.
    explicit QuestInstance(std::shared_ptr<const QuestData> data);

    bool IsCompleted() const;
    // Completes the first Active objective with this id (ids compare exactly); anything else
    // is ignored silently, since every running quest hears every item.
    void UpdateObjective(const std::string& objectiveId);
    // The state of the first objective with this id; Inactive, with a warning, when none has it.
    ObjectiveState GetObjectiveState(const std::string& objectiveId) const;

    // The state of objective `index`. Restored states may not match the objective count:
    // missing entries read as Inactive and extra ones are never consulted.
    ObjectiveState StateAt(size_t index) const;

    std::shared_ptr<const QuestData> data;
    std::vector<ObjectiveState> objectiveStates;

private:
    void SetState(size_t index, ObjectiveState state);
    void GiveReward();
};

}  // namespace Campaign
