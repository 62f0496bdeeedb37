// Hunger and thirst in the real "TownLife" scene: on from the start, with their bars on the screen,
// and a player who never eats or drinks dies of thirst first and sees the game-over panel.

#include "engine/core/headless.h"
#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestrelway;

TEST(TownLifeNeeds, OnByDefaultAndIgnoringThemEndsInTheGameOverPanel) {
    game::launchOptions() = {};
    engine::WorldOptions options;
    options.assetsDir = KR_ASSETS_DIR;
    engine::HeadlessRunner runner(options);
    engine::World& world = runner.world();
    game::installServices(world, {});
    game::registerScenes(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
    world.run(3, 1.0f / 60.0f);

    const AdvancedGameManager* needs = AdvancedGameManager::Instance.get();
    ASSERT_NE(needs, nullptr);
    EXPECT_TRUE(needs->HungrinessActive);
    EXPECT_TRUE(needs->ThirstActive);
    GameCanvas* screen = GameCanvas::Instance.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->Panel_Hungriness->activeInHierarchy());
    EXPECT_TRUE(screen->Panel_Thirst->activeInHierarchy());
    EXPECT_TRUE(screen->Panel_FoodDrink) << "the bag's food and drink list is kept";

    // A quarter of a second a frame: the survival timers run on game time all the same.
    const float step = 0.25f;
    const auto playFor = [&](float seconds) { world.run(int(seconds / step), step); };
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    ASSERT_NE(hero, nullptr);
    playFor(240);
    EXPECT_LT(hero->Hydration, 60.0f);
    EXPECT_LT(hero->Fullness, hero->TotalFullness);
    EXPECT_FALSE(hero->IsDead());
    playFor(262);  // thirst takes two points every ten seconds: empty a little before 500 s
    EXPECT_TRUE(hero->IsDead()) << "hydration " << hero->Hydration;
    EXPECT_EQ(hero->Hydration, 0.0f);
    EXPECT_GT(hero->Fullness, 0.0f) << "thirst comes first";
    playFor(5);
    EXPECT_TRUE(screen->Panel_GameOver->activeInHierarchy());
    EXPECT_FALSE(screen->Panel_GameUI->activeInHierarchy());
    EXPECT_EQ(world.time().timeScale, 0.0f);
}

}  // namespace
