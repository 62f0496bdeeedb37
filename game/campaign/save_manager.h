#pragma once
// The campaign's bridge to the stored settings: the running quests under "quests" and the
// wallet under "Money" (which the simulation's wallet shares).

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/campaign/quest_data.h"
#include "game/ironrunner/wallet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Campaign {

struct QuestSaveData {
    std::string questTitle;
    std::vector<ObjectiveState> objectiveStates;
};

struct QuestSaveDataWrapper {
    std::vector<QuestSaveData> quests;
};

// {"quests":[{"questTitle":"Q","objectiveStates":[2,1,0]}]}: compact, members in this order.
std::string WriteQuestSaveRecord(const QuestSaveDataWrapper& wrapper);
// The record, or nullopt with `problem` saying what is wrong with the text. A record is taken
// whole or not at all.
std::optional<QuestSaveDataWrapper> ReadQuestSaveRecord(std::string_view text, std::string& problem);

class SaveManager : public Ironrunner::Wallet {
    static inline engine::Ref<SaveManager> instance_;

public:
    static inline const engine::Ref<SaveManager>& Instance = instance_;

    void awake() override;

    // Stores the quest manager's quests under "quests" and flushes the store.
    void SaveQuests();
    // Appends the stored quests to the quest manager's list; a record that cannot be read
    // restores nothing and stays stored as it is.
    void LoadQuests();
    void SaveMoney(int money);
    int GetMoney() override;
};

}  // namespace Campaign
