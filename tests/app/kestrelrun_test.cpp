// The built game, run as a player's system would run it: ended by signals and kill -9 right after
// a quest reward, started twice on one data folder, and given command lines it cannot use.

#include "engine/core/settings_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Tests declare the folder before the games that use it. Destruction runs in reverse, so the games
// are ended before their data is removed.
struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "kr_game_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// kestrelrun in a child process, its standard output and error read through one pipe.
class Game {
public:
    explicit Game(const std::vector<std::string>& args) {
        int out[2];
        // After a failed pipe() both pid_ and out_ keep their -1, and the destructor then has
        // nothing to kill or close.
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            std::string binary = KR_KESTRELRUN_BINARY;
            argv.push_back(binary.data());
            // execv takes pointers to writable characters, so the child points into its own
            // copies; the vector must not grow once the pointers are taken.
            std::vector<std::string> copies = args;
            for (auto& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            // Reached only when execv fails. 127 is what a shell gives for a command it cannot
            // find, and no test here expects it.
            _exit(127);
        }
        // The parent must give up its write end; while it stayed open, reading would never reach
        // end of file after the game has ended.
        close(out[1]);
        out_ = out[0];
    }
    ~Game() {
        // A test that gives up early still leaves no process behind. Once finish() has reaped the
        // child, its id may belong to another process, so it must not be signalled again.
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // A copy would kill the same process and close the same descriptor a second time.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    // Reads output until `text` shows up; false when the time runs out or the game ends first.
    bool waitFor(const std::string& text, double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        // Text gathered by earlier reads is searched first, so a line that arrived together with
        // another one is not missed.
        while (output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            // Each read may wait only for what is left, so many small pieces of output cannot
            // stretch the total time.
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
        return true;
    }
    // Waits for the game to end and gives its exit code, or 128 + the signal that ended it.
    int finish(double seconds = 60) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        // Output is drained while waiting, because a game that fills the pipe would block in its
        // write and never reach its exit. The loop stops early at end of output.
        while (Clock::now() < until && readSome(100)) {
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        finished_ = true;
        // Picks up what was still in the pipe when the loop above stopped; with a zero timeout
        // readSome gives false as soon as nothing is waiting.
        while (readSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    bool readSome(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        // With nothing to read, a positive timeout gives true so that the caller looks at its own
        // clock and tries again, while a zero timeout gives false and ends the final drain.
        if (poll(&p, 1, timeoutMs) <= 0) return timeoutMs > 0 && (p.revents & (POLLHUP | POLLERR)) == 0;
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        // Zero bytes mean end of file: the last write end of the pipe is closed, as happens when
        // the game exits.
        if (got <= 0) return false;
        output_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool finished_ = false;
    std::string output_;
};

// What the settings file holds for an integer key, read past the game's own store code.
int stored(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    // -1 stands for a missing file, a missing key or a failed query alike; the quality cases use
    // the same number for a level never chosen.
    int value = -1;
    // Read-only without the create flag, so asking about a missing file fails instead of leaving
    // an empty database behind.
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // SQLite does not treat a text and a blob with the same bytes as equal, so the bound text
        // is cast before it is compared with the key.
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = CAST(?1 AS BLOB) AND type = 0", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    // Closed after a failed open as well, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return value;
}

// The expected sum comes from the quest's own data, so a changed reward needs no change here. at()
// throws on a missing field, which fails the test instead of comparing with a made-up number.
int rewardOfTheFirstQuest() {
    std::ifstream in(fs::path(KR_SOURCE_DIR) / "assets" / "Quests" / "Morning Patrol.json");
    return nlohmann::json::parse(in).at("reward").at("gold").get<int>();
}

struct Ending {
    // Used both as the test's name and inside the expected "Stopping on" line, so it must be
    // spelled the way the game logs it.
    const char* name;
    int signal;
    int expectedExit;  // exit code, or 128 + signal when the process cannot clean up
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class EndedAfterAReward : public ::testing::TestWithParam<Ending> {};

// Plays the demo until the first quest is done, ends the process and reads the store from outside.
// The three signals that can be handled must lead to exit code 0 and a log line. SIGKILL gives 137
// (128 + 9) and leaves no moment for a last save, so money and level must already be on disk by
// then.
TEST_P(EndedAfterAReward, FindsMoneyAndLevelOnDisk) {
    const Ending& ending = GetParam();
    Folder data;
    Game game({"--headless", "--scene", "Campaign", "--demo", "--seed", "7", "--data-dir", data.path.string()});
    ASSERT_TRUE(game.waitFor("Квест завершён: Morning Patrol", 120)) << game.output();
    // The reward is paid in the frame the quest completes; a phone may end the game any time after.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    kill(game.pid(), ending.signal);
    EXPECT_EQ(game.finish(), ending.expectedExit) << game.output();
    if (ending.signal != SIGKILL) {
        EXPECT_NE(game.output().find(std::string("Stopping on ") + ending.name), std::string::npos);
    }
    const fs::path store = data.path / "settings.db";
    EXPECT_EQ(stored(store, "Money"), rewardOfTheFirstQuest());
    EXPECT_EQ(stored(store, "Level"), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedAfterAReward,
                         ::testing::Values(Ending{"SIGKILL", SIGKILL, 128 + SIGKILL}, Ending{"SIGTERM", SIGTERM, 0},
                                           Ending{"SIGHUP", SIGHUP, 0}, Ending{"SIGINT", SIGINT, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OneDataFolder, TheSecondInstanceSaysTheFolderIsInUseAndLeaves) {
    Folder data;
    // Started without --frames, so it runs on and keeps the folder until it is signalled.
    Game first({"--headless", "--data-dir", data.path.string()});
    // The lock is taken before a scene is loaded, so once this line appears the second instance is
    // sure to meet it.
    ASSERT_TRUE(first.waitFor("Loading scene MainMenu", 60)) << first.output();

    Game second({"--headless", "--frames", "5", "--data-dir", data.path.string()});
    // 3 is the code for a folder in use, distinct from the 2 that a bad command line gives.
    EXPECT_EQ(second.finish(), 3);
    EXPECT_NE(second.output().find("is in use by another running Kestrel Run (process " +
                                   std::to_string(first.pid()) + ")"),
              std::string::npos)
        << second.output();
    EXPECT_EQ(second.output().find("Loading scene"), std::string::npos) << "it never started a game";

    kill(first.pid(), SIGTERM);
    // finish() reaps the first game before the third starts. The third has the same arguments as
    // the refused second, so its success shows that the folder was released.
    EXPECT_EQ(first.finish(), 0);
    Game third({"--headless", "--frames", "5", "--data-dir", data.path.string()});
    EXPECT_EQ(third.finish(), 0) << third.output();
}

struct BadCommandLine {
    std::vector<std::string> args;
    const char* message;
};

TEST(CommandLine, ValuesTheGameCannotUseAreRefusedClearly) {
    Folder data;
    // "--scene=" carries an empty value and a trailing "--scene" none at all, yet both must give
    // the same message. The expected text for the unknown scene stops after the first name, so the
    // rest of the list is free to change.
    const BadCommandLine cases[] = {
        {{"--headless", "--frames", "-1"}, "--frames wants a number of frames, 0 or more (got -1)"},
        {{"--headless", "--scene="}, "--scene needs the name of a scene"},
        {{"--headless", "--scene"}, "--scene needs the name of a scene"},
        {{"--headless", "--screenshot", "x.jpg"}, "--screenshot writes PNG pictures"},
        {{"--headless", "--scene", "Nowhere", "--data-dir", data.path.string()},
         "Unknown scene \"Nowhere\"; the scenes are: MainMenu"},
    };
    for (const BadCommandLine& c : cases) {
        SCOPED_TRACE(c.message);
        Game game(c.args);
        EXPECT_EQ(game.finish(), 2);
        EXPECT_NE(game.output().find(c.message), std::string::npos) << game.output();
    }
}

struct QualityAtStart {
    const char* name;
    int stored;  // -1: never chosen
    std::vector<std::string> extra;
    const char* logged;
};

void PrintTo(const QualityAtStart& q, std::ostream* os) { *os << q.name; }

class StartsAtQuality : public ::testing::TestWithParam<QualityAtStart> {};

// The stored level is in force from the first frame, not only once a settings panel opens; a
// level given for one run is used without replacing the stored one.
TEST_P(StartsAtQuality, FromTheStoreOrTheCommandLine) {
    const QualityAtStart& q = GetParam();
    Folder data;
    const fs::path store = data.path / "settings.db";
    // For -1 the test writes no store, so the game has to fall back on its default.
    if (q.stored != -1) {
        // The inner block closes the store before the game starts, so the two never have the file
        // open together.
        engine::SettingsStore settings(store);
        settings.setInt("QualitySetting", q.stored);
        settings.flush();
    }
    std::vector<std::string> args{"--headless", "--scene", "TownLife", "--frames", "2", "--data-dir", data.path.string()};
    args.insert(args.end(), q.extra.begin(), q.extra.end());
    Game game(args);
    EXPECT_EQ(game.finish(), 0) << game.output();
    EXPECT_NE(game.output().find(q.logged), std::string::npos) << game.output();
    // Using a level must not rewrite the stored one: 7 stays 7 although the game runs at High, 0
    // stays 0 under --quality Medium, and a level never chosen still reads as -1.
    EXPECT_EQ(stored(store, "QualitySetting"), q.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StartsAtQuality,
    ::testing::Values(QualityAtStart{"NeverChosen", -1, {}, "Quality level: High (default)"},
                      QualityAtStart{"StoredLow", 0, {}, "Quality level: Low (stored)"},
                      QualityAtStart{"StoredMedium", 1, {}, "Quality level: Medium (stored)"},
                      QualityAtStart{"StoredOutOfRange", 7, {}, "Quality level: High (stored)"},
                      QualityAtStart{"ChosenForOneRun", 0, {"--quality", "Medium"},
                                     "Quality level: Medium (from the command line)"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
