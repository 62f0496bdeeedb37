// The campaign drawn for real (offscreen) at the High quality level stays inside the frame
// budget: under 150 draw calls and 200 000 triangles, with the town, the land beyond it, the car
// and the cast all in. A count, not a timing: speed is the benchmarks' business.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_service.h"
#include "engine/render/window.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

TEST(CampaignDrawBudget, TheCampaignAtHighStaysUnder150DrawsAnd200000Triangles) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<engine::Window> window =
        engine::Window::create({.title = "budget", .width = 640, .height = 360, .vsync = false, .hidden = true});
    if (!window) GTEST_SKIP() << "no OpenGL ES 3.0 context";
    engine::WorldOptions options;
    options.assetsDir = KR_ASSETS_DIR;
    options.dataDir = std::filesystem::temp_directory_path() / "kestrelrun-draw-budget-test";
    engine::World world(options);
    game::launchOptions().demo = false;
    game::installServices(world, {window.get()});
    game::registerScenes(world);
    auto* render = world.service<engine::RenderService>();
    ASSERT_NE(render, nullptr);
    render->setQualityLevel(2, true);
    world.scenes().loadSceneNow("Campaign");
    world.run(8, 0.25f);  // the level is up and its cast placed

    int most = 0, triangles = 0;
    for (int i = 0; i < 3; ++i) {
        world.step(1.0f / 60);
        const engine::RenderStats& s = render->stats();
        most = std::max(most, s.drawCalls);
        triangles = std::max(triangles, s.triangles);
    }
    EXPECT_GT(most, 10) << "nothing was drawn";
    EXPECT_LT(most, 150);
    EXPECT_GT(triangles, 20000) << "the town and the hills should be in view";
    EXPECT_LT(triangles, 200000);
}

}  // namespace
