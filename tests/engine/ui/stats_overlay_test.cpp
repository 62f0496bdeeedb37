// The statistics panel comes and goes with F3 and draws its figures; logging writes one line
// a second of real time, also while game time stands still.

#include "engine/core/log.h"
#include "engine/ui/stats_overlay.h"
#include "ui_fixture.h"

#include <string>

namespace {

using namespace engine;

class Stats : public kr_test::UiFixture {
protected:
    // The base constructor runs first, so the input and user interface services are already in the
    // world when the overlay joins it.
    Stats() { overlay = &world.addService<StatsOverlay>(); }
    // Key down and key up each get a frame of their own, so two calls make two complete presses:
    // the first shows the panel, the second hides it.
    void press(KeyCode key) {
        input->injectKey(key, true);
        frame();
        input->injectKey(key, false);
        frame();
    }
    StatsOverlay* overlay = nullptr;
};

TEST_F(Stats, F3ShowsThePanelWithItsFiguresAndHidesItAgain) {
    frame();
    EXPECT_FALSE(overlay->visible());
    EXPECT_FALSE(world.frameTiming());
    press(KeyCode::F3);
    ASSERT_TRUE(overlay->visible());
    EXPECT_TRUE(world.frameTiming());
    ASSERT_EQ(overlay->lines().size(), 5u);
    std::string all;
    // Joined into one string, so the check below does not depend on which of the five lines holds
    // a figure.
    for (const auto& l : overlay->lines()) all += l + "\n";
    for (const char* part : {"frame ", "physics", "update", "navigation", "animation", "user interface", "render",
                             "draw calls", "triangles", "agents", "bodies"}) {
        EXPECT_NE(all.find(part), std::string::npos) << part;
    }
    frame();
    EXPECT_GT(overlay->drawList().vertices.size(), 4u * 20) << "a backing and the glyphs of its text";
    bool submitted = false;
    for (const ScreenDrawList* l : world.overlays().lists()) submitted |= l == &overlay->drawList();
    EXPECT_TRUE(submitted);

    press(KeyCode::F3);
    EXPECT_FALSE(overlay->visible());
    EXPECT_FALSE(world.frameTiming()) << "the timing it switched on goes off with it";
    for (const ScreenDrawList* l : world.overlays().lists()) EXPECT_NE(l, &overlay->drawList());
}

TEST_F(Stats, LoggingWritesALineEverySecondEvenWhenPaused) {
    Log::setEcho(false);
    Log::clearHistory();
    overlay->setLogging(true);
    world.time().timeScale = 0;
    // 125 steps of 1/60 s make about 2.08 s of real time, enough for two lines but not three. The
    // five frames beyond 120 leave room for rounding in the summed steps.
    for (int i = 0; i < 125; ++i) frame();
    int lines = 0;
    for (const LogLine& l : Log::history()) {
        if (l.text.find("Frame statistics") == std::string::npos) continue;
        ++lines;
        EXPECT_NE(l.text.find("draw calls: "), std::string::npos);
        EXPECT_NE(l.text.find("frame ms: "), std::string::npos);
    }
    EXPECT_EQ(lines, 2);
    // The panel was never opened here, so logging alone is enough to switch the timing on.
    EXPECT_TRUE(world.frameTiming());
}

}  // namespace
