/*
 * Checks when coroutines, named timers and messages run on components in a world without a window.
 * Time passes only when a test steps the world or advances the runner, so each expected stage or
 * count follows from the step sizes. New objects are flushed, or the world stepped once, before a
 * routine or timer is started on them. The last test calls string operations straight through
 * their table, with no time involved.
 */
#include "engine/core/headless.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Records in stage how far its routine got: 1 before the first wait, 2 once the seconds have
// passed, 3 one frame later.
struct Waiter : Component {
    int stage = 0;
    Routine waitThenCount(float seconds) {
        stage = 1;
        co_await WaitSeconds{seconds};
        stage = 2;
        co_await NextFrame{};
        stage = 3;
    }
    // The suspended routine holds only the pointer, so the log must outlive it.
    Routine endOfFrameMark(std::vector<std::string>* log) {
        co_await EndOfFrame{};
        log->push_back("eof-routine");
    }
    void lateUpdate() override {}
};

struct Ticker : Component {
    int ticks = 0;
    int pings = 0;
    void Tick() { ++ticks; }
    void Ping() { ++pings; }
    // Ties the strings used by invoke, invokeRepeating and sendMessage to methods; a name that is
    // not added here cannot be found.
    static void registerOperations(OperationTableBuilder<Ticker>& ops) {
        ops.add("Tick", &Ticker::Tick);
        ops.add("Ping", &Ticker::Ping);
    }
};

class Routines : public ::testing::Test {
protected:
    HeadlessRunner runner;
    // A reference into runner, which therefore has to be declared first. The fixture is rebuilt
    // for each test, so no routine carries over.
    World& world = runner.world();
};

TEST_F(Routines, RunsToFirstWaitAtOnceThenResumesOnGameTime) {
    auto& w = world.createObject("w").addComponent<Waiter>();
    world.flushCreated();
    // The body runs up to its first co_await inside this call, so stage is 1 before any step.
    w.startRoutine(w.waitThenCount(1.0f));
    EXPECT_EQ(w.stage, 1);
    // Three frames of 0.25 make 0.75 s, short of the 1 s wait; the next step reaches it exactly,
    // as quarters have no rounding error.
    runner.advance(0.75f, 0.25f);
    EXPECT_EQ(w.stage, 1);
    world.step(0.25f);
    EXPECT_EQ(w.stage, 2);
    world.step(0.25f);
    EXPECT_EQ(w.stage, 3);
    // A finished routine is no longer counted.
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Routines, TimeScaleZeroHoldsTimedWaits) {
    auto& w = world.createObject("w").addComponent<Waiter>();
    world.flushCreated();
    w.startRoutine(w.waitThenCount(0.5f));
    world.time().timeScale = 0;
    // At normal scale these 200 steps would be 10 s, far past the 0.5 s wait.
    runner.step(200, 0.05f);
    EXPECT_EQ(w.stage, 1);
    world.time().timeScale = 1;
    // One step more than the ten that make 0.5 s, because 0.05 is not exact in binary. The routine
    // may already have passed its one-frame wait too, so stage 2 or 3 is accepted.
    runner.step(11, 0.05f);
    EXPECT_GE(w.stage, 2);
}

TEST_F(Routines, DeactivationAndDestructionEndRoutines) {
    auto& a = world.createObject("a").addComponent<Waiter>();
    auto& b = world.createObject("b").addComponent<Waiter>();
    world.flushCreated();
    a.startRoutine(a.waitThenCount(0.1f));
    b.startRoutine(b.waitThenCount(0.1f));
    a.object().setActive(false);
    // The reference b is not used after this line, since its object is going away.
    world.destroy(b.object());
    world.step(0.05f);
    // Activating the object again must not revive the routine, though the ten steps below last
    // well beyond its 0.1 s wait.
    a.object().setActive(true);
    runner.step(10, 0.05f);
    EXPECT_EQ(a.stage, 1) << "a routine ended by deactivation never resumes";
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Routines, StopByHandleAndStartOnInactiveObjectRefused) {
    auto& w = world.createObject("w").addComponent<Waiter>();
    world.flushCreated();
    auto h = w.startRoutine(w.waitThenCount(0.1f));
    w.stopRoutine(h);
    runner.step(10, 0.05f);
    EXPECT_EQ(w.stage, 1);
    w.object().setActive(false);
    // The handle converts to false when the start is refused.
    EXPECT_FALSE(w.startRoutine(w.waitThenCount(0.1f)));
}

TEST_F(Routines, EndOfFrameWaitRunsAfterLateUpdate) {
    std::vector<std::string> log;
    struct Late : Component {
        std::vector<std::string>* log;
        void lateUpdate() override { log->push_back("late"); }
    };
    auto& late = world.createObject("l").addComponent<Late>();
    // Must be set before the first step, because lateUpdate writes through this pointer.
    late.log = &log;
    auto& w = world.createObject("w").addComponent<Waiter>();
    // This step also calls lateUpdate, so the log is cleared to leave only the entries of the
    // frame under test.
    world.step(0.02f);
    log.clear();
    w.startRoutine(w.endOfFrameMark(&log));
    world.step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof-routine"}));
}

// A repeating timer's first delay and period, the game time to run, and the calls expected by
// then, all times in seconds.
struct TimerCase {
    float delay, period, until;
    int expectedTicks;
};

class Timers : public ::testing::TestWithParam<TimerCase> {};

TEST_P(Timers, RepeatingTimerFiresOnGameTime) {
    HeadlessRunner runner;
    auto& t = runner.world().createObject("t").addComponent<Ticker>();
    runner.world().flushCreated();
    const auto& c = GetParam();
    t.invokeRepeating("Tick", c.delay, c.period);
    // End times sit 0.005 s, half a step, away from a due time, so rounding in the summed steps
    // cannot add or lose a tick.
    runner.advance(c.until, 0.01f);
    EXPECT_EQ(t.ticks, c.expectedTicks);
}

// Example: delay 1 and period 0.25 run to 2.005 s fires at 1, 1.25, 1.5, 1.75 and 2, so five
// ticks.
INSTANTIATE_TEST_SUITE_P(Schedules, Timers,
                         ::testing::Values(TimerCase{1.0f, 0.25f, 0.995f, 0}, TimerCase{1.0f, 0.25f, 1.005f, 1},
                                           TimerCase{1.0f, 0.25f, 2.005f, 5}, TimerCase{5.0f, 10.0f, 25.005f, 3},
                                           TimerCase{0.0f, 0.5f, 0.005f, 1}));

TEST(TimerRules, StopsUnderTimeScaleZeroAndCancels) {
    HeadlessRunner runner;
    World& world = runner.world();
    auto& t = world.createObject("t").addComponent<Ticker>();
    world.flushCreated();
    t.invokeRepeating("Tick", 0.1f, 0.1f);
    t.invoke("Ping", 0.5f);
    world.time().timeScale = 0;
    runner.step(100, 0.05f);
    EXPECT_EQ(t.ticks, 0);
    world.time().timeScale = 1;
    runner.advance(0.55f, 0.01f);
    EXPECT_EQ(t.pings, 1);
    // A single call is forgotten once it has fired, while the repeating one stays scheduled until
    // cancelled.
    EXPECT_FALSE(t.isInvoking("Ping"));
    EXPECT_TRUE(t.isInvoking("Tick"));
    // Compared with itself later, so the exact number of ticks by 0.55 s does not matter.
    int before = t.ticks;
    t.cancelInvoke("Tick");
    runner.advance(1.0f, 0.01f);
    EXPECT_EQ(t.ticks, before);
}

TEST(TimerRules, InactiveObjectSkipsCallsAndUnknownOperationIsLogged) {
    HeadlessRunner runner;
    World& world = runner.world();
    auto& t = world.createObject("t").addComponent<Ticker>();
    world.flushCreated();
    t.invokeRepeating("Tick", 0.1f, 0.1f);
    t.object().setActive(false);
    runner.advance(1.0f, 0.01f);
    EXPECT_EQ(t.ticks, 0);
    t.object().setActive(true);
    // Calls that fell due while inactive are skipped, not saved up: 0.205 s at a period of 0.1
    // gives 2 ticks, where catching up would add about ten.
    runner.advance(0.205f, 0.01f);
    EXPECT_EQ(t.ticks, 2);
    Log::clearHistory();
    // An unknown name is reported at the call itself; no step is needed.
    t.invoke("NoSuchOperation", 0.1f);
    EXPECT_TRUE(Log::contains("NoSuchOperation", LogLevel::Error));
}

TEST(Messages, NamedMessageReachesEveryReceiver) {
    HeadlessRunner runner;
    World& world = runner.world();
    auto& o = world.createObject("o");
    auto& a = o.addComponent<Ticker>();
    auto& b = o.addComponent<Ticker>();
    o.addComponent<Waiter>();
    world.flushCreated();
    // The result counts the components that handled the message: both Tickers, but not the Waiter,
    // which registers no operations.
    EXPECT_EQ(o.sendMessage("Ping"), 2);
    EXPECT_EQ(a.pings + b.pings, 2);
    Log::clearHistory();
    EXPECT_EQ(o.sendMessage("Nobody"), 0);
    EXPECT_TRUE(Log::contains("Nobody", LogLevel::Warning));
}

}  // namespace

namespace {

struct Labeller : Component {
    std::vector<std::string> byValue, byReference, byView;
    void Value(std::string s) { byValue.push_back(std::move(s)); }
    void Reference(const std::string& s) { byReference.push_back(s); }
    // A view does not own its text, so a copy is stored.
    void View(std::string_view s) { byView.emplace_back(s); }
};

TEST(StringOperations, EveryWayOfTakingTheArgumentGetsTheText) {
    OperationTable table;
    OperationTableBuilder<Labeller> ops(table);
    ops.addWithString("Value", &Labeller::Value);
    ops.addWithString("Reference", &Labeller::Reference);
    ops.addWithString("View", &Labeller::View);
    HeadlessRunner runner;
    auto& l = runner.world().createObject("l").addComponent<Labeller>();
    // Long enough to live on the heap, so an argument that wrongly pointed at a dead temporary
    // would be more likely to show.
    const std::string text = "a text longer than the small-string buffer of any library";
    // The lookup yields a pointer to a callable taking the component and the text; it is
    // dereferenced unchecked because the three names were added just above.
    for (const char* name : {"Value", "Reference", "View"}) (*table.findWithString(name))(l, text);
    EXPECT_EQ(l.byValue, std::vector<std::string>{text});
    EXPECT_EQ(l.byReference, std::vector<std::string>{text});
    EXPECT_EQ(l.byView, std::vector<std::string>{text});
}

}  // namespace
