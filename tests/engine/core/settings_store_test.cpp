/*
 * Exercises SettingsStore against real files in a temporary folder that the fixture creates and
 * removes around each test. The usual path is to write values in an inner scope, let the
 * destructor flush as the scope closes, then open a second store on the same path and compare what
 * it reads. Two tests fork a child and kill it to check what a flush guarantees, and others plant
 * damaged or foreign files where the store expects its own. Log history is shared by the whole
 * process, so tests that look for store errors depend on when it was last cleared.
 */
#include "engine/core/settings_store.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files next to the store that were moved aside, e.g. "settings.db.corrupt-20250314-101500".
std::vector<fs::path> asideFiles(const fs::path& store) {
    // Only the dots of the file name are escaped, so "settings.db" becomes "settings\.db" and
    // cannot match "settingsXdb". The optional last group accepts the counter that is added when a
    // timestamped name is already taken.
    const std::regex pattern(std::regex_replace(store.filename().string(), std::regex(R"(\.)"), R"(\.)") +
                             R"(\.corrupt-\d{8}-\d{6}(-\d+)?)");
    std::vector<fs::path> found;
    // The iterator does not descend into subfolders and gives no particular order, so callers must
    // not rely on the position of a result.
    for (const auto& entry : fs::directory_iterator(store.parent_path())) {
        if (std::regex_match(entry.path().filename().string(), pattern)) found.push_back(entry.path());
    }
    return found;
}

// Formats a time as local date and time, e.g. "20250314-101500", the form that asideFiles() looks
// for.
std::string stampAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Comparing bits catches what == on floats hides: 0.0f equals -0.0f, and a NaN is unequal even to
// itself.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() overwrites the six X characters in place, so it needs a mutable string, and
        // afterwards that string holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "kr_store_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "settings.db";
        Log::clearHistory();
    }
    void TearDown() override {
        // The error_code overload does not throw, so a failed cleanup cannot turn a passing test
        // into a failing one.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Looks for the store's full path in the logged errors. An earlier error about the same path
    // would still match, so tests that reuse the path clear the history first.
    bool errorAboutStore() const { return Log::contains(path_.string(), LogLevel::Error); }

    fs::path dir_;
    fs::path path_;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopenWithoutExplicitFlush) {
    // Neither "saves" nor "slot 1" exists yet, so the store has to create the missing parent
    // folders, one of them with a space in its name.
    const fs::path nested = dir_ / "saves" / "slot 1" / "settings.db";
    {
        SettingsStore store(nested);
        EXPECT_TRUE(store.persistent());
        store.setInt("Money", 350);
        // The minimum is spelled as a subtraction because 2147483648 does not fit an int, so
        // negating that literal would not be int arithmetic.
        store.setInt("Level", -2147483647 - 1);
        store.setFloat("MouseSensivity", 0.35f);
        store.setString("ProfileName", "Аня");
    }  // the destructor flushes
    SettingsStore store(nested);
    EXPECT_EQ(store.getInt("Money"), 350);
    EXPECT_EQ(store.getInt("Level"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(bits(store.getFloat("MouseSensivity")), bits(0.35f));
    EXPECT_EQ(store.getString("ProfileName"), "Аня");
    // Loading values from the file must not mark them as changed, or each open would lead to a
    // needless write.
    EXPECT_EQ(store.dirtyCount(), 0u);
    EXPECT_FALSE(Log::contains(nested.string(), LogLevel::Error));
}

// A getter never converts between types. A key stored as another type is still reported by
// hasKey(), but reading it yields the caller's fallback, so the string "7" does not read as the
// integer 7.
TEST_F(SettingsStoreTest, KeyOfAnotherTypeReadsAsAbsentAfterReopen) {
    {
        SettingsStore store(path_);
        store.setInt("int", 7);
        store.setFloat("float", 2.5f);
        store.setString("string", "7");
        store.setInt("changes type", 1);
        // Puts the integer into the file first, so the later string has to replace a stored row of
        // another type and not just a pending value in memory.
        store.flush();
        store.setString("changes type", "one");
    }
    SettingsStore store(path_);
    for (const char* key : {"int", "float", "string", "changes type"}) EXPECT_TRUE(store.hasKey(key)) << key;
    EXPECT_EQ(store.getInt("int", -1), 7);
    EXPECT_EQ(store.getFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store.getString("int", "fallback"), "fallback");
    EXPECT_EQ(store.getFloat("float", -1.0f), 2.5f);
    EXPECT_EQ(store.getInt("float", -1), -1);
    EXPECT_EQ(store.getString("float", "fallback"), "fallback");
    EXPECT_EQ(store.getString("string", "fallback"), "7");
    EXPECT_EQ(store.getInt("string", -1), -1);
    EXPECT_EQ(store.getFloat("string", -1.0f), -1.0f);
    EXPECT_EQ(store.getString("changes type"), "one");
    EXPECT_EQ(store.getInt("changes type", -1), -1);
    EXPECT_FALSE(store.hasKey("missing"));
    EXPECT_EQ(store.getInt("missing", 42), 42);
    EXPECT_EQ(store.getString("missing"), "");
}

// SQLite turns a NaN bound as a plain double into NULL, so the NaN cases show that the stored form
// keeps sign and payload bits.
TEST_F(SettingsStoreTest, FloatsRoundTripBitForBit) {
    const float cases[] = {0.0f,
                           -0.0f,
                           0.1f,
                           1.0f / 3.0f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::bit_cast<float>(0x7fc01234u),   // quiet NaN with a payload
                           std::bit_cast<float>(0xffc00000u)};  // negative NaN
    {
        SettingsStore store(path_);
        for (size_t i = 0; i < std::size(cases); ++i) store.setFloat("f" + std::to_string(i), cases[i]);
    }
    SettingsStore store(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The fallback of 99 makes a lost key fail. With the default of zero, the 0.0f case could
        // pass without anything having been stored.
        EXPECT_EQ(bits(store.getFloat("f" + std::to_string(i), 99.0f)), bits(cases[i])) << "case " << i;
    }
}

// Each string serves once as a key and once as a value, so both paths into the database are
// covered. The empty string is a valid key, and the 20000-character one is larger than a default
// SQLite page.
TEST_F(SettingsStoreTest, HostileKeysAndStringsAreStoredAsGiven) {
    const std::string cases[] = {"",
                                 "plain",
                                 "it's",
                                 "\"quoted\"",
                                 "back\\slash",
                                 "'); DROP TABLE settings; --",
                                 "?1 :key @key $key %s",
                                 "Квесты сохранены.",
                                 "emoji \xF0\x9F\x9A\x97",
                                 "tab\tnew\nline",
                                 "not utf-8 \xff\xfe",
                                 std::string(20000, 'x')};
    {
        SettingsStore store(path_);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Adding 100 keeps the numbers distinct from the -1 fallback used when reading back.
            store.setInt(cases[i], static_cast<int32_t>(i) + 100);
            store.setString("value " + std::to_string(i), cases[i]);
        }
    }
    SettingsStore store(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(store.getInt(cases[i], -1), static_cast<int>(i) + 100) << "key case " << i;
        EXPECT_EQ(store.getString("value " + std::to_string(i), "absent"), cases[i]) << "value case " << i;
    }
}

TEST_F(SettingsStoreTest, DeletesReachTheFile) {
    {
        SettingsStore store(path_);
        store.setInt("a", 1);
        store.setInt("b", 2);
        store.setString("c", "three");
        // The rows must be in the file before the deletion, otherwise removing "a" would merely
        // cancel a pending write.
        store.flush();
        store.deleteKey("a");
        store.deleteKey("never there");
        EXPECT_FALSE(store.hasKey("a"));
        // Just the deletion of "a" counts as a change. Deleting a key that never existed leaves
        // nothing to write.
        EXPECT_EQ(store.dirtyCount(), 1u);
    }
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.hasKey("a"));
        EXPECT_EQ(store.getInt("b"), 2);
        // The wipe stays pending until the destructor flushes, together with the later write of
        // "c". The flush must apply the wipe first: in the opposite order "c" would vanish and the
        // final read would give -1.
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("b"));
        EXPECT_FALSE(store.hasKey("c"));
        store.setInt("c", 9);  // written again after the wipe, before any flush
    }
    SettingsStore store(path_);
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_EQ(store.getInt("c", -1), 9);
}

TEST_F(SettingsStoreTest, FlushOfAThousandKeysIsOneCommit) {
    {
        SettingsStore store(path_);
        for (int i = 0; i < 1000; ++i) store.setInt("Storage_item" + std::to_string(i), i);
        EXPECT_EQ(store.dirtyCount(), 1000u);
        // Opening the store and creating its file do not count as commits, so the counter starts
        // at zero.
        EXPECT_EQ(store.commitCount(), 0);
        store.flush();
        EXPECT_EQ(store.commitCount(), 1);
        EXPECT_EQ(store.dirtyCount(), 0u);

        store.flush();                     // nothing changed
        store.setInt("Storage_item5", 5);  // same value: not a change
        store.setFloat("f", 1.0f);
        store.setFloat("f", 1.0f);
        EXPECT_EQ(store.dirtyCount(), 1u);
        store.flush();
        // Of the two flushes since the count was 1, the first had nothing to write and the second
        // carried "f", which gives 2.
        EXPECT_EQ(store.commitCount(), 2);
    }
    SettingsStore store(path_);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(store.getInt("Storage_item" + std::to_string(i), -1), i);
}

// A store built without a path keeps values and counts changes as usual, but a flush makes no
// commit and creates no file.
TEST_F(SettingsStoreTest, InMemoryStoreWritesNothing) {
    SettingsStore store;
    EXPECT_FALSE(store.persistent());
    store.setInt("Money", 5);
    EXPECT_EQ(store.dirtyCount(), 1u);
    store.flush();
    EXPECT_EQ(store.commitCount(), 0);
    EXPECT_EQ(store.getInt("Money"), 5);
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A regular file in place of the parent folder makes creation fail for any user, including root,
// which a permission-based setup would not. The store must log the path, keep working in memory
// and leave the blocking file alone.
TEST_F(SettingsStoreTest, UnusableLocationFallsBackToMemory) {
    writeFile(dir_ / "blocker", "a file where the folder should be");
    const fs::path inside = dir_ / "blocker" / "settings.db";
    SettingsStore store(inside);
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(Log::contains(inside.string(), LogLevel::Error));
    store.setInt("Money", 5);
    store.flush();
    EXPECT_EQ(store.getInt("Money"), 5);
    EXPECT_EQ(readFile(dir_ / "blocker"), "a file where the folder should be");
}

TEST_F(SettingsStoreTest, ProcessKilledRightAfterFlushLosesNothing) {
    // The child works on its own copy of the process and must never return into the test runner,
    // or the remaining tests would run twice.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::setEcho(false);
        SettingsStore store(path_);
        for (int i = 0; i < 500; ++i) {
            store.setInt("Task" + std::to_string(i), i * 3);
            store.setString("Name" + std::to_string(i), "item " + std::to_string(i));
        }
        store.setFloat("MouseSensivity", 0.7f);
        store.flush();
        store.setInt("not flushed", 1);
        // SIGKILL cannot be caught, so no destructor runs and the last value gets no implicit
        // flush. Data already handed to the operating system survives, so this covers a process
        // crash and not a power failure.
        kill(getpid(), SIGKILL);
        _exit(1);  // not reached
    }
    int status = 0;
    // Waiting ensures the child is gone, and its file locks with it, before the parent opens the
    // same database.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WTERMSIG is meaningful only for a process ended by a signal, so this check has to come
    // first.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    SettingsStore store(path_);
    EXPECT_FALSE(errorAboutStore());
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(store.getInt("Task" + std::to_string(i), -1), i * 3);
        ASSERT_EQ(store.getString("Name" + std::to_string(i)), "item " + std::to_string(i));
    }
    EXPECT_EQ(store.getFloat("MouseSensivity"), 0.7f);
    EXPECT_FALSE(store.hasKey("not flushed"));  // durability comes from flush(), nothing else
}

TEST_F(SettingsStoreTest, KillAtAnyMomentLeavesAWholeFlush) {
    // Each flush rewrites every key with the round number, so a torn flush would show mixed numbers.
    constexpr int kKeys = 100;
    // The fixed seed repeats the same delays from run to run, though where a kill lands still
    // depends on scheduling.
    std::mt19937 random(12345);
    int lastRound = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 60000)(random));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::setEcho(false);
            SettingsStore store(path_);
            // Continues from the last stored round, e.g. 7 in the file means the next flush writes
            // 8. The loop has no exit, so the child runs until the parent kills it.
            for (int round = store.getInt("k0") + 1;; ++round) {
                for (int k = 0; k < kKeys; ++k) store.setInt("k" + std::to_string(k), round);
                store.setString("note", "round " + std::to_string(round));
                store.flush();
            }
        }
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        Log::clearHistory();
        // This store closes at the end of each attempt, before the next fork(), because an SQLite
        // connection must not be carried into a child process.
        SettingsStore store(path_);
        ASSERT_FALSE(errorAboutStore()) << "attempt " << attempt;
        EXPECT_TRUE(asideFiles(path_).empty());
        const int round = store.getInt("k0");
        for (int k = 1; k < kKeys; ++k) ASSERT_EQ(store.getInt("k" + std::to_string(k)), round) << "key " << k;
        // A kill before the first completed flush leaves no keys: all of them read 0, and there is
        // no note to compare.
        if (round > 0) {
            EXPECT_EQ(store.getString("note"), "round " + std::to_string(round));
        }
        // Rounds may stay equal when a child dies before finishing a flush, but a completed one
        // must not be undone by a later kill.
        EXPECT_GE(round, lastRound);
        lastRound = round;
    }
}

// The contents come from a function so that they are built while the test runs, when a scratch
// folder exists for the cases that need a real database.
struct BadFile {
    const char* name;
    std::function<std::string(const fs::path& scratch)> bytes;
};

// The inner scope closes the store before the file is read, so the pending rows have been flushed.
// 3000 values of 40 characters give over 120000 bytes, enough to span many pages.
std::string realDatabase(const fs::path& scratch) {
    const fs::path db = scratch / "real.db";
    {
        SettingsStore store(db);
        for (int i = 0; i < 3000; ++i) store.setString("key " + std::to_string(i), std::string(40, 'v'));
    }
    return readFile(db);
}

// Produces a perfectly valid SQLite file with a foreign table, so a check for damage alone would
// accept it.
std::string otherDatabase(const fs::path& scratch) {
    const fs::path db = scratch / "other.db";
    sqlite3* handle = nullptr;
    sqlite3_open(db.string().c_str(), &handle);
    sqlite3_exec(handle, "CREATE TABLE players(name TEXT); INSERT INTO players VALUES('someone');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(handle);
    return readFile(db);
}

const BadFile kBadFiles[] = {
    {"random bytes",
     [](const fs::path&) {
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         return bytes;
     }},
    {"text file", [](const fs::path&) { return std::string("Money=100\nLevel=3\n"); }},
    {"database truncated mid-page",
     [](const fs::path& scratch) {
         const std::string db = realDatabase(scratch);
         // A database is a whole number of pages, so half its size plus 123 falls inside one. With
         // 4096-byte pages, 49 pages are 200704 bytes and the cut lands at 100475, which is 2171
         // bytes into the 25th page.
         return db.substr(0, db.size() / 2 + 123);
     }},
    {"database cut after its header", [](const fs::path& scratch) { return realDatabase(scratch).substr(0, 100); }},
    {"database of another program", otherDatabase},
};

TEST_F(SettingsStoreTest, BadFilesAreMovedAsideAndAFreshStoreWorks) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        const fs::path scratch = dir_ / "scratch";
        fs::create_directories(scratch);
        const std::string bytes = bad.bytes(scratch);
        fs::remove_all(scratch);
        writeFile(path_, bytes);
        // All cases share one path, so an error left from the previous case would satisfy the
        // checks below even if this one logged nothing.
        Log::clearHistory();
        {
            SettingsStore store(path_);
            EXPECT_TRUE(store.persistent());
            EXPECT_TRUE(errorAboutStore());
            EXPECT_TRUE(Log::contains("moved it aside", LogLevel::Error));
            // Two of the cases contain rows of a real store, possibly including this key. The
            // replacement starts empty and does not salvage them.
            EXPECT_FALSE(store.hasKey("key 0"));
            store.setInt("Money", 250);
            store.flush();
            EXPECT_EQ(store.commitCount(), 1);
        }
        const auto aside = asideFiles(path_);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes);  // the damaged file is kept, byte for byte
        // Removing the copy keeps the count at exactly one for the next case.
        fs::remove(aside[0]);

        Log::clearHistory();
        SettingsStore store(path_);
        EXPECT_FALSE(errorAboutStore());
        EXPECT_EQ(store.getInt("Money"), 250);
        store.deleteAll();
    }
}

// SQLite treats a zero-length file as an empty database, so this must neither log an error nor
// create an aside copy.
TEST_F(SettingsStoreTest, EmptyFileIsAFreshStoreNotACorruptOne) {
    writeFile(path_, "");
    SettingsStore store(path_);
    EXPECT_FALSE(errorAboutStore());
    EXPECT_TRUE(asideFiles(path_).empty());
    store.setInt("Level", 2);
    store.flush();
    EXPECT_EQ(store.commitCount(), 1);
}

TEST_F(SettingsStoreTest, MovingAsideNeverOverwritesEarlierCopies) {
    // Occupy the names for this second and the next, so the clock cannot dodge the counter.
    const std::time_t now = std::time(nullptr);
    const fs::path first = dir_ / ("settings.db.corrupt-" + stampAt(now));
    const fs::path second = dir_ / ("settings.db.corrupt-" + stampAt(now + 1));
    writeFile(first, "older copy 1");
    writeFile(second, "older copy 2");
    writeFile(path_, "garbage garbage garbage");
    { SettingsStore store(path_); }
    EXPECT_EQ(readFile(first), "older copy 1");
    EXPECT_EQ(readFile(second), "older copy 2");
    const auto aside = asideFiles(path_);
    // The two planted copies plus the new one. If the store runs within the occupied seconds, its
    // copy must carry a counter, which the pattern accepts.
    ASSERT_EQ(aside.size(), 3u);
    int found = 0;
    // Directory order is unspecified, so the new copy is recognised by its contents.
    for (const auto& file : aside) found += readFile(file) == "garbage garbage garbage" ? 1 : 0;
    EXPECT_EQ(found, 1);
}

}  // namespace
