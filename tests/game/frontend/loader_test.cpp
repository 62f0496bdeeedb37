// The loading screen's read-out of a background load, and the percentages behind it.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"
#include "game/frontend/loader.h"
#include "game/frontend/percent_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Campaign::Loader;
using Campaign::RoundedPercent;

// A tie goes to the even whole number: 12.5 gives 12 and 3.5 gives 4. Plain rounding up would give
// 13 for the first.
TEST(RoundedPercent, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        float fraction;
        int percent;
    };
    // The quotients by 0.9 have the form of a load's progress scaled to the whole bar: 0.1125 /
    // 0.9 is 0.125, so 12. The last case requires a fraction that is not a number to read as 0.
    const Case cases[] = {
        {0.0f, 0},     {1.0f, 100},     {0.5f, 50},     {0.125f, 12},         {0.135f, 14},
        {0.035f, 4},   {0.025f, 2},     {0.005f, 0},    {0.015f, 2},          {0.994f, 99},
        {0.996f, 100}, {0.1125f / 0.9f, 12}, {0.0315f / 0.9f, 4}, {0.45f / 0.9f, 50}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundedPercent(c.fraction), c.percent) << c.fraction;
}

// A scene whose background preparation stands wherever the test puts it.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        world.addService<engine::UiService>();
        // The builder captures the fixture and reads target while it runs, so a test must set
        // target before it loads this scene.
        world.scenes().registerScene("Loading", [this](engine::World& w) {
            engine::Canvas& canvas = engine::ui::createCanvas(w, "LoadingCanvas");
            bar = &engine::ui::createSlider(canvas.object(), "progressBar");
            text = &engine::ui::createText(canvas.object(), "progressText", "", {600, 60});
            text2 = &engine::ui::createText(canvas.object(), "progressText2", "", {600, 60});
            auto& loader = canvas.object().addComponent<Loader>();
            loader.progressBar = bar;
            loader.progressText = text;
            loader.progressText2 = text2;
            loader.sceneName = target;
        });
        // The second function reports how far Town is prepared. It returns the current value of
        // prepared whenever it is asked, so a test can move the load in either direction or hold
        // it still.
        world.scenes().registerScene("Town", [](engine::World& w) { w.createObject("Town square"); },
                                     [this](engine::World&) { return prepared; });
    }
    // Two frames: one for the load to take the new value, one for the loader to show it.
    void settle() { world.run(2, 1.0f / 60.0f); }
    std::string active() { return world.scenes().activeScene().name; }

    engine::World world;
    float prepared = 0;
    std::string target = "Town";
    // The widget pointers are null until the Loading builder fills them, and they belong to that
    // scene, so read them while it is active.
    engine::Slider* bar = nullptr;
    engine::Text* text = nullptr;
    engine::Text* text2 = nullptr;
};

TEST_F(LoaderTest, ShowsTheLoadsProgressScaledToTheWholeBar) {
    ASSERT_TRUE(world.scenes().loadSceneNow("Loading"));
    struct Case {
        float prepared;  // the load's progress is 0.9 of it
        const char* text;
        float bar;
    };
    const Case cases[] = {{0.0f, "LOADING...0%", 0.0f},
                          {0.5f, "LOADING...50%", 0.5f},       // progress 0.45
                          {0.125f, "LOADING...12%", 0.125f},   // 0.1125: 12.5 goes down to 12
                          {0.035f, "LOADING...4%", 0.035f},    // 0.0315: 3.5 goes up to 4
                          {0.999f, "LOADING...100%", 0.999f}};
    // The values do not only rise: prepared drops from 0.5 to 0.125, and the read-out must follow
    // it down instead of keeping its highest value.
    for (const Case& c : cases) {
        prepared = c.prepared;
        settle();
        EXPECT_EQ(text->text, c.text) << c.prepared;
        EXPECT_EQ(text2->text, c.text) << c.prepared;
        EXPECT_NEAR(bar->value(), c.bar, 1e-5f) << c.prepared;
    }
    // The last text says 100% only because 99.9 rounds up. The load itself is not complete, so the
    // scene must not change.
    EXPECT_EQ(active(), "Loading");
}

TEST_F(LoaderTest, AFullLoadReads100PercentForHalfASecondThenTheSceneComesIn) {
    ASSERT_TRUE(world.scenes().loadSceneNow("Loading"));
    prepared = 1;
    world.run(3, 1.0f / 60.0f);  // the loader starts, the load begins, then it is prepared
    // At a full load the text loses its "LOADING..." prefix, which tells this state apart from a
    // rounded 100.
    EXPECT_EQ(text->text, "100%");
    EXPECT_EQ(text2->text, "100%");
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    for (int frame = 0; frame < 27; ++frame) world.step(1.0f / 60.0f);  // 0.45 s
    EXPECT_EQ(active(), "Loading");
    // Half a second is reached at about frame 30. With the 27 frames already run, up to 8 more
    // allow 35 in all, about 0.58 s, and the loop stops as soon as the scene changes.
    for (int frame = 0; frame < 8 && active() == "Loading"; ++frame) world.step(1.0f / 60.0f);
    EXPECT_EQ(active(), "Town");
    EXPECT_NE(world.find("Town square"), nullptr);
}

TEST_F(LoaderTest, AnUnknownTargetIsReportedAndTheScreenStays) {
    // Set before the load, because the builder hands the name to the loader.
    target = "Nowhere";
    ASSERT_TRUE(world.scenes().loadSceneNow("Loading"));
    // Ten frames give the loader time to start, try the load and fail, and show that the failure
    // does not take the screen down afterwards.
    world.run(10, 1.0f / 60.0f);
    EXPECT_TRUE(engine::Log::contains("Loader: there is no scene \"Nowhere\" to load", engine::LogLevel::Error));
    EXPECT_EQ(active(), "Loading");
}

}  // namespace
