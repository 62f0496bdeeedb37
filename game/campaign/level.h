#pragma once
// The campaign's levels: each level root groups the level's world and its quest items and
// offers one quest. The level manager plays the level the player has reached (stored "Level").

#include "engine/core/object.h"
#include "engine/core/operations.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/campaign/quest_data.h"

#include <memory>
#include <vector>

namespace Campaign {

class QuestItem;

class Level : public engine::Component {
public:
    struct LevelData {
        // Entry i belongs to objective i of the level's quest; all start switched off.
        std::vector<engine::Ref<QuestItem>> QuestItems;
        std::shared_ptr<const Campaign::QuestData> QuestData;
    };

    const LevelData& Data() const { return levelData; }
    // Offers the level's quest through the quest popup.
    void Run();

    LevelData levelData;
};

class LevelManager : public engine::Component {
    static inline engine::Ref<LevelManager> instance_;

public:
    static inline const engine::Ref<LevelManager>& Instance = instance_;

    // Seconds of game time between the scene starting and the level being switched on.
    static constexpr float kStartDelay = 1.5f;

    void awake() override;
    void start() override;

    bool HasNextLevel() const;
    // Moves the stored level on after a completed quest; the level on screen stays until the
    // scene is loaded again.
    void NextLevel();
    // Switches on quest item `index` of the current level.
    void ActiveLevelQuestItem(int index);

    std::vector<engine::Ref<Level>> Levels;
    int currentLevel = 0;

private:
    engine::Routine StartLevel();
    Level* CurrentLevelObject() const;
};

}  // namespace Campaign
