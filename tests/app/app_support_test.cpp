// The pieces around the game loop: the data folder's lock, shutdown signals, background events and
// the command line's checks.

#include "app/command_line.h"
#include "app/data_folder_lock.h"
#include "app/lifecycle_events.h"
#include "app/shutdown_signals.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh directory for one test, deleted with the object, so no run sees files that another one
// left.
struct Folder {
    fs::path path;
    Folder() {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // and not a string literal.
        std::string pattern = (fs::temp_directory_path() / "kr_app_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not let out.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs `body` in a child and gives its exit code.
int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        engine::Log::setEcho(false);
        // _exit skips static destructors and the flushing of stdio buffers copied from the parent,
        // so the child neither runs the test program's teardown nor prints its pending output
        // twice.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is mapped above the ordinary codes, e.g. SIGTERM (15) gives 143, so it
    // cannot pass for the 0 the tests want.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DataFolderLock, OneHolderAtATimeAndTheLockDiesWithItsProcess) {
    Folder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string problem;
        // The lock object stays in scope through pause(), and SIGKILL ends the process without
        // running its destructor.
        auto lock = kestrelrun::DataFolderLock::acquire(folder.path, problem);
        const char ok = lock ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        pause();  // held until killed
        _exit(0);
    }
    char ok = 0;
    // This read blocks until the child has reported its attempt, so the parent's own attempt below
    // cannot get in first.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    std::string problem;
    EXPECT_FALSE(kestrelrun::DataFolderLock::acquire(folder.path, problem));
    EXPECT_NE(problem.find("is in use by another running Kestrel Run (process " + std::to_string(holder) + ")"),
              std::string::npos)
        << problem;

    kill(holder, SIGKILL);  // no chance to clean up
    // Returns only when the holder is gone, so the next acquire does not race with its exit.
    waitpid(holder, nullptr, 0);
    // The refused attempt filled this text; it is emptied so that the last check sees only what
    // the second attempt writes.
    problem.clear();
    auto lock = kestrelrun::DataFolderLock::acquire(folder.path, problem);
    EXPECT_TRUE(lock);
    EXPECT_EQ(problem, "");
    close(ready[0]);
    close(ready[1]);
}

TEST(ShutdownSignals, EachSignalOnlyRaisesTheFlag) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(kestrelrun::signalName(signal));
        // Each signal gets a child of its own, because the handlers and the recorded signal belong
        // to the whole process. Code 1 means a signal was recorded before one was raised, 2 that
        // the wrong one was recorded.
        const int code = inChild([signal] {
            kestrelrun::installShutdownSignals();
            if (kestrelrun::shutdownSignal() != 0) return 1;
            std::raise(signal);
            std::raise(signal);  // at once again: still the clean way out
            return kestrelrun::shutdownSignal() == signal ? 0 : 2;
        });
        EXPECT_EQ(code, 0);
    }
}

TEST(LifecycleEvents, GoingToTheBackgroundSavesAndTerminatingAlsoQuits) {
    struct Case {
        Uint32 type;
        bool saves;
        bool quits;
    };
    const Case cases[] = {
        {SDL_APP_WILLENTERBACKGROUND, true, false},
        {SDL_APP_DIDENTERBACKGROUND, true, false},
        {SDL_APP_TERMINATING, true, true},
        {SDL_APP_DIDENTERFOREGROUND, false, false},
        {SDL_KEYDOWN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Folder folder;
        engine::WorldOptions options;
        options.dataDir = folder.path;
        engine::World world(options);
        world.settings().setInt("Money", 650);
        SDL_Event event{};
        event.type = c.type;
        EXPECT_EQ(kestrelrun::saveOnLifecycleEvent(world, event), c.saves);
        // World and folder are new for each case, so the count starts at zero and one save means
        // exactly one commit.
        EXPECT_EQ(world.settings().commitCount(), c.saves ? 1 : 0);
        EXPECT_EQ(world.quitRequested(), c.quits);
    }
}

TEST(CommandLine, ValuesTheGameCannotUseAreRefusedWithWhatIsWanted) {
    EXPECT_FALSE(kestrelrun::framesProblem(0));
    EXPECT_FALSE(kestrelrun::framesProblem(600));
    // A missing problem becomes an empty text, in which the hint is not found, so a wrongly
    // accepted value fails the check instead of throwing.
    EXPECT_NE(kestrelrun::framesProblem(-1).value_or("").find("leave it out"), std::string::npos);
    EXPECT_FALSE(kestrelrun::sceneProblem("Campaign"));
    EXPECT_NE(kestrelrun::sceneProblem("").value_or("").find("--scene MainMenu"), std::string::npos);
    for (const char* fine : {"", "shot.png", "/tmp/A.PNG", "dir.v2/menu.Png"}) {
        EXPECT_FALSE(kestrelrun::screenshotProblem(fine)) << fine;
    }
    // Only the last extension of the file name counts: "x.png.jpg" ends in the wrong one, and in
    // ".png/x" it belongs to the directory.
    for (const char* wrong : {"x.jpg", "x.png.jpg", "picture", "x.bmp", ".png/x"}) {
        EXPECT_TRUE(kestrelrun::screenshotProblem(wrong)) << wrong;
    }
}

}  // namespace
