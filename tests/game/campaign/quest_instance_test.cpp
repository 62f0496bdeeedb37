/*
 * Tests how one running quest moves through its objectives and what its completion sets off. Most
 * tests build a scene from quest definitions, feed objective ids as reports, and then compare the
 * states, the items switched on, the log, the screen calls and the stored money or level. Reports
 * go through the manager's UpdateQuest, except in the restored-state tests, which call
 * UpdateObjective on an instance of their own. In the tables the states are plain numbers: 0
 * inactive, 1 active, 2 completed.
 */
#include "campaign_fixture.h"

namespace CampaignTest {
namespace {

using engine::Log;
using engine::LogLevel;

// rfind with position 0 can match only at the start of the line, so a prefix appearing later in
// the text is not counted.
int linesStartingWith(std::string_view prefix) {
    int n = 0;
    for (const auto& line : Log::history()) n += line.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Casting to int lets the tables hold short number lists, and also carries a value outside the
// enum, such as the 7 in unknown_value_kept.
std::vector<int> statesOf(const QuestInstance& quest) {
    std::vector<int> out;
    for (auto s : quest.objectiveStates) out.push_back(static_cast<int>(s));
    return out;
}

// One row: the objective ids in order, the ids reported, and what must hold afterwards. states and
// itemsOn have one entry per objective; objectiveLines is how many "objective done" lines the log
// must hold.
struct OrderCase {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> reports;
    std::vector<int> states;
    std::vector<int> itemsOn;
    int objectiveLines;
    bool completed;
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CampaignObjectiveOrder : public CampaignFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CampaignObjectiveOrder, OnlyTheActiveObjectiveAdvances) {
    const OrderCase& c = GetParam();
    auto quest = MakeQuest("Order", c.ids, 75);
    CampaignScene scene = BuildCampaignScene(world, {{quest}, {MakeQuest("Next", {"n"})}});
    scene.quests->StartQuest(quest);
    // Cleared after StartQuest so that its start line does not spoil the empty-history check at
    // the end.
    Log::clearHistory();

    for (const auto& id : c.reports) scene.quests->UpdateQuest(id);

    QuestInstance& instance = *scene.quests->activeQuests.at(0);
    EXPECT_EQ(statesOf(instance), c.states);
    EXPECT_EQ(scene.itemsOn(0), c.itemsOn);
    EXPECT_EQ(linesStartingWith("Цель выполнена: "), c.objectiveLines);
    EXPECT_EQ(instance.IsCompleted(), c.completed);
    EXPECT_EQ(Log::count("Квест завершён: Order"), c.completed ? 1 : 0);
    EXPECT_EQ(scene.screens->count(ScreenCall::CompletePopup), c.completed ? 1 : 0);
    // The reward is paid once: in report_after_completion the second "a" must leave the money at
    // 75, not 150.
    EXPECT_EQ(scene.save->GetMoney(), c.completed ? 75 : 0);
    // A report that advances nothing must also be silent, without even a warning.
    if (c.reports.empty() || c.objectiveLines == 0) {
        EXPECT_TRUE(Log::history().empty());
    }
}

// A report completes at most one objective, the active one. In scrambled, c and b are ignored
// while a is active; a then opens b, the next c is ignored, and b and c finish the quest, giving 3
// lines. With ids a, a, b each "a" report completes one entry. With a, b, a the second "a" does
// nothing, because b is the active one.
INSTANTIATE_TEST_SUITE_P(
    Campaign, CampaignObjectiveOrder,
    ::testing::Values(OrderCase{"fresh", {"a", "b", "c"}, {}, {1, 0, 0}, {1, 0, 0}, 0, false},
                      OrderCase{"later_id_ignored", {"a", "b", "c"}, {"b"}, {1, 0, 0}, {1, 0, 0}, 0, false},
                      OrderCase{"unknown_id_ignored", {"a", "b", "c"}, {"zzz"}, {1, 0, 0}, {1, 0, 0}, 0, false},
                      OrderCase{"ids_are_case_sensitive", {"a", "b", "c"}, {"A"}, {1, 0, 0}, {1, 0, 0}, 0, false},
                      OrderCase{"first", {"a", "b", "c"}, {"a"}, {2, 1, 0}, {1, 1, 0}, 1, false},
                      OrderCase{"completed_id_again", {"a", "b", "c"}, {"a", "a"}, {2, 1, 0}, {1, 1, 0}, 1, false},
                      OrderCase{"all_in_order", {"a", "b", "c"}, {"a", "b", "c"}, {2, 2, 2}, {1, 1, 1}, 3, true},
                      OrderCase{"scrambled", {"a", "b", "c"}, {"c", "b", "a", "c", "b", "c"}, {2, 2, 2}, {1, 1, 1},
                                3, true},
                      OrderCase{"report_after_completion", {"a"}, {"a", "a"}, {2}, {1}, 1, true},
                      OrderCase{"duplicate_first_report", {"a", "a", "b"}, {"a"}, {2, 1, 0}, {1, 1, 0}, 1, false},
                      OrderCase{"duplicate_second_report", {"a", "a", "b"}, {"a", "a"}, {2, 2, 1}, {1, 1, 1}, 2,
                                false},
                      OrderCase{"duplicate_apart", {"a", "b", "a"}, {"a", "a"}, {2, 1, 0}, {1, 1, 0}, 1, false},
                      OrderCase{"duplicate_apart_done", {"a", "b", "a"}, {"a", "a", "b", "a"}, {2, 2, 2}, {1, 1, 1},
                                3, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The completion line shows the objective's description, "Reach a", and not its bare id.
TEST_F(CampaignFixture, CompletedObjectiveLogsItsDescription) {
    auto quest = MakeQuest("Logged", {"a", "b"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    scene.quests->StartQuest(quest);
    scene.quests->UpdateQuest("a");
    EXPECT_TRUE(logged("Цель выполнена: Reach a", LogLevel::Info));
    scene.quests->UpdateQuest("b");
    EXPECT_TRUE(logged("Квест завершён: Logged", LogLevel::Info));
}

// Both "a" entries match, at index 0 (completed) and index 2 (active); the lookup must answer with
// the first. Known ids are looked up without logging, while an unknown one reads Inactive and
// leaves a warning.
TEST_F(CampaignFixture, ObjectiveStateAnswersTheFirstMatchAndWarnsOnUnknownIds) {
    auto quest = MakeQuest("Lookup", {"a", "b", "a"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    QuestInstance instance(quest);
    instance.objectiveStates = {ObjectiveState::Completed, ObjectiveState::Active, ObjectiveState::Active};
    Log::clearHistory();

    EXPECT_EQ(instance.GetObjectiveState("a"), ObjectiveState::Completed);
    EXPECT_EQ(instance.GetObjectiveState("b"), ObjectiveState::Active);
    EXPECT_TRUE(Log::history().empty());

    EXPECT_EQ(instance.GetObjectiveState("missing"), ObjectiveState::Inactive);
    EXPECT_TRUE(logged("Цель missing не найдена в квесте Lookup", LogLevel::Warning));
}

// With no objectives IsCompleted is true from the start, but the popup and payment follow from
// completing an objective, which can't happen here. The keys must be absent altogether, not merely
// 0.
TEST_F(CampaignFixture, DefinitionWithoutObjectivesIsCompletedButNeverPays) {
    auto empty = MakeQuest("Empty", {}, 500);
    CampaignScene scene = BuildCampaignScene(world, {{MakeQuest("L0", {"a"})}, {MakeQuest("L1", {"b"})}});
    scene.quests->StartQuest(empty);

    EXPECT_TRUE(scene.quests->activeQuests.at(0)->IsCompleted());
    EXPECT_EQ(scene.itemsOn(0), (std::vector<int>{0}));
    scene.quests->UpdateQuest("a");
    scene.quests->UpdateQuest("");
    EXPECT_EQ(scene.screens->count(ScreenCall::CompletePopup), 0);
    EXPECT_FALSE(world.settings().hasKey("Money"));
    EXPECT_FALSE(world.settings().hasKey("Level"));
}

// An empty storedLevel or storedMoney means the key is not written before the run, and an empty
// levelAfter means the Level key must still be absent afterwards.
struct CompletionCase {
    const char* name;
    int levels;
    std::optional<int> storedLevel;
    std::optional<int> storedMoney;
    bool hasNext;
    std::optional<int> levelAfter;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class CampaignCompletionOrder : public CampaignFixture, public ::testing::WithParamInterface<CompletionCase> {};

// The popup hears about the next level before anything is paid or advanced; then the money,
// then the level.
TEST_P(CampaignCompletionOrder, PopupThenMoneyThenLevel) {
    const CompletionCase& c = GetParam();
    if (c.storedLevel) world.settings().setInt("Level", *c.storedLevel);
    if (c.storedMoney) world.settings().setInt("Money", *c.storedMoney);
    std::vector<LevelSetup> setups;
    for (int i = 0; i < c.levels; ++i) setups.push_back({MakeQuest("Quest " + std::to_string(i), {"x", "y"}, 250)});
    CampaignScene scene = BuildCampaignScene(world, setups);
    int level = c.storedLevel.value_or(0);
    auto quest = scene.levelRoots[size_t(level)]->levelData.QuestData;
    scene.quests->StartQuest(quest);

    scene.quests->UpdateQuest("x");
    scene.quests->UpdateQuest("y");

    ASSERT_EQ(scene.screens->count(ScreenCall::CompletePopup), 1);
    const ScreenCall& popup = *scene.screens->last(ScreenCall::CompletePopup);
    EXPECT_EQ(popup.title, quest->questTitle);
    EXPECT_EQ(popup.hasNextLevel, c.hasNext);
    // The recorded call holds the settings as they were when the popup was shown, which is what
    // proves the order. In middle_level it must see money 100 and level 1, though the run ends
    // with 350 and 2.
    EXPECT_EQ(popup.money, c.storedMoney);
    EXPECT_EQ(popup.level, c.storedLevel);

    EXPECT_EQ(world.settings().getInt("Money"), c.storedMoney.value_or(0) + 250);
    EXPECT_EQ(world.settings().hasKey("Level"), c.levelAfter.has_value());
    if (c.levelAfter) {
        EXPECT_EQ(world.settings().getInt("Level"), *c.levelAfter);
    }
    // HasNextLevel now answers for the advanced level. With 3 levels, fresh_install has moved to 1
    // and 0 + 1 < 2 holds; middle_level has moved to 2, the last, and 1 + 1 < 2 fails.
    EXPECT_EQ(scene.levels->HasNextLevel(), c.hasNext && level + 1 < c.levels - 1);
    // The level on screen does not change; only the stored one moves on.
    EXPECT_FALSE(scene.levelRoots[size_t(level)]->object().activeSelf());
}

// On the last level the stored value stays at 2, and with a single level the key is never written.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignCompletionOrder,
                         ::testing::Values(CompletionCase{"fresh_install", 3, {}, {}, true, 1},
                                           CompletionCase{"middle_level", 3, 1, 100, true, 2},
                                           CompletionCase{"last_level", 3, 2, 40, false, 2},
                                           CompletionCase{"only_level", 1, {}, 5, false, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// restored replaces the state list as a saved game might, so its length, and that of statesAfter,
// need not match the three objectives.
struct MismatchCase {
    const char* name;
    std::vector<ObjectiveState> restored;
    const char* report;
    std::vector<int> statesAfter;
    std::vector<int> itemsOn;
    bool completed;
};
void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

class CampaignRestoredLength : public CampaignFixture, public ::testing::WithParamInterface<MismatchCase> {};

// Restored states may be shorter or longer than the objectives: missing ones read Inactive,
// extra ones are never consulted.
TEST_P(CampaignRestoredLength, MissingEntriesReadInactiveAndExtraOnesAreIgnored) {
    const MismatchCase& c = GetParam();
    auto quest = MakeQuest("Mismatch", {"a", "b", "c"}, 30);
    CampaignScene scene = BuildCampaignScene(world, {{quest}, {MakeQuest("After", {"z"})}});
    QuestInstance instance(quest);
    // This instance is not in the manager's list. Finishing it still pays the 30, so payment does
    // not depend on being listed.
    instance.objectiveStates = c.restored;

    for (const char* id : {"a", "b", "c"}) {
        // The ids are consecutive letters, so subtracting 'a' gives the index: "c" is 2, which is
        // past the end of a two-entry list.
        size_t i = size_t(id[0] - 'a');
        ObjectiveState expected = i < c.restored.size() ? c.restored[i] : ObjectiveState::Inactive;
        EXPECT_EQ(instance.GetObjectiveState(id), expected) << id;
    }
    instance.UpdateObjective(c.report);

    EXPECT_EQ(statesOf(instance), c.statesAfter);
    EXPECT_EQ(scene.itemsOn(0), c.itemsOn);
    EXPECT_EQ(instance.IsCompleted(), c.completed);
    EXPECT_EQ(scene.save->GetMoney(), c.completed ? 30 : 0);
}

using S = ObjectiveState;
// Completing b in the short list activates index 2 and grows the list to three entries, whereas c
// in short_last_missing reads Inactive and is ignored. Extra entries do not hold up completion. A
// 7 is neither overwritten nor activated when a completes, so its item stays off. Item b is off in
// every row because its state was written straight into the list, with no activation.
INSTANTIATE_TEST_SUITE_P(
    Campaign, CampaignRestoredLength,
    ::testing::Values(MismatchCase{"empty", {}, "a", {}, {1, 0, 0}, false},
                      MismatchCase{"short_grows_when_next_activates", {S::Completed, S::Active}, "b", {2, 2, 1},
                                   {1, 0, 1}, false},
                      MismatchCase{"short_last_missing", {S::Completed, S::Completed}, "c", {2, 2}, {1, 0, 0}, false},
                      MismatchCase{"long_extra_ignored",
                                   {S::Completed, S::Completed, S::Active, S::Inactive, S::Active},
                                   "c",
                                   {2, 2, 2, 0, 1},
                                   {1, 0, 0},
                                   true},
                      MismatchCase{"unknown_value_kept", {S::Active, static_cast<S>(7), S::Inactive}, "a", {2, 7, 0},
                                   {1, 0, 0}, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace CampaignTest
