// Opening stores the game did not just write itself: created by two instances at once, read-only,
// from a newer version, or with a table of another layout.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Returns the raw bytes so that a file can be compared before and after; a file that cannot be
// opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the stores that were moved aside as corrupt, recognised by the marker in their file
// names.
int filesBeside(const fs::path& store) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(store.parent_path())) {
        n += entry.path().filename().string().find(".corrupt-") != std::string::npos ? 1 : 0;
    }
    return n;
}

// Returns void because ASSERT_EQ leaves the function with a bare return, so a failed open ends
// this helper but not the calling test.
void sql(const fs::path& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
    // On success message stays null, which must not be streamed; sqlite3_free accepts null.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Gives -1 when the query cannot run, so a failure is not mistaken for zero matching rows.
int rowsFor(const fs::path& file, const std::string& where) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const std::string query = "SELECT count(*) FROM settings WHERE " + where;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

// Runs `body` in a child process (as an unprivileged user when the tests run as root, so that file
// permissions mean something) and returns what it printed into the pipe.
std::string inChild(const std::function<std::string()>& body, bool unprivileged = false) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Log::setEcho(false);
        // The group has to change first, since after setuid the process no longer has the right to
        // do it.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(5);
        const std::string out = body();
        const ssize_t written = write(channel[1], out.data(), out.size());
        // A short write counts as failure too, and _exit skips the test clean-up inherited from
        // the parent.
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 6);
    }
    // Without this the read loop below would wait forever, as the parent itself would still hold a
    // write end.
    close(channel[1]);
    std::string out;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
    // The pipe is drained before waiting, so a child with a lot of output cannot block on a full
    // pipe while the parent waits for it.
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The added text makes the caller's comparison fail, so a crash or early exit cannot pass as a
    // result.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " [child failed]";
    return out;
}

class StoreOpen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kr_store_open_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::permissions(dir_, fs::perms::all);  // the unprivileged child works in here too
        path_ = dir_ / "settings.db";
        Log::clearHistory();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path path_;
};

TEST_F(StoreOpen, InstancesCreatingTheSameStoreAtOnceAllKeepTheirWrites) {
    constexpr int kInstances = 8;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts without the file, so the instances compete to create it and not merely
        // to open it.
        fs::remove(path_);
        std::vector<pid_t> children;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        for (int i = 0; i < kInstances; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Every child has to drop its copy of the write end, or the gate would never open:
                // read returns 0 only once the last copy is closed.
                close(go[1]);
                char start = 0;
                if (read(go[0], &start, 1) < 0) _exit(7);  // every child leaves the gate together
                SettingsStore store(path_);
                // Exit codes tell the failures apart: 7 for the gate, 2 for a store that will not
                // save, 3 for a failed flush or a logged error.
                if (!store.persistent()) _exit(2);
                store.setInt("Instance" + std::to_string(i), i + 100);
                store.flush();
                _exit(store.dirtyCount() == 0 && !Log::contains("", LogLevel::Error) ? 0 : 3);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);  // opens the gate
        for (pid_t child : children) {
            int status = 0;
            // All children have finished before the store is read, so a missing value is a lost
            // write and not a late one.
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_EQ(filesBeside(path_), 0) << "nobody's healthy store was moved aside";
        SettingsStore store(path_);
        for (int i = 0; i < kInstances; ++i) EXPECT_EQ(store.getInt("Instance" + std::to_string(i)), i + 100) << i;
    }
}

TEST_F(StoreOpen, ReadOnlyFileIsUsedAndLeftAsItIs) {
    // In a folder of its own too, where SQLite cannot make the files its log needs beside it.
    for (const bool folderReadOnly : {false, true}) {
        SCOPED_TRACE(folderReadOnly ? "read-only folder" : "writable folder");
        const fs::path folder = dir_ / (folderReadOnly ? "locked" : "open");
        const fs::path file = folder / "settings.db";
        {
            // The block closes the store before permissions change; the values have to reach the
            // file without an explicit flush.
            SettingsStore store(file);
            store.setInt("Money", 420);
            store.setInt("Level", 2);
        }
        const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        // A folder needs the execute bits to be entered at all, so the file stays reachable while
        // nothing can be created beside it.
        const auto browsable = readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(file, readable);
        fs::permissions(folder, folderReadOnly ? browsable : fs::perms::all);
        // Taken after the permissions are set and before the child opens the store, so any byte
        // changed by that opening shows up.
        const std::string before = readFile(file);
        const std::string seen = inChild(
            [&] {
                SettingsStore store(file);
                std::string out = std::to_string(store.getInt("Money")) + " " + std::to_string(store.getInt("Level"));
                out += store.persistent() ? " persistent" : " not-saving";
                // The log checked here is the child's own copy, so its findings have to travel
                // back in the returned text.
                out += Log::contains("progress will not be saved", LogLevel::Warning) ? " told" : " silent";
                out += Log::contains("aside", LogLevel::Error) ? " moved" : "";
                // This write must neither fail loudly nor reach the disk; the byte comparison
                // below proves the second part.
                store.setInt("Money", 999);
                store.flush();
                return out;
            },
            true);
        EXPECT_EQ(seen, "420 2 not-saving told");
        EXPECT_EQ(readFile(file), before);
        // Access is restored before the folder is listed and the store reopened for writing, and
        // so that clean-up can delete the file.
        fs::permissions(folder, fs::perms::all);
        EXPECT_EQ(filesBeside(file), 0);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        SettingsStore store(file);
        EXPECT_EQ(store.getInt("Money"), 420);
    }
}

TEST_F(StoreOpen, StoreOfANewerVersionIsReadButNeverWritten) {
    {
        SettingsStore store(path_);
        store.setInt("Money", 780);
    }
    // Raises the stored version above the 1 that the migration test below uses as a current one.
    sql(path_, "PRAGMA user_version=2;");
    // Read after the version change, so the comparison at the end covers only what the store does.
    const std::string before = readFile(path_);
    {
        SettingsStore store(path_);
        EXPECT_FALSE(store.persistent());
        EXPECT_NE(store.notSavingReason().find("newer version"), std::string::npos) << store.notSavingReason();
        EXPECT_TRUE(Log::contains("newer version", LogLevel::Warning));
        EXPECT_EQ(store.getInt("Money"), 780);
        store.setInt("Money", 1);
        store.flush();
    }
    // Equal bytes show that neither the set and flush nor the closing of the store touched the
    // file.
    EXPECT_EQ(readFile(path_), before);
    EXPECT_EQ(filesBeside(path_), 0);
}

// A name for failure messages and the statement that creates a settings table whose column types
// or constraints differ.
struct ForeignLayout {
    const char* name;
    const char* create;  // a table the game could meet under its own application id
};

// The declared types change what is stored: a TEXT column turns the number 500 into the text
// '500', while an untyped one keeps it a number. The migration must cope with both.
const ForeignLayout kForeignLayouts[] = {
    {"text keys and text values", "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER, value TEXT);"},
    {"text keys, untyped values", "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER, value);"},
    {"no key constraint", "CREATE TABLE settings(key BLOB, type INTEGER, value);"},
    {"text everything", "CREATE TABLE settings(key TEXT, type TEXT, value TEXT);"},
};

TEST_F(StoreOpen, ForeignTableLayoutIsMigratedKeepingEveryValue) {
    for (const ForeignLayout& layout : kForeignLayouts) {
        SCOPED_TRACE(layout.name);
        fs::remove(path_);
        // The type column says how to read a value: 0 for an integer, 1 for a float kept as its
        // bit pattern (1065353216 is 1.0), 2 for a string. The blob key 'Money' does not clash
        // with the text key, so both rows exist at once.
        sql(path_, std::string(layout.create) +
                       "PRAGMA application_id=1263686476; PRAGMA user_version=1;"
                       "INSERT INTO settings VALUES('Money', 0, 500);"
                       "INSERT INTO settings VALUES('Level', 0, '3');"
                       "INSERT INTO settings VALUES('ProfileName', 2, 'Аня');"
                       "INSERT INTO settings VALUES('MouseSensivity', 1, 1065353216);"
                       // A later reward flushed into that table as a BLOB key: the newer write.
                       "INSERT INTO settings VALUES(CAST('Money' AS BLOB), 0, 650);");
        Log::clearHistory();
        {
            SettingsStore store(path_);
            EXPECT_TRUE(store.persistent());
            // Two rows claim the same key, 500 under text and 650 under a blob; the later one
            // wins.
            EXPECT_EQ(store.getInt("Money"), 650);
            // Stored as the text '3' but typed as an integer, so it is converted rather than
            // dropped.
            EXPECT_EQ(store.getInt("Level"), 3);
            EXPECT_EQ(store.getString("ProfileName"), "Аня");
            EXPECT_EQ(store.getFloat("MouseSensivity"), 1.0f);
            // Saved as the store closes. It has to replace the migrated row, not add another
            // beside it.
            store.setInt("Money", 800);
        }
        // Exactly one row under the blob key, and no key of another kind, means the old text rows
        // are gone.
        EXPECT_EQ(rowsFor(path_, "key = CAST('Money' AS BLOB)"), 1);
        EXPECT_EQ(rowsFor(path_, "typeof(key) <> 'blob'"), 0);
        // Cleared so that the checks below see only the second opening, which must find nothing
        // left to convert or drop.
        Log::clearHistory();
        SettingsStore store(path_);
        EXPECT_EQ(store.getInt("Money"), 800);
        EXPECT_EQ(store.getInt("Level"), 3);
        EXPECT_FALSE(Log::contains("dropping", LogLevel::Warning));
        EXPECT_FALSE(Log::contains("", LogLevel::Error));
        EXPECT_EQ(filesBeside(path_), 0);
    }
}

TEST_F(StoreOpen, ReadingAKeyAsTheWrongTypeNamesTheKeyOnce) {
    // Built without a path, as this test needs no file.
    SettingsStore store;
    store.setString("Level", "3");
    store.setFloat("Money", 12.5f);
    for (int frame = 0; frame < 3; ++frame) {
        // The text "3" is not parsed into a number: a value of another type reads as the default
        // 0.
        EXPECT_EQ(store.getInt("Level"), 0);
        EXPECT_EQ(store.getInt("Money"), 0);
    }
    int warnings = 0;
    for (const auto& line : Log::history()) warnings += line.level == LogLevel::Warning ? 1 : 0;
    // Six mismatched reads over three passes give two warnings, one for each key.
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(Log::contains("'Level' holds a string, not an integer", LogLevel::Warning));
    EXPECT_TRUE(Log::contains("'Money' holds a float, not an integer", LogLevel::Warning));
    EXPECT_EQ(store.getInt("Absent"), 0);
    // A missing key is normal and also gives 0, but without a message.
    EXPECT_FALSE(Log::contains("Absent"));
}

}  // namespace
