/*
 * Covers the ways of changing scene: at once, at the end of the frame, and in the background. Each
 * test starts with two registered scenes and tells old objects from rebuilt ones by holding a Ref,
 * which turns false when its object is gone. Requested loads take effect only through world.step,
 * so the checks before and after a step differ.
 */
#include "engine/core/headless.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration order sets the build index: Menu is 0 and Town is 1.
        world.scenes().registerScene("Menu", [](World& w) { w.createObject("menu-root"); });
        world.scenes().registerScene(
            "Town", [](World& w) { w.createObject("town-root"); },
            [this](World&) { return prepared = std::min(1.0f, prepared + 0.25f); });
    }
    HeadlessRunner runner;
    World& world = runner.world();
    float prepared = 0;
};

TEST_F(Scenes, LoadByNameHappensAtEndOfFrameAndKeepsSurvivors) {
    world.scenes().loadSceneNow("Menu");
    world.createObject("hook").keepAcrossLoads();
    Ref<SceneObject> menuRoot = world.find("menu-root")->ref();
    world.scenes().loadScene("Town");
    EXPECT_TRUE(menuRoot) << "the old scene lives until the frame ends";
    world.step(0.02f);
    EXPECT_FALSE(menuRoot);
    EXPECT_NE(world.find("town-root"), nullptr);
    EXPECT_NE(world.find("hook"), nullptr);
    EXPECT_EQ(world.scenes().activeScene().name, "Town");
    EXPECT_EQ(world.scenes().activeScene().buildIndex, 1);
}

TEST_F(Scenes, ReloadRebuildsAndUnknownNamesChangeNothing) {
    world.scenes().loadSceneNow(0);
    Ref<SceneObject> first = world.find("menu-root")->ref();
    // The new root has the same name, so only the Ref can show that the old one was destroyed.
    world.scenes().reloadActiveScene();
    world.step(0.02f);
    EXPECT_FALSE(first);
    EXPECT_NE(world.find("menu-root"), nullptr);
    Log::clearHistory();
    world.scenes().loadScene("../Nowhere");
    // Only indices 0 and 1 exist; like the unknown name, this leaves Menu active.
    world.scenes().loadScene(42);
    world.step(0.02f);
    EXPECT_EQ(world.scenes().activeScene().name, "Menu");
    EXPECT_TRUE(Log::contains("../Nowhere", LogLevel::Error));
}

TEST_F(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    world.scenes().loadSceneNow("Menu");
    auto op = world.scenes().loadSceneAsync("Town");
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    std::vector<float> seen;
    // Twelve frames are far more than the preparation needs, so the load is held back by the flag
    // alone.
    for (int i = 0; i < 12; ++i) {
        world.step(0.02f);
        seen.push_back(op->progress());
        EXPECT_FALSE(op->isDone());
    }
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_EQ(world.scenes().activeScene().name, "Menu");
    op->allowSceneActivation = true;
    // One frame after permission is enough to switch and report 1.0.
    world.step(0.02f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(world.scenes().activeScene().name, "Town");
}

}  // namespace
