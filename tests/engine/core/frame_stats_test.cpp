// Frame statistics: each service's time lands in its own phase and the rest of the frame in
// "update"; counts the services report come through whether or not timing is on.

#include "engine/core/frame_stats.h"
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace engine;

namespace {

// Burns time in a loop until the steady clock has passed the deadline. It can overrun but not fall
// short, so the tests compare measured times only with lower bounds.
void spin(double ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A service that spends 2 ms in the phase it declares and writes its count into the current
// frame's statistics, which the tests read back through lastFrameStats() once the step is over.
class Walkers : public Service {
public:
    FramePhase phase() const override { return FramePhase::Navigation; }
    void afterUpdate(World& world) override {
        spin(2.0);
        world.frameStats().agents = 7;
    }
};

// Component work belongs to no service, so this time has to show up under Update.
class Busy : public Component {
public:
    void update() override { spin(1.0); }
};

TEST(FrameStats, ServiceTimeGoesToItsPhaseAndTheRestToUpdate) {
    World world;
    world.addService<Walkers>();
    world.createObject("busy").addComponent<Busy>();
    world.step(1.0f / 60.0f);
    EXPECT_EQ(world.lastFrameStats().agents, 7) << "counts come through without timing";
    EXPECT_EQ(world.lastFrameStats().frameMs, 0.0);
    EXPECT_EQ(world.lastFrameStats().ms(FramePhase::Navigation), 0.0);

    // The step before this ran with timing off: the count arrived but the times stayed at zero.
    world.setFrameTiming(true);
    world.step(1.0f / 60.0f);
    const FrameStats& s = world.lastFrameStats();
    EXPECT_GE(s.ms(FramePhase::Navigation), 2.0);
    EXPECT_GE(s.ms(FramePhase::Update), 1.0);
    EXPECT_LT(s.ms(FramePhase::Update), s.ms(FramePhase::Update) + s.ms(FramePhase::Navigation));
    double sum = 0;
    for (double ms : s.phaseMs) sum += ms;
    // The phases must split the frame completely: time counted twice or left out would make the
    // sum differ from frameMs.
    EXPECT_NEAR(sum, s.frameMs, 1e-6);
    EXPECT_EQ(s.ms(FramePhase::Physics), 0.0);
    EXPECT_EQ(s.agents, 7);
}

TEST(FrameStats, LineAndMeanCarryEveryFigure) {
    // The two frames differ so that a mean can't be mistaken for a sum or for the last frame: (3 +
    // 5) / 2 = 4.00 ms and (40 + 44) / 2 = 42 draw calls. Bodies average 30.5 and are printed as
    // 31.
    FrameStats a, b;
    a.frameMs = 3;
    b.frameMs = 5;
    a.ms(FramePhase::Render) = 1;
    b.ms(FramePhase::Render) = 2;
    a.drawCalls = 40;
    b.drawCalls = 44;
    a.overlayDrawCalls = b.overlayDrawCalls = 1;
    a.triangles = b.triangles = 1000;
    a.agents = b.agents = 12;
    a.bodies = 30;
    b.bodies = 31;
    FrameStatsAverage avg;
    avg.add(a);
    avg.add(b);
    const std::string line = formatFrameStats(avg.mean());
    for (const char* part : {"frame ms: 4.00", "render 1.50", "physics 0.00", "user interface 0.00",
                             "draw calls: 42 (user interface 1)", "triangles: 1000", "agents: 12", "bodies: 31"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
    avg.reset();
    // With no frames added, the mean must be all zeros and not the result of dividing by zero.
    EXPECT_EQ(avg.frames(), 0);
    EXPECT_EQ(avg.mean().drawCalls, 0);
}

}  // namespace
