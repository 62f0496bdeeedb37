/*
 * Builds a playable campaign world and records what the game asks of its quest screens. The
 * builder creates the managers and screens first, then the levels with their items, links them
 * all, and only then flushes creation so that the components start up on a complete scene. Stored
 * values a test wants the managers to find, such as the level, must therefore be set before the
 * scene is built. From then on the screens note each request beside the stored state of that
 * moment, and the fixture answers questions about the log.
 */
#pragma once
// A campaign scene built in code: managers, a recording stand-in for the quest screens, and
// levels whose quest items start switched off, as the editor would leave them.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/quest_screens.h"
#include "game/campaign/save_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CampaignTest {

using namespace Campaign;

// What the screens were asked, with the stored wallet and level at that moment, so tests can
// tell the order of the completion steps.
struct ScreenCall {
    enum Kind { ShowQuest, Refresh, CompletePopup } kind;
    std::string title;
    bool hasNextLevel = false;
    // Empty when the key is not in the store, which tells "never paid" apart from a stored 0.
    std::optional<int> money;
    std::optional<int> level;
    size_t questCount = 0;
    // The same object the caller passed, not a copy, so tests can compare pointers to see which
    // quest was offered.
    std::shared_ptr<const QuestData> data;
};

class RecordingQuestScreens : public QuestScreens {
public:
    // Registering on awake is what lets the game, and tests that reload the scene, reach this
    // object through QuestScreens::Current.
    void awake() override { RegisterScreens(); }

    void ShowQuest(std::shared_ptr<const QuestData> questData) override {
        record(ScreenCall::ShowQuest, questData, false);
    }
    void Refresh() override { record(ScreenCall::Refresh, nullptr, false); }
    void ShowCompletePopup(std::shared_ptr<const QuestData> questData, bool hasNextLevel) override {
        record(ScreenCall::CompletePopup, questData, hasNextLevel);
    }

    int count(ScreenCall::Kind kind) const {
        int n = 0;
        for (const auto& c : calls) n += c.kind == kind ? 1 : 0;
        return n;
    }
    // Searches from the newest call back and gives null if there is none of that kind. The pointer
    // leads into the calls vector, so it may dangle once another call is recorded; copy what is
    // needed before stepping on.
    const ScreenCall* last(ScreenCall::Kind kind) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->kind == kind) return &*it;
        }
        return nullptr;
    }

    std::vector<ScreenCall> calls;

private:
    // Reads the store at the moment of the call. If a completion popup is recorded with money 100,
    // the reward was stored before the popup was asked for; had the popup come first, the old
    // amount would stand here.
    void record(ScreenCall::Kind kind, std::shared_ptr<const QuestData> data, bool hasNext) {
        auto& s = world().settings();
        ScreenCall c{kind, data ? data->questTitle : std::string(), hasNext, {}, {}, 0, data};
        if (s.hasKey("Money")) c.money = s.getInt("Money");
        if (s.hasKey("Level")) c.level = s.getInt("Level");
        // Scenes can be built without a quest manager, in which case the count stays 0.
        if (QuestManager* m = QuestManager::Instance.get()) c.questCount = m->activeQuests.size();
        calls.push_back(std::move(c));
    }
};

inline std::shared_ptr<const QuestData> MakeQuest(std::string title, std::vector<std::string> ids, int gold = 100) {
    auto q = std::make_shared<QuestData>();
    q->questTitle = std::move(title);
    // Reads the title back from the quest because the parameter has just been moved from.
    q->description = "Description of " + q->questTitle;
    for (auto& id : ids) q->objectives.push_back({id, "Reach " + id});
    q->reward.gold = gold;
    // Experience is twice the gold, so the default of 100 gives 200.
    q->reward.experience = gold * 2;
    return q;
}

struct LevelSetup {
    std::shared_ptr<const QuestData> quest;
    int items = -1;  // -1: one per objective
};

struct SceneOptions {
    bool screens = true;
    bool questManager = true;
    bool saveManager = true;
    bool levelManager = true;
};

// Plain pointers into the world, which owns the objects: they are good only while those objects
// live. A manager or screen left out through the options stays null.
struct CampaignScene {
    QuestManager* quests = nullptr;
    SaveManager* save = nullptr;
    LevelManager* levels = nullptr;
    RecordingQuestScreens* screens = nullptr;
    std::vector<Level*> levelRoots;
    std::vector<std::vector<QuestItem*>> items;

    // Which of level `level`'s items are switched on, as 0/1 per item.
    std::vector<int> itemsOn(size_t level) const {
        std::vector<int> on;
        // Asks for the item's own switch, not its parent's, so an item can count as 1 while its
        // level is still off.
        for (auto* item : items[level]) on.push_back(item->object().activeSelf() ? 1 : 0);
        return on;
    }
};

inline CampaignScene BuildCampaignScene(engine::World& world, const std::vector<LevelSetup>& setups,
                                        SceneOptions options = {}) {
    CampaignScene scene;
    engine::SceneObject& root = world.createObject("Campaign");
    if (options.questManager) scene.quests = &root.addComponent<QuestManager>();
    if (options.saveManager) scene.save = &root.addComponent<SaveManager>();
    if (options.levelManager) scene.levels = &root.addComponent<LevelManager>();
    if (options.screens) scene.screens = &world.createObject("QuestUI").addComponent<RecordingQuestScreens>();

    for (size_t i = 0; i < setups.size(); ++i) {
        engine::SceneObject& levelObject = world.createObject("Level " + std::to_string(i));
        // Switched off before the components are added, so a level and its items are not live
        // until the level manager turns the level on.
        levelObject.setActive(false);
        Level& level = levelObject.addComponent<Level>();
        level.levelData.QuestData = setups[i].quest;
        size_t objectives = setups[i].quest ? setups[i].quest->objectives.size() : 0;
        // Three objectives with items at -1 give three items; with items at 2 the last objective
        // has none. A level without a quest gets none by default.
        size_t count = setups[i].items < 0 ? objectives : static_cast<size_t>(setups[i].items);
        scene.items.emplace_back();
        for (size_t j = 0; j < count; ++j) {
            engine::SceneObject& itemObject = world.createObject("Quest Item " + std::to_string(j), &levelObject);
            itemObject.setActive(false);
            // Items stand 40 apart along x and levels 300 apart along z, so item 2 of level 1 is
            // at {80, 0, 300} and no two share a place.
            itemObject.setPosition({float(j) * 40.0f, 0.0f, float(i) * 300.0f});
            QuestItem& item = itemObject.addComponent<QuestItem>();
            // Items beyond the objectives get an id of their own: with two objectives, a third
            // item is "spare_2".
            item.objectiveId = j < objectives ? setups[i].quest->objectives[j].id : "spare_" + std::to_string(j);
            level.levelData.QuestItems.push_back(&item);
            scene.items.back().push_back(&item);
        }
        scene.levelRoots.push_back(&level);
        if (scene.levels) scene.levels->Levels.push_back(&level);
    }
    world.flushCreated();
    return scene;
}

inline engine::SceneObject& MakeObjectTagged(engine::World& world, const std::string& tag) {
    engine::SceneObject& o = world.createObject(tag + " visitor");
    o.setTag(tag);
    return o;
}

class CampaignFixture : public ::testing::Test {
protected:
    // The log history is shared by the whole process, so lines from an earlier test would
    // otherwise be counted here. A derived fixture with its own SetUp has to call this one.
    void SetUp() override { engine::Log::clearHistory(); }

    int warnings() const {
        int n = 0;
        for (const auto& line : engine::Log::history()) n += line.level == engine::LogLevel::Warning ? 1 : 0;
        return n;
    }
    int errors() const {
        int n = 0;
        for (const auto& line : engine::Log::history()) n += line.level == engine::LogLevel::Error ? 1 : 0;
        return n;
    }
    // Both the whole text and the level must match; a line that merely contains the text does not
    // count.
    bool logged(std::string_view exact, engine::LogLevel level) const {
        for (const auto& line : engine::Log::history()) {
            if (line.level == level && line.text == exact) return true;
        }
        return false;
    }

    // Runs the level manager's timed start, so the current level and its items are live.
    void switchOnCurrentLevel() { world.run(7, 0.25f); }

    engine::World world;
};

}  // namespace CampaignTest
