// The town's map draws its own flat plan and nothing of the world, the player's camera never
// draws the plan, and the whole "TownLife" scene, rendered offscreen as it starts, stays under
// 150 draw calls and 200 000 triangles at every quality level.

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/minimap.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Kestrelway;
using engine::SceneObject;

// The assets folder comes from the KR_SOURCE_DIR build macro, so the build decides which assets
// the scene loads. Both fixtures of this suite start their worlds from these options.
engine::WorldOptions sceneOptions() {
    engine::WorldOptions options;
    options.assetsDir = std::filesystem::path(KR_SOURCE_DIR) / "assets";
    return options;
}

// Takes the first camera whose object bears the name and gives nullptr when there is none, so a
// caller must check the result before using it.
engine::Camera* cameraNamed(const char* name) {
    for (engine::Camera* c : engine::Camera::allCameras())
        if (c->object().name == name) return c;
    return nullptr;
}

class TownMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The launch options are reached through a global accessor and outlive the world. They are
        // reset here and again in TearDown, so nothing one test sets leaks into the next.
        game::launchOptions() = {};
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
        // The tests build masks and compare layers with this index. A negative one stops the
        // set-up here, before a bit is made from it.
        mapLayer = world.layers().nameToLayer(kMapLayer);
        ASSERT_GE(mapLayer, 0);
    }
    void TearDown() override { game::launchOptions() = {}; }

    // The runner must stay declared above the world: members are initialised in declaration order,
    // and the reference below is taken from the runner.
    engine::HeadlessRunner runner{sceneOptions()};
    engine::World& world = runner.world();
    int mapLayer = -1;
};

TEST_F(TownMap, TheMapCameraDrawsOnlyTheMapLayerAndThePlayersCameraNeverDrawsIt) {
    engine::Camera* map = cameraNamed("Map Camera");
    engine::Camera* main = engine::Camera::main();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(main, nullptr);
    // If both names led to one camera, the two mask checks below would contradict each other, one
    // wanting the map's bit alone and the other wanting it absent.
    ASSERT_NE(main, map);
    const engine::LayerMask mapBit = engine::Layers::bit(mapLayer);
    // Equality rather than a bit test: a single further layer in the mask would fail it.
    EXPECT_EQ(map->cullingMask, mapBit) << "the map draws the world a second time";
    EXPECT_EQ(main->cullingMask & mapBit, 0u) << "the player sees the map's plan";

    // What the map draws: the town's plan and the plot's, the hero's arrow and a dot per person;
    // none of it casts a shadow into the player's view. The world itself stays off the layer.
    int plans = 0, onMap = 0;
    for (SceneObject* o : world.objects()) {
        auto* r = o->getComponent<engine::MeshRenderer>();
        if (!r) continue;
        // The plan is checked before the layer filter below, so a plan on the wrong layer is
        // reported instead of being skipped.
        if (o->name == "Map Plan") {
            ++plans;
            EXPECT_EQ(o->layer(), mapLayer);
        }
        if (o->layer() != mapLayer) continue;
        ++onMap;
        EXPECT_FALSE(r->castShadows) << o->name;
    }
    EXPECT_EQ(plans, 2);  // the town's and the hero's plot
    EXPECT_LT(onMap, 40) << "the map layer is meant to hold a flat plan and icons";
    EXPECT_NE(world.find("Map Marker"), nullptr);
}

TEST_F(TownMap, EveryTownspersonHasADotOnTheMap) {
    int people = 0;
    for (SceneObject* o : world.objects()) {
        if (!o->getComponent<CivilianController>()) continue;
        ++people;
        SceneObject* dot = o->findChild("Map Dot");
        ASSERT_NE(dot, nullptr) << o->name;
        EXPECT_EQ(dot->layer(), mapLayer);
    }
    // The exact count also keeps the loop from passing with no townspeople at all.
    EXPECT_EQ(people, 20);
}

// The real scene under the real renderer, offscreen, at each quality level.
class TownLifeDrawn : public ::testing::TestWithParam<int> {
protected:
    // One hidden window serves the whole suite. Ownership is released into the static pointer,
    // which stays null when creation fails, and the test then skips.
    static void SetUpTestSuite() {
        window_ = engine::Window::create(
                      {.title = "town draws", .width = 1280, .height = 720, .vsync = false, .hidden = true})
                      .release();
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void TearDown() override { game::launchOptions() = {}; }
    static engine::Window* window_;
};
engine::Window* TownLifeDrawn::window_ = nullptr;

TEST_P(TownLifeDrawn, StaysUnderTheDrawCallAndTriangleBudgets) {
    if (!window_) GTEST_SKIP() << "No OpenGL ES 3.0 context could be made; this test needs one";
    // The world is local to the test, so it is gone before the suite's tear-down deletes the
    // window it draws to.
    engine::World world(sceneOptions());
    window_->updateDisplay(world.display());
    game::launchOptions() = {};
    game::installServices(world, {window_});
    game::registerScenes(world);
    auto* render = world.service<engine::RenderService>();
    // The null check comes first, so a missing service fails the assertion instead of being
    // dereferenced.
    ASSERT_TRUE(render && render->drawing());
    // The level is chosen before the scene loads, so the scene comes up under it.
    render->setQualityLevel(GetParam(), true);
    ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
    for (int i = 0; i < 10; ++i) world.step(1.0f / 60.0f);
    // Ten frames pass unmeasured, then the peak of five is kept. Frames of 120, 149 and 130 calls
    // give 149, which passes; a single frame of 150 fails.
    int mostCalls = 0, mostTriangles = 0;
    for (int i = 0; i < 5; ++i) {
        world.step(1.0f / 60.0f);
        mostCalls = std::max(mostCalls, render->stats().drawCalls);
        mostTriangles = std::max(mostTriangles, render->stats().triangles);
    }
    // Had nothing been drawn, peaks of zero would slip under both budgets.
    EXPECT_GT(render->stats().framesDrawn, 0);
    EXPECT_LT(mostCalls, 150) << render->quality().name;
    EXPECT_LT(mostTriangles, 200000) << render->quality().name;
}

// The parameter indexes the names directly, so a level added to the Values list below needs its
// name here too.
std::string levelName(const ::testing::TestParamInfo<int>& p) {
    static const char* const names[] = {"Low", "Medium", "High"};
    return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Quality, TownLifeDrawn, ::testing::Values(0, 1, 2), levelName);

}  // namespace
