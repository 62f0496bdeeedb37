// What reaches the disk and when: acknowledged writes survive kill -9 at any moment, and the world
// saves whatever a frame changed before the next frame begins.

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class Durability : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kr_durability_XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable string and
        // the real name is known only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "settings.db";
        Log::clearHistory();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of the test.
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path path_;
};

// Returns "ok" for a sound database, the first problem found for a damaged one, or SQLite's error
// text if the check cannot run.
std::string integrityOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // The text belongs to the statement, so it is copied before finalize frees it.
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        } else {
            verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    // Called after a failed open as well, because SQLite may still have handed out a handle that
    // needs closing.
    sqlite3_close(db);
    return verdict;
}

// Reads whatever whole numbers the child has acknowledged so far; the last one counts.
int lastAcknowledged(int fd, int previous) {
    // If the child was killed before telling anything, the earlier number stands. Reading ends at
    // end of file, so every write end must be closed by then.
    int last = previous;
    int32_t value = 0;
    ssize_t got = 0;
    while ((got = read(fd, &value, sizeof value)) == static_cast<ssize_t>(sizeof value)) last = value;
    return last;
}

TEST_F(Durability, KilledAtRandomMomentsKeepsEveryAcknowledgedWrite) {
    // The child counts up from what it finds, flushes, and only then tells the parent the number.
    // Every kill must leave a store that opens cleanly and holds at least the last number told.
    constexpr int kKills = 30;
    // The fixed seed repeats the same series of delays, though where each kill lands still depends
    // on the machine.
    std::mt19937 random(2024);
    int acknowledged = 0;
    int busyKills = 0;
    // The counter hides the kill function, which is why the call below is written with a leading
    // ::.
    for (int kill = 0; kill < kKills; ++kill) {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            Log::setEcho(false);
            SettingsStore store(path_);
            // Goes on from the stored number, so the count rises across all the kills.
            for (int32_t n = store.getInt("Money") + 1;; ++n) {
                store.setInt("Money", n);
                // Level and quests are both derived from n, which lets the parent see whether all
                // three values come from the same commit.
                store.setInt("Level", n % 7);
                store.setString("quests", "{\"round\":" + std::to_string(n) + "}");
                store.flush();
                // Values still waiting after a flush mean it failed. Leaving through _exit keeps
                // the forked child from running the parent's test clean-up.
                if (store.dirtyCount() != 0) _exit(3);
                if (write(channel[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
            }
        }
        // While the parent held this end open, reading the channel would never reach its end.
        close(channel[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(5000, 60000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Only death by signal is right: a plain exit means the child gave up with code 3 or 4.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        const int before = acknowledged;
        // Numbers written before the kill stay in the pipe and can be read after the child is
        // gone.
        acknowledged = lastAcknowledged(channel[0], acknowledged);
        close(channel[0]);
        busyKills += acknowledged > before ? 1 : 0;

        SCOPED_TRACE("kill " + std::to_string(kill) + ", last acknowledged " + std::to_string(acknowledged));
        Log::clearHistory();
        {
            // The inner block closes this store before the integrity check opens the file.
            SettingsStore store(path_);
            ASSERT_TRUE(store.persistent());
            ASSERT_FALSE(Log::contains(path_.string(), LogLevel::Error));
            const int money = store.getInt("Money");
            ASSERT_GE(money, acknowledged);
            // At most the one commit in flight when the kill came may be ahead of the acknowledgement.
            ASSERT_LE(money, acknowledged + 1);
            // Zero means no commit was ever made, so there is nothing to compare.
            if (money > 0) {  // the whole commit or none of it
                EXPECT_EQ(store.getInt("Level"), money % 7);
                EXPECT_EQ(store.getString("quests"), "{\"round\":" + std::to_string(money) + "}");
            }
            // The next child continues from the stored number, not the last one told. If 42 was
            // committed but only 41 acknowledged, the next writes start at 43, and keeping 41
            // would make the upper bound above fail.
            acknowledged = money;
        }
        ASSERT_EQ(integrityOf(path_), "ok");
    }
    EXPECT_GE(busyKills, kKills / 2) << "most kills should land while the writer is busy committing";
}

struct Earner : Component {
    int perFrame = 0;
    int frames = 0;
    void update() override {
        ++frames;
        for (int i = 0; i < perFrame; ++i) {
            // Reads back its own unsaved raise each time, so five passes in one frame add 50
            // rather than 10.
            world().settings().setInt("Money", world().settings().getInt("Money") + 10);
            world().settings().setInt("Task" + std::to_string(i), frames);
        }
    }
};

int storedMoney(const fs::path& file) {
    // A second connection sees only what was committed.
    sqlite3* db = nullptr;
    // Stays -1 if the file cannot be opened or has no such row, which no expected amount matches.
    int money = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Keys are stored as blobs, and SQLite never treats a text value as equal to a blob, hence
        // the cast.
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = CAST('Money' AS BLOB)", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            money = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return money;
}

TEST_F(Durability, TheWorldCommitsEachChangingFrameOnceAndIdleFramesNever) {
    WorldOptions options;
    options.dataDir = dir_;
    HeadlessRunner runner(options);
    World& world = runner.world();
    SettingsStore& store = world.settings();
    ASSERT_TRUE(store.persistent());
    auto& earner = world.createObject("earner").addComponent<Earner>();

    runner.step(3);
    EXPECT_EQ(store.commitCount(), 0) << "nothing changed, nothing written";

    earner.perFrame = 5;  // five raises and five task keys in one frame
    // Ten writes in one frame make a single commit, with Money at 5 x 10 = 50.
    runner.step(1);
    EXPECT_EQ(store.commitCount(), 1);
    EXPECT_EQ(store.dirtyCount(), 0u);
    EXPECT_EQ(storedMoney(path_), 50);

    // Two more changing frames add one commit each: 3 in all and 150 stored.
    runner.step(2);
    EXPECT_EQ(store.commitCount(), 3);
    EXPECT_EQ(storedMoney(path_), 150);

    earner.perFrame = 0;
    runner.step(4);
    EXPECT_EQ(store.commitCount(), 3);
}

TEST_F(Durability, SceneLoadsSaveWhatWasChangedOutsideAFrame) {
    WorldOptions options;
    options.dataDir = dir_;
    HeadlessRunner runner(options);
    World& world = runner.world();
    world.scenes().registerScene("Campaign", [](World& w) {
        // Set-up code that writes while the scene is built.
        w.settings().setInt("Level", w.settings().getInt("Level") + 1);
    });
    // Set between frames, so no end of frame has saved it; the scene load below has to.
    world.settings().setInt("Money", 420);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    // The Level written while the scene was built is saved as well, not just the Money set before.
    EXPECT_EQ(world.settings().dirtyCount(), 0u);
    EXPECT_EQ(storedMoney(path_), 420);

    world.scenes().reloadActiveScene();
    // The reload happens during this step and raises Level from 1 to 2.
    runner.step(1);
    // Opened while the world's own store is still alive, so it shows what is on disk rather than
    // what that store holds in memory.
    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.getInt("Level"), 2);
}

}  // namespace
