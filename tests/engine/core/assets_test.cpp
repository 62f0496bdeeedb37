/*
 * Checks a registry that indexes a folder by relative path without extension and hands out file
 * text or parsed JSON by that name. The fixture builds a temporary tree with clashing, broken,
 * linked and oddly named files, clears the log history and then indexes the tree. Failed lookups
 * come back as nullopt or null, so the tests also read the log, which is shared by the whole
 * process, to see what was reported. Names are fixed at indexing time, while text is read from
 * disk on request and parsed JSON is kept.
 */
#include "engine/core/assets.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and truncates, so a second call on the same path replaces the
// content. Binary mode keeps the bytes exactly as given.
void writeFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Log::contains only tells whether a line exists; the tests that require a message to appear once,
// or exactly twice, need this count.
int linesContaining(std::string_view text, LogLevel level) {
    int n = 0;
    for (const LogLine& line : Log::history()) n += line.level == level && line.text.find(text) != std::string::npos;
    return n;
}

class AssetRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kr_assets_test_XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in the buffer it is given, so the real
        // folder name can be taken from pattern only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        root_ = dir_ / "assets";
        writeFile(root_ / "Quests" / "The Long Road.json", R"({"questTitle":"The Long Road"})");
        writeFile(root_ / "Quests" / "Доставка.json", R"({"questTitle":"Доставка"})");
        // Both Dup files reduce to the name "Quests/Dup". Sorted by path, .json comes before .txt,
        // so the JSON file must win whatever order the file system lists them in.
        writeFile(root_ / "Quests" / "Dup.json", "from json");
        writeFile(root_ / "Quests" / "Dup.txt", "from txt");
        writeFile(root_ / "Quests" / "Broken.json", R"({"questTitle":)");
        writeFile(root_ / "QuestsExtra" / "Other.json", "{}");
        writeFile(root_ / "Levels" / "one.txt", "level one");
        writeFile(root_ / "Deep" / "a" / "b" / "c.data.json", "[1]");
        writeFile(root_ / "README", "no extension");
        // A backslash is an ordinary file name character on POSIX, so this makes one file directly
        // in the root and not an entry in Quests.
        writeFile(root_ / "Quests\\Sneaky.json", "a backslash in a file name");
        writeFile(dir_ / "outside" / "secret.json", R"({"secret":1})");
        // These two links, one to a file and one to a folder, lead out of the indexed root;
        // neither may add a name to the registry.
        fs::create_symlink(dir_ / "outside" / "secret.json", root_ / "Quests" / "Linked.json");
        fs::create_directory_symlink(dir_ / "outside", root_ / "Linked");
        // Has to come before indexing: the tests look for warnings that indexDirectory itself
        // writes.
        Log::clearHistory();
        assets_.indexDirectory(root_);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path root_;
    AssetRegistry assets_;
};

TEST_F(AssetRegistryTest, IndexesFilesByRelativePathWithoutExtension) {
    // Only the last extension is dropped, so c.data.json becomes "c.data". The order is by bytes:
    // '/' sorts before 'E', which puts the names in Quests ahead of QuestsExtra, and Cyrillic
    // letters follow ASCII ones. The exact list also proves that the links and the backslash file
    // were left out.
    EXPECT_EQ(assets_.list(""),
              (std::vector<std::string>{"Deep/a/b/c.data", "Levels/one", "Quests/Broken", "Quests/Dup",
                                        "Quests/The Long Road", "Quests/Доставка", "QuestsExtra/Other", "README"}));
    EXPECT_EQ(assets_.readText("Levels/one"), "level one");
    EXPECT_EQ(assets_.readText("README"), "no extension");
    EXPECT_EQ(jsonString(*assets_.json("Quests/Доставка"), "questTitle"), "Доставка");
    EXPECT_TRUE(Log::contains("backslash", LogLevel::Warning));
}

TEST_F(AssetRegistryTest, ListsByPrefixInSortedOrder) {
    EXPECT_EQ(assets_.list("Quests/"),
              (std::vector<std::string>{"Quests/Broken", "Quests/Dup", "Quests/The Long Road", "Quests/Доставка"}));
    EXPECT_EQ(assets_.list("Quests").size(), 5u);  // a plain text prefix: QuestsExtra matches too
    EXPECT_TRUE(assets_.list("Nothing/").empty());
}

TEST_F(AssetRegistryTest, SameNameKeepsTheFirstInSortedOrderWithAWarning) {
    EXPECT_EQ(assets_.readText("Quests/Dup"), "from json");
    EXPECT_TRUE(Log::contains("Dup.txt", LogLevel::Warning));
}

TEST_F(AssetRegistryTest, HostileNamesFindNothing) {
    // A lookup must match an indexed name exactly, with no path clean-up, case folding, percent
    // decoding or extension stripping. The entry with an embedded NUL passes its length, 20 + 1 +
    // 5 = 26, because the string would otherwise end at the NUL and become a valid name.
    const std::string cases[] = {
        "../outside/secret",
        "/etc/passwd",
        (dir_ / "outside" / "secret").string(),
        (root_ / "Quests" / "The Long Road").string(),
        "Quests/../../outside/secret",
        "Quests/../Quests/The Long Road",
        "./Quests/The Long Road",
        "Quests//The Long Road",
        "Quests\\The Long Road",
        "Quests\\Sneaky",
        "Quests/The Long Road.json",
        "Quests/The Long Road ",
        "quests/the long road",
        std::string("Quests/The Long Road\0.json", 26),
        "%2e%2e/outside/secret",
        "Quests/Linked",
        "Linked/secret",
        "Quests",
        "Quests/",
        "",
    };
    for (const std::string& name : cases) {
        EXPECT_FALSE(assets_.contains(name)) << name;
        EXPECT_EQ(assets_.readText(name), std::nullopt) << name;
        EXPECT_EQ(assets_.json(name), nullptr) << name;
    }
}

TEST_F(AssetRegistryTest, JsonIsParsedOnceAndKept) {
    const Json* first = assets_.json("Quests/The Long Road");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(jsonString(*first, "questTitle"), "The Long Road");

    // Changes the file after it was parsed. The same pointer and the old title must come back from
    // json(), while readText() goes to the disk again and sees the new content.
    writeFile(root_ / "Quests" / "The Long Road.json", R"({"questTitle":"Changed"})");
    EXPECT_EQ(assets_.json("Quests/The Long Road"), first);
    EXPECT_EQ(jsonString(*first, "questTitle"), "The Long Road");
    EXPECT_EQ(assets_.readText("Quests/The Long Road"), R"({"questTitle":"Changed"})");
}

TEST_F(AssetRegistryTest, InvalidJsonIsLoggedOnceWithTheAssetName) {
    EXPECT_EQ(assets_.json("Quests/Broken"), nullptr);
    // The second request must fail without another log line, so the registry has to remember the
    // failure as well as successful parses.
    EXPECT_EQ(assets_.json("Quests/Broken"), nullptr);
    EXPECT_EQ(linesContaining("Quests/Broken", LogLevel::Error), 1);
    EXPECT_EQ(assets_.readText("Quests/Broken"), R"({"questTitle":)");
}

TEST_F(AssetRegistryTest, FileRemovedAfterIndexingIsAWarningNotACrash) {
    fs::remove(root_ / "Levels" / "one.txt");
    // Answered from the index, which does not notice the deletion; only reading the text touches
    // the disk and finds the file gone.
    EXPECT_TRUE(assets_.contains("Levels/one"));
    EXPECT_EQ(assets_.readText("Levels/one"), std::nullopt);
    EXPECT_TRUE(Log::contains("Levels/one", LogLevel::Warning));
}

TEST_F(AssetRegistryTest, TextAddedInMemoryBehavesLikeAFile) {
    assets_.addText("Quests/Generated", R"({"questTitle":"Generated"})");
    EXPECT_TRUE(assets_.contains("Quests/Generated"));
    EXPECT_EQ(jsonString(*assets_.json("Quests/Generated"), "questTitle"), "Generated");
    EXPECT_EQ(assets_.list("Quests/G"), std::vector<std::string>{"Quests/Generated"});

    // The first registration of a name wins, whether it came from memory or from a file, and each
    // refused addition logs one warning. The count below also covers warnings from SetUp, so the
    // Dup clash must not be worded the same way.
    assets_.addText("Quests/Generated", "second");
    assets_.addText("Levels/one", "over a file");
    EXPECT_EQ(assets_.readText("Quests/Generated"), R"({"questTitle":"Generated"})");
    EXPECT_EQ(assets_.readText("Levels/one"), "level one");
    EXPECT_EQ(linesContaining("already registered", LogLevel::Warning), 2);
}

TEST(AssetRegistry, MissingFolderIsAWarning) {
    // This test runs without the fixture, so it has to clear earlier tests' lines itself.
    Log::clearHistory();
    AssetRegistry assets;
    assets.indexDirectory("/nonexistent/kestrel/assets");
    EXPECT_EQ(assets.size(), 0u);
    EXPECT_TRUE(Log::contains("/nonexistent/kestrel/assets", LogLevel::Warning));
}

}  // namespace
