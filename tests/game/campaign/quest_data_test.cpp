/*
 * Checks quest definitions from two sides: the JSON files in the campaign's asset directory, and
 * the parser that turns such text into data. The content tests read the real directory, so adding,
 * renaming or removing a quest file changes their result with no change to the code. The parser
 * tests feed inline JSON and need no files. A final test uses a world to check that a definition
 * put in the catalog comes back under its path.
 */
#include "campaign_fixture.h"
#include "quest_assets.h"

#include <set>

namespace CampaignTest {
namespace {

using engine::Log;
using engine::LogLevel;

TEST(CampaignQuestContent, EveryAuthoredQuestIsAFullDefinitionFoundByItsTitle) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(QuestAssetsDir())) {
        // A stray file or subfolder ends the test here, whereas AddAuthoredQuests would just skip
        // it.
        ASSERT_EQ(entry.path().extension(), ".json") << entry.path();
        std::string name = entry.path().stem().string();
        files.insert(name);
        auto data = ParseQuestData(ReadFileText(entry.path()), name);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(data->questTitle, name) << "saved quests find a definition by its title";
        EXPECT_FALSE(IsUnsafeQuestTitle(data->questTitle));
        EXPECT_FALSE(data->description.empty()) << name;
        EXPECT_GE(data->objectives.size(), 3u) << name;
        EXPECT_LE(data->objectives.size(), 5u) << name;
        std::set<std::string> ids;
        for (const auto& o : data->objectives) {
            EXPECT_FALSE(o.id.empty()) << name;
            EXPECT_FALSE(o.description.empty()) << name;
            // insert reports false for an id already in the set. The set is new for each file, so
            // two quests may share an id but one quest may not repeat it.
            EXPECT_TRUE(ids.insert(o.id).second) << name << ": objective id " << o.id << " repeats";
        }
        EXPECT_GT(data->reward.gold, 0) << name;
        EXPECT_GT(data->reward.experience, 0) << name;
    }
    // Comparing whole sets catches both a file no listed title matches and a title with no file.
    EXPECT_EQ(files, std::set<std::string>(CampaignQuestTitles().begin(), CampaignQuestTitles().end()));
}

// Starting from 0 means the first reward must be positive, and a tie with the previous level fails
// too.
TEST(CampaignQuestContent, LaterLevelsPayMore) {
    int previous = 0;
    for (const auto& title : CampaignQuestTitles()) {
        auto data = ParseQuestData(ReadFileText(QuestAssetsDir() / (title + ".json")), title);
        ASSERT_NE(data, nullptr);
        EXPECT_GT(data->reward.gold, previous) << title;
        previous = data->reward.gold;
    }
}

TEST(CampaignQuestDefinition, ReadsEveryFieldAndDefaultsTheMissingOnes) {
    auto full = ParseQuestData(
        R"({"questTitle":"T","description":"D","objectives":[{"id":"a","description":"A"},{"id":"b","description":"B"}],"reward":{"experience":7,"gold":9}})",
        "full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->questTitle, "T");
    EXPECT_EQ(full->description, "D");
    ASSERT_EQ(full->objectives.size(), 2u);
    EXPECT_EQ(full->objectives[1].id, "b");
    EXPECT_EQ(full->objectives[1].description, "B");
    EXPECT_EQ(full->reward.experience, 7);
    EXPECT_EQ(full->reward.gold, 9);

    // The title alone makes a valid definition; the objectives come out empty and the gold 0.
    auto bare = ParseQuestData(R"({"questTitle":"Bare"})", "bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->objectives.empty());
    EXPECT_EQ(bare->reward.gold, 0);
}

class CampaignBadDefinition : public ::testing::TestWithParam<const char*> {};

// The second argument is the name used in the error, so the log tells which file was refused.
TEST_P(CampaignBadDefinition, IsRefusedWithAnError) {
    Log::clearHistory();
    EXPECT_EQ(ParseQuestData(GetParam(), "broken.json"), nullptr);
    EXPECT_TRUE(Log::contains("broken.json", LogLevel::Error));
}

// Wrong types are refused, not converted, and an empty title counts as a missing one. 3000000000
// is a whole number but exceeds 2147483647, the largest 32-bit signed value.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignBadDefinition,
                         ::testing::Values("", "{", "[]", R"({"description":"no title"})", R"({"questTitle":""})",
                                           R"({"questTitle":3})", R"({"questTitle":"T","objectives":{}})",
                                           R"({"questTitle":"T","objectives":[5]})",
                                           R"({"questTitle":"T","objectives":[{"id":1}]})",
                                           R"({"questTitle":"T","reward":{"gold":1.5}})",
                                           R"({"questTitle":"T","reward":{"gold":3000000000}})",
                                           R"({"questTitle":"T","reward":[]})"));

TEST_F(CampaignFixture, DefinitionsComeFromTheCatalogBeforeTheAssetRegistry) {
    auto& catalog = world.addService<QuestCatalog>();
    auto quest = MakeQuest("Listed", {"a"});
    catalog.Add(QuestDataPath("Listed"), quest);
    EXPECT_EQ(LoadQuestData(world, "Quests/Listed"), quest);
    EXPECT_EQ(LoadQuestData(world, "Quests/Unlisted"), nullptr);
    EXPECT_EQ(QuestDataPath("Dam Road Breakout"), "Quests/Dam Road Breakout");
}

}  // namespace
}  // namespace CampaignTest
