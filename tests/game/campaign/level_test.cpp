/*
 * Checks how the level manager picks, starts and advances levels, and how it switches on quest
 * items as a quest moves along. The stored "Level" is read while the scene is being built, so
 * tests write it beforehand. The level itself comes on only after 1.5 s of game time, which takes
 * seven quarter-second frames from a new scene, the first of which does not count. Quest items can
 * be switched on without that wait, so several tests step no frames at all.
 */
#include "campaign_fixture.h"

namespace CampaignTest {
namespace {

using engine::Log;
using engine::LogLevel;

class CampaignLevelFixture : public CampaignFixture {
protected:
    // The levels have 2, 3 and 1 items, so a call that reaches the wrong level shows up in the
    // lists of switches.
    CampaignScene threeLevels() {
        return BuildCampaignScene(world, {{MakeQuest("Level 0 quest", {"a", "b"})},
                                          {MakeQuest("Level 1 quest", {"c", "d", "e"})},
                                          {MakeQuest("Level 2 quest", {"f"})}});
    }
    std::vector<int> levelsOn(const CampaignScene& s) const {
        std::vector<int> on;
        for (auto* l : s.levelRoots) on.push_back(l->object().activeSelf() ? 1 : 0);
        return on;
    }
    void frames(int n) {
        // A quarter second is exact in binary, so six steps sum to 1.5 with no rounding and the
        // start falls on a known frame.
        for (int i = 0; i < n; ++i) world.step(0.25f);
    }
};

TEST_F(CampaignLevelFixture, OnAFreshInstallLevelZeroStartsOneAndAHalfSecondsIn) {
    CampaignScene s = threeLevels();
    EXPECT_EQ(s.levels->currentLevel, 0);
    frames(1);  // the scene's first frame
    frames(5);  // 1.25 s later
    EXPECT_EQ(levelsOn(s), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(s.screens->count(ScreenCall::ShowQuest), 0);

    frames(1);  // 1.5 s
    EXPECT_EQ(levelsOn(s), (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(s.screens->count(ScreenCall::ShowQuest), 1);
    // Compares pointers: the screens must get the level's own quest object.
    EXPECT_EQ(s.screens->last(ScreenCall::ShowQuest)->data, s.levelRoots[0]->levelData.QuestData);
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{0, 0}));  // items wait for the quest to start

    // Another 5 s pass without a second offer, so the start happens once and does not repeat.
    frames(20);
    EXPECT_EQ(s.screens->count(ScreenCall::ShowQuest), 1);
}

TEST_F(CampaignLevelFixture, TheStartWaitsOnGameTimeAndStandsStillWhilePaused) {
    world.settings().setInt("Level", 1);
    world.time().timeScale = 0;
    CampaignScene s = threeLevels();
    frames(200);  // 50 s of real time, none of game time
    EXPECT_EQ(levelsOn(s), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(s.screens->count(ScreenCall::ShowQuest), 0);

    world.time().timeScale = 1;
    // Five frames make 1.25 s and the sixth 1.5 s. The scene's first frame was already spent
    // during the pause, so six frames are enough here instead of seven.
    frames(5);
    EXPECT_EQ(levelsOn(s), (std::vector<int>{0, 0, 0}));
    frames(1);
    EXPECT_EQ(levelsOn(s), (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(s.screens->count(ScreenCall::ShowQuest), 1);
    EXPECT_EQ(s.screens->last(ScreenCall::ShowQuest)->title, "Level 1 quest");
}

TEST_F(CampaignLevelFixture, AcceptingTheOfferedQuestSwitchesOnItsFirstItem) {
    CampaignScene s = threeLevels();
    frames(7);
    auto offered = s.screens->last(ScreenCall::ShowQuest);
    ASSERT_NE(offered, nullptr);
    s.quests->StartQuest(offered->data);
    // The item comes on inside StartQuest, with no frame in between.
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{1, 0}));
    // Being live also needs the level above it to be on, which the seven frames saw to.
    EXPECT_TRUE(s.items[0][0]->object().activeInHierarchy());
}

struct StoredLevelCase {
    const char* name;
    // Empty means the key is not written at all, as on a fresh install; that differs from a stored
    // 0.
    std::optional<int> stored;
    int current;
    bool warns;
};
// Lets GoogleTest print the case by name in failures instead of its raw bytes. It is found through
// the type's namespace, so it has to stay beside the struct.
void PrintTo(const StoredLevelCase& c, std::ostream* os) { *os << c.name; }

class CampaignStoredLevel : public CampaignLevelFixture, public ::testing::WithParamInterface<StoredLevelCase> {};

// A stored level outside the list (fewer levels than when it was saved, or a bad value) plays
// the nearest level and leaves the stored value alone.
TEST_P(CampaignStoredLevel, IsClampedToTheLevelList) {
    const StoredLevelCase& c = GetParam();
    if (c.stored) world.settings().setInt("Level", *c.stored);
    CampaignScene s = threeLevels();
    EXPECT_EQ(s.levels->currentLevel, c.current);
    // Counted straight after the build, before any frame: the clamping and its warning belong to
    // the manager's startup.
    EXPECT_EQ(warnings(), c.warns ? 1 : 0);
    frames(7);
    std::vector<int> expected(3, 0);
    expected[size_t(c.current)] = 1;
    EXPECT_EQ(levelsOn(s), expected);
    // Playing must neither create a missing key nor correct a bad one: a stored 7 plays level 2
    // and is still 7 afterwards.
    EXPECT_EQ(world.settings().hasKey("Level"), c.stored.has_value());
    if (c.stored) {
        EXPECT_EQ(world.settings().getInt("Level"), *c.stored);
    }
}

// Covers both edges of the list as well as values far outside it. The names become part of the
// test names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignStoredLevel,
                         ::testing::Values(StoredLevelCase{"missing", {}, 0, false},
                                           StoredLevelCase{"first", 0, 0, false},
                                           StoredLevelCase{"last", 2, 2, false},
                                           StoredLevelCase{"past_the_end", 7, 2, true},
                                           StoredLevelCase{"just_past", 3, 2, true},
                                           StoredLevelCase{"negative", -4, 0, true},
                                           StoredLevelCase{"lowest", INT32_MIN, 0, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct NextLevelCase {
    int stored;
    bool hasNext;
    int after;
};
void PrintTo(const NextLevelCase& c, std::ostream* os) { *os << "stored " << c.stored; }

class CampaignNextLevel : public CampaignLevelFixture, public ::testing::WithParamInterface<NextLevelCase> {};

TEST_P(CampaignNextLevel, AdvancesAndStoresUntilTheLastLevel) {
    const NextLevelCase& c = GetParam();
    world.settings().setInt("Level", c.stored);
    CampaignScene s = threeLevels();
    frames(7);
    EXPECT_EQ(s.levels->HasNextLevel(), c.hasNext);
    // From 0 this moves to 1 and stores it; from 2, the last level, both the current and the
    // stored level stay at 2.
    s.levels->NextLevel();
    EXPECT_EQ(s.levels->currentLevel, c.after);
    EXPECT_EQ(world.settings().getInt("Level"), c.after);
    frames(7);
    // The level on screen stays the one the scene started with.
    std::vector<int> expected(3, 0);
    expected[size_t(c.stored)] = 1;
    EXPECT_EQ(levelsOn(s), expected);
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignNextLevel,
                         ::testing::Values(NextLevelCase{0, true, 1}, NextLevelCase{1, true, 2},
                                           NextLevelCase{2, false, 2}),
                         [](const auto& p) { return "stored_" + std::to_string(p.param.stored); });

TEST_F(CampaignLevelFixture, QuestItemsAreSwitchedOnOneAtATimeInTheCurrentLevelOnly) {
    world.settings().setInt("Level", 1);
    CampaignScene s = threeLevels();
    // No frame has been stepped, so level 1 itself is still off; the item's own switch is set all
    // the same.
    s.levels->ActiveLevelQuestItem(1);
    EXPECT_EQ(s.itemsOn(1), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{0, 0}));
    EXPECT_EQ(s.itemsOn(2), (std::vector<int>{0}));
    EXPECT_EQ(warnings(), 0);
}

TEST_F(CampaignLevelFixture, AnItemIndexOutsideTheLevelWarnsAndSwitchesOnNothing) {
    CampaignScene s = threeLevels();
    // Level 0 has two items, so 2 is the first index past the end. The history is cleared on every
    // turn so that each index has to bring its own single warning.
    for (int index : {2, 3, -1, INT32_MAX}) {
        Log::clearHistory();
        s.levels->ActiveLevelQuestItem(index);
        EXPECT_EQ(warnings(), 1) << index;
    }
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{0, 0}));
    EXPECT_EQ(s.itemsOn(1), (std::vector<int>{0, 0, 0}));
}

TEST_F(CampaignLevelFixture, AQuestWithMoreObjectivesThanItemsGoesOnWithoutTheMissingItems) {
    auto quest = MakeQuest("Short of items", {"a", "b", "c"}, 60);
    CampaignScene s = BuildCampaignScene(world, {{quest, 2}, {MakeQuest("After", {"z"})}});
    s.quests->StartQuest(quest);
    // Finishing "a" moves on to item 1, which exists, so there is no warning; finishing "b" asks
    // for item 2, which the level lacks.
    s.quests->UpdateQuest("a");
    EXPECT_EQ(warnings(), 0);
    s.quests->UpdateQuest("b");
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(Log::contains("Level 0 has 2 quest items, so quest item 2 cannot be switched on", LogLevel::Warning));
    // Item 0 is still on because the objective was reported directly, not by driving into the
    // item.
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{1, 1}));
    // The missing item does not hold the quest back: the third objective is active and can still
    // be completed and paid.
    EXPECT_EQ(s.quests->activeQuests[0]->GetObjectiveState("c"), ObjectiveState::Active);
    s.quests->UpdateQuest("c");  // whatever else reports it
    EXPECT_TRUE(s.quests->activeQuests[0]->IsCompleted());
    EXPECT_EQ(world.settings().getInt("Money"), 60);
}

TEST_F(CampaignLevelFixture, ALevelDestroyedBeforeItsStartIsReportedNotFollowed) {
    CampaignScene s = threeLevels();
    // Destroyed at once, so the scene's pointers to level 0 and its items dangle from here on;
    // levelsOn and itemsOn(0) must not be called after this.
    world.destroyImmediate(s.levelRoots[0]->object());
    frames(7);
    EXPECT_EQ(s.screens->count(ScreenCall::ShowQuest), 0);
    EXPECT_TRUE(Log::contains("Level 0 is missing from the scene", LogLevel::Warning));
    // Asking for an item of the destroyed level gives a warning of its own, worded apart from the
    // one at the timed start.
    s.levels->ActiveLevelQuestItem(0);
    EXPECT_TRUE(Log::contains("Quest item 0 cannot be switched on: level 0 is missing", LogLevel::Warning));
}

TEST_F(CampaignLevelFixture, AManagerWithoutLevelsWarnsAndStaysQuiet) {
    world.settings().setInt("Level", 2);
    CampaignScene s = BuildCampaignScene(world, {});
    EXPECT_EQ(s.levels->currentLevel, 0);
    EXPECT_FALSE(s.levels->HasNextLevel());
    // With no levels there is nothing to move to, so the stored 2 is left as it was, ready for a
    // scene that has its levels.
    s.levels->NextLevel();
    frames(7);
    EXPECT_EQ(world.settings().getInt("Level"), 2);
    EXPECT_EQ(s.screens->count(ScreenCall::ShowQuest), 0);
}

}  // namespace
}  // namespace CampaignTest
