/*
 * Exercises saving and loading of quest progress and money against the world's settings store. A
 * saved quest is just its title and a list of state numbers, so loading has to find the definition
 * again through the quest catalog, which the fixture adds as a world service. Most tests write
 * text under "quests", call the save component and then look at the active quests, the log and
 * what is still stored. The round-trip test instead plays two quests, reloads the scene and
 * expects the same progress. The last suite checks that rewards add to the wallet and stop at the
 * limits of int.
 */
#include "campaign_fixture.h"

#include "game/campaign/json_text.h"

#include <climits>

namespace CampaignTest {
namespace {

using engine::Log;
using engine::LogLevel;
using S = ObjectiveState;

// One quest as a test wants it saved. States pair with ids by index.
struct SavedQuest {
    std::string title;
    std::vector<std::string> ids;
    std::vector<ObjectiveState> states;
};

// A campaign scene whose quests are also in the world's catalog, as the asset files would be.
class CampaignSaveFixture : public CampaignFixture {
protected:
    // The base set-up runs first, and the catalog has to be in the world before any load looks up
    // a title. The world owns the service; the pointer kept here only borrows it.
    void SetUp() override {
        CampaignFixture::SetUp();
        catalog = &world.addService<QuestCatalog>();
    }

    // Files the quest under the path derived from its title and returns that same object, so a
    // test can start exactly the definition a later load will find.
    std::shared_ptr<const QuestData> define(const std::string& title, std::vector<std::string> ids, int gold = 100) {
        auto q = MakeQuest(title, std::move(ids), gold);
        catalog->Add(QuestDataPath(title), q);
        return q;
    }

    // These level quests are not put in the catalog, so a title found by a load comes from
    // define(). Level 0 has two objectives, which is why tests that look at its items expect two
    // values.
    CampaignScene scene(SceneOptions options = {}) {
        return BuildCampaignScene(world, {{MakeQuest("Level quest", {"l0", "l1"})}, {MakeQuest("Later", {"x"})}},
                                  options);
    }

    // Starts each quest for real, then overwrites the states it was given, so a case can hold a
    // combination without playing up to it. Taking back() relies on StartQuest adding the new
    // quest at the end of the list.
    void start(CampaignScene& s, const std::vector<SavedQuest>& quests) {
        for (const auto& q : quests) {
            s.quests->StartQuest(define(q.title, q.ids));
            s.quests->activeQuests.back()->objectiveStates = q.states;
        }
    }

    // The fallback is not valid JSON, so a key that was never written or was removed cannot be
    // mistaken for a saved record.
    std::string stored() { return world.settings().getString("quests", "<none>"); }

    QuestCatalog* catalog = nullptr;
};

struct RecordCase {
    const char* name;
    std::vector<SavedQuest> quests;
    const char* text;
};
// GoogleTest finds this through the argument's namespace and prints the case name on failure
// instead of raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class CampaignRecordText : public CampaignSaveFixture, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CampaignRecordText, SavedQuestsAreStoredAsCompactJson) {
    CampaignScene s = scene();
    // The older text must be replaced completely. This matters most for the case with no quests,
    // where skipping the write would leave the old save in place.
    world.settings().setString("quests", "an older save");
    start(s, GetParam().quests);
    // Cleared after the quests are started, so the message checked below comes from saving.
    Log::clearHistory();

    s.save->SaveQuests();

    EXPECT_EQ(stored(), GetParam().text);
    EXPECT_TRUE(logged("Квесты сохранены.", LogLevel::Info));
}

INSTANTIATE_TEST_SUITE_P(
    Campaign, CampaignRecordText,
    ::testing::Values(
        RecordCase{"none", {}, R"({"quests":[]})"},
        RecordCase{"one", {{"Q", {"a", "b", "c"}, {S::Completed, S::Active, S::Inactive}}},
                   R"({"quests":[{"questTitle":"Q","objectiveStates":[2,1,0]}]})"},
        RecordCase{"completed_too",
                   {{"Done", {"a", "b"}, {S::Completed, S::Completed}}, {"Open", {"a"}, {S::Active}}},
                   R"({"quests":[{"questTitle":"Done","objectiveStates":[2,2]},{"questTitle":"Open","objectiveStates":[1]}]})"},
        RecordCase{"no_objectives", {{"Empty", {}, {}}}, R"({"quests":[{"questTitle":"Empty","objectiveStates":[]}]})"},
        RecordCase{"escapes",
                   {{"Say \"hi\" \\ \t\n\x01 Привет", {"a"}, {S::Active}}},
                   "{\"quests\":[{\"questTitle\":\"Say \\\"hi\\\" \\\\ \\t\\n\\u0001 Привет\",\"objectiveStates\":[1]}]}"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CampaignSaveFixture, SavedQuestsComeBackInAFreshSceneInOrderWithTheirStates) {
    // Selects the second level, so the item check at the end looks at Levels[1] and its three
    // items.
    world.settings().setInt("Level", 1);
    auto build = [](engine::World& w) {
        BuildCampaignScene(w, {{MakeQuest("L0", {"p", "q"})}, {MakeQuest("L1", {"r", "s", "t"})}});
    };
    world.scenes().registerScene("Campaign", build);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    QuestManager::Instance->StartQuest(define("First", {"a", "b", "c"}));
    QuestManager::Instance->StartQuest(define("Second", {"d", "e"}));
    // Reaching "a" completes it and makes "b" active, giving {Completed, Active, Inactive}.
    // Reaching "d" and then "e" finishes the second quest.
    QuestManager::Instance->UpdateQuest("a");
    QuestManager::Instance->UpdateQuest("d");
    QuestManager::Instance->UpdateQuest("e");
    SaveManager::Instance->SaveQuests();
    const std::string saved = stored();

    // The reload replaces the managers, so Instance must be read again afterwards. The empty list
    // proves that what appears later comes from the store; the catalog belongs to the world and
    // outlives the scene.
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    ASSERT_TRUE(QuestManager::Instance);
    ASSERT_TRUE(QuestManager::Instance->activeQuests.empty());
    auto* screens = dynamic_cast<RecordingQuestScreens*>(QuestScreens::Current());
    ASSERT_NE(screens, nullptr);
    Log::clearHistory();

    SaveManager::Instance->LoadQuests();

    auto& list = QuestManager::Instance->activeQuests;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->data->questTitle, "First");
    EXPECT_EQ(list[0]->objectiveStates, (std::vector<S>{S::Completed, S::Active, S::Inactive}));
    EXPECT_EQ(list[1]->data->questTitle, "Second");
    EXPECT_EQ(list[1]->objectiveStates, (std::vector<S>{S::Completed, S::Completed}));
    EXPECT_TRUE(logged("Квесты загружены.", LogLevel::Info));
    EXPECT_EQ(warnings(), 0);
    EXPECT_TRUE(screens->calls.empty());  // restoring does not rebuild the list
    // Only item 0 of the current level is switched on, whatever the states say.
    Level* current = LevelManager::Instance->Levels[1].get();
    std::vector<int> on;
    for (auto& item : current->levelData.QuestItems) on.push_back(item->object().activeSelf() ? 1 : 0);
    EXPECT_EQ(on, (std::vector<int>{1, 0, 0}));

    // Saving what was just loaded must give identical text, so repeated load and save cycles do
    // not drift.
    SaveManager::Instance->SaveQuests();
    EXPECT_EQ(stored(), saved);
}

// An absent key is a normal first run: one Info line, with neither a warning nor the message that
// quests were loaded.
TEST_F(CampaignSaveFixture, NothingStoredLogsThatAndRestoresNothing) {
    CampaignScene s = scene();
    Log::clearHistory();
    s.save->LoadQuests();
    ASSERT_EQ(Log::history().size(), 1u);
    EXPECT_TRUE(logged("Нет сохранённых квестов.", LogLevel::Info));
    EXPECT_TRUE(s.quests->activeQuests.empty());
}

TEST_F(CampaignSaveFixture, AnEmptySaveRestoresNothingButStillReportsLoading) {
    CampaignScene s = scene();
    world.settings().setString("quests", R"({"quests":[]})");
    s.save->LoadQuests();
    EXPECT_TRUE(s.quests->activeQuests.empty());
    EXPECT_TRUE(logged("Квесты загружены.", LogLevel::Info));
}

// The missing title sits between two good ones, so the test shows both that loading continues past
// it and that the remaining order is kept.
TEST_F(CampaignSaveFixture, AQuestWhoseDefinitionIsGoneIsSkippedAndTheOthersRestored) {
    CampaignScene s = scene();
    define("Kept", {"a"});
    define("Also kept", {"b", "c"});
    world.settings().setString(
        "quests",
        R"({"quests":[{"questTitle":"Kept","objectiveStates":[1]},{"questTitle":"Removed","objectiveStates":[2]},{"questTitle":"Also kept","objectiveStates":[2,1]}]})");
    s.save->LoadQuests();
    ASSERT_EQ(s.quests->activeQuests.size(), 2u);
    EXPECT_EQ(s.quests->activeQuests[0]->data->questTitle, "Kept");
    EXPECT_EQ(s.quests->activeQuests[1]->data->questTitle, "Also kept");
    EXPECT_TRUE(logged("QuestData not found for title: Removed", LogLevel::Warning));
    EXPECT_TRUE(logged("Квесты загружены.", LogLevel::Info));
}

// Loading appends to the list without looking for titles already there, and each call creates new
// quest objects. A caller that wants only the saved quests has to start from an empty list.
TEST_F(CampaignSaveFixture, LoadingTwiceListsEveryQuestTwice) {
    CampaignScene s = scene();
    define("Twice", {"a"});
    world.settings().setString("quests", R"({"quests":[{"questTitle":"Twice","objectiveStates":[1]}]})");
    s.save->LoadQuests();
    s.save->LoadQuests();
    EXPECT_EQ(s.quests->activeQuests.size(), 2u);
    EXPECT_NE(s.quests->activeQuests[0].get(), s.quests->activeQuests[1].get());
}

// Five states are read for three objectives, and the last, 9, is no known state. The size stays 5,
// and the single warning is about the count.
TEST_F(CampaignSaveFixture, StatesThatDoNotFitTheDefinitionAreKeptAsReadWithAWarning) {
    CampaignScene s = scene();
    define("Three", {"a", "b", "c"});
    world.settings().setString("quests", R"({"quests":[{"questTitle":"Three","objectiveStates":[2,1,0,0,9]}]})");
    s.save->LoadQuests();
    ASSERT_EQ(s.quests->activeQuests.size(), 1u);
    EXPECT_EQ(s.quests->activeQuests[0]->objectiveStates.size(), 5u);
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(Log::contains("Three has 5 objective states for 3 objectives", LogLevel::Warning));
}

// The text is a std::string because one case contains a NUL byte and another is built at run time.
struct CorruptCase {
    const char* name;
    std::string text;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CampaignCorruptRecord : public CampaignSaveFixture, public ::testing::WithParamInterface<CorruptCase> {};

// A record that is not the saved form restores nothing and stays stored for someone to rescue.
TEST_P(CampaignCorruptRecord, RestoresNothingAndKeepsTheStoredValue) {
    CampaignScene s = scene();
    // "Q" is a known title with two objectives, so the cases that name it fail because of their
    // form and not because the definition is missing.
    define("Q", {"a", "b"});
    world.settings().setString("quests", GetParam().text);
    Log::clearHistory();

    s.save->LoadQuests();

    EXPECT_TRUE(s.quests->activeQuests.empty());
    // Exactly one error for the whole record, however much of it is wrong.
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(Log::contains("The stored quests cannot be read: ", LogLevel::Error));
    EXPECT_FALSE(Log::contains("Квесты загружены."));
    EXPECT_EQ(stored(), GetParam().text);
    EXPECT_EQ(s.itemsOn(0), (std::vector<int>{0, 0}));
}

// The brackets balance, so nesting depth is the difficulty here: a parser that recurses once per
// level could run out of stack.
std::string deeplyNested() {
    std::string t = R"({"quests":)";
    t += std::string(100000, '[');
    t += std::string(100000, ']');
    return t + "}";
}

// The explicit length 21 is 13 characters of valid JSON, the NUL and 7 of garbage; without it the
// string would end at the NUL and look valid. 4294967296 is 2^32 and would wrap to 0 in 32 bits,
// and -2147483649 is one below the smallest int. In good_then_broken the first quest is fine, yet
// nothing is restored, so the record has to be checked whole before any quest is added.
INSTANTIATE_TEST_SUITE_P(
    Campaign, CampaignCorruptRecord,
    ::testing::Values(
        CorruptCase{"empty", ""}, CorruptCase{"not_json", "not json"}, CorruptCase{"cut_short", R"({"quests":[)"},
        CorruptCase{"trailing_text", R"({"quests":[]} trailing)"},
        CorruptCase{"nul_then_garbage", std::string("{\"quests\":[]}\0garbage", 21)},
        CorruptCase{"array_root", "[]"}, CorruptCase{"null_root", "null"}, CorruptCase{"no_quests", "{}"},
        CorruptCase{"quests_not_array", R"({"quests":{}})"}, CorruptCase{"quest_not_object", R"({"quests":[1]})"},
        CorruptCase{"no_title", R"({"quests":[{"objectiveStates":[1]}]})"},
        CorruptCase{"title_not_string", R"({"quests":[{"questTitle":5,"objectiveStates":[1]}]})"},
        CorruptCase{"no_states", R"({"quests":[{"questTitle":"Q"}]})"},
        CorruptCase{"states_not_array", R"({"quests":[{"questTitle":"Q","objectiveStates":1}]})"},
        CorruptCase{"fractional_state", R"({"quests":[{"questTitle":"Q","objectiveStates":[1.5]}]})"},
        CorruptCase{"string_state", R"({"quests":[{"questTitle":"Q","objectiveStates":["1"]}]})"},
        CorruptCase{"state_too_big", R"({"quests":[{"questTitle":"Q","objectiveStates":[4294967296]}]})"},
        CorruptCase{"state_too_small", R"({"quests":[{"questTitle":"Q","objectiveStates":[-2147483649]}]})"},
        CorruptCase{"good_then_broken",
                    R"({"quests":[{"questTitle":"Q","objectiveStates":[1,0]},{"questTitle":"Q"}]})"},
        CorruptCase{"bad_utf8", "{\"quests\":[{\"questTitle\":\"\xff\xfe\",\"objectiveStates\":[1]}]}"},
        CorruptCase{"deeply_nested", deeplyNested()}),
    [](const auto& p) { return std::string(p.param.name); });

class CampaignHostileTitle : public CampaignSaveFixture, public ::testing::WithParamInterface<std::string> {};

// A title is never glued into a path that could leave the quest folder, even when something
// happens to be found there.
TEST_P(CampaignHostileTitle, IsSkippedAsNotFound) {
    CampaignScene s = scene();
    const std::string& title = GetParam();
    // Files a quest under the hostile title's own path, so the skip is not simply down to an empty
    // catalog.
    catalog->Add(QuestDataPath(title), MakeQuest(title, {"a"}));
    define("Honest", {"a"});
    // Built as a JSON value so that backslashes, newlines and the NUL are escaped properly and
    // reach the loader as part of the title. The honest quest comes second to show that loading
    // goes on.
    Json record = {{"quests", Json::array({{{"questTitle", title}, {"objectiveStates", Json::array({1})}},
                                           {{"questTitle", "Honest"}, {"objectiveStates", Json::array({1})}}})}};
    world.settings().setString("quests", toJsonText(record));

    s.save->LoadQuests();

    ASSERT_EQ(s.quests->activeQuests.size(), 1u);
    EXPECT_EQ(s.quests->activeQuests[0]->data->questTitle, "Honest");
    EXPECT_TRUE(logged("QuestData not found for title: " + title, LogLevel::Warning));
}

// Tests are named by index because these titles hold characters a test name may not contain. The
// length 7 keeps the part of the last title after its NUL.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignHostileTitle,
                         ::testing::Values(std::string("../Quests/Honest"), std::string("/etc/passwd"),
                                           std::string("..\\Honest"), std::string("sub/Honest"), std::string(".."),
                                           std::string(""), std::string("Honest\n"), std::string("Hon\0est", 7)),
                         [](const auto& p) { return "title_" + std::to_string(p.index); });

TEST_F(CampaignSaveFixture, WithoutAQuestManagerNeitherSaveNorLoadTouchesAnything) {
    // The options are given by position, so this depends on the field order of SceneOptions; the
    // false leaves out the quest manager.
    CampaignScene s = scene({true, false, true, true});
    world.settings().setString("quests", R"({"quests":[{"questTitle":"Q","objectiveStates":[1]}]})");
    const std::string before = stored();
    s.save->SaveQuests();
    s.save->LoadQuests();
    EXPECT_EQ(stored(), before);
    // One warning from the save and one from the load.
    EXPECT_EQ(warnings(), 2);
}

struct MoneyCase {
    const char* name;
    // Without a value the key is not written at all, which must read as 0.
    std::optional<int> stored;
    int added;
    int expected;
    bool warns;
};
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.name; }

class CampaignMoney : public CampaignSaveFixture, public ::testing::WithParamInterface<MoneyCase> {};

TEST_P(CampaignMoney, RewardsAddToTheStoredWallet) {
    const MoneyCase& c = GetParam();
    CampaignScene s = scene();
    if (c.stored) world.settings().setInt("Money", *c.stored);
    EXPECT_EQ(s.save->GetMoney(), c.stored.value_or(0));
    s.save->SaveMoney(c.added);
    // The fallback matches no expected result, so this also proves the key was written, even for a
    // reward of zero.
    EXPECT_EQ(world.settings().getInt("Money", -12345), c.expected);
    EXPECT_EQ(s.save->GetMoney(), c.expected);
    EXPECT_EQ(warnings(), c.warns ? 1 : 0);
}

// INT_MAX - 5 plus 10 would pass the top by 5 and is held at INT_MAX; INT_MIN + 1 minus 5 would
// pass the bottom by 4 and is held at INT_MIN. Both warn, while ordinary spending does not.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignMoney,
                         ::testing::Values(MoneyCase{"adds", 100, 250, 350, false},
                                           MoneyCase{"missing_is_zero", {}, 250, 250, false},
                                           MoneyCase{"zero_reward", {}, 0, 0, false},
                                           MoneyCase{"spending", 100, -30, 70, false},
                                           MoneyCase{"held_at_top", INT_MAX - 5, 10, INT_MAX, true},
                                           MoneyCase{"held_at_bottom", INT_MIN + 1, -5, INT_MIN, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace CampaignTest
