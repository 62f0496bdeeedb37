// The way into town life and out again with the game's own scenes: the menu's TOWN LIFE button,
// the advertisement, the loading screen counting up, the day started with the first task on the
// list three seconds in and the arrow on its marker; money earned there is the wallet the menu and
// the campaign show.

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/interstitial_ad.h"
#include "game/ironrunner/game_canvas.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/target_pointer.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <string>

namespace {

using namespace Kestrelway;

engine::Text* TextNamed(engine::World& world, const std::string& name) {
    for (engine::SceneObject* o : world.objects())
        if (!o->isDestroyed() && o->name == name && o->activeInHierarchy())
            if (auto* t = o->getComponent<engine::Text>()) return t;
    return nullptr;
}

TEST(TownLifeFlow, FromTheMenuThroughLoadingIntoTheDayAndItsMoneyShowsEverywhere) {
    game::launchOptions() = {};
    engine::WorldOptions options;
    options.assetsDir = KR_ASSETS_DIR;
    engine::HeadlessRunner runner(options);
    engine::World& world = runner.world();
    game::installServices(world, {});
    game::registerScenes(world);
    engine::Log::clearHistory();
    ASSERT_TRUE(world.scenes().loadSceneNow("MainMenu"));
    runner.step();

    engine::Button* townLife = nullptr;
    for (engine::SceneObject* o : world.objects())
        if (o->name == "Button_TownLife") townLife = o->getComponent<engine::Button>();
    ASSERT_NE(townLife, nullptr);
    townLife->press();
    // The loading screen's percentages, in the order shown.
    std::vector<int> percents;
    for (int frame = 0; frame < 600 && world.scenes().activeScene().name != "TownLife"; ++frame) {
        runner.step();
        if (world.scenes().activeScene().name != "Loading") continue;
        const engine::Text* t = TextNamed(world, "progressText");
        const std::string prefix = "LOADING...";
        if (!t || t->text.rfind(prefix, 0) != 0 || t->text.back() != '%') continue;
        const int p = std::stoi(t->text.substr(prefix.size()));
        if (percents.empty() || percents.back() != p) percents.push_back(p);
    }
    ASSERT_EQ(world.scenes().activeScene().name, "TownLife");
    ASSERT_FALSE(percents.empty()) << "the loading screen showed its percentage";
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "it only counts up";
    EXPECT_LE(percents.back(), 100);

    // The advertisement from the menu is still up: the town waits under it until it is closed.
    ASSERT_NE(Campaign::AdManager::Instance.get(), nullptr);
    Campaign::InterstitialAd* ad = Campaign::AdManager::Instance->_interstitial.get();
    ASSERT_NE(ad, nullptr);
    ASSERT_TRUE(ad->isShowing());
    runner.step();
    EXPECT_EQ(world.time().timeScale, 0.0f);
    for (int frame = 0; frame < 600 && !ad->canClose(); ++frame) runner.step();
    ASSERT_TRUE(ad->canClose());
    ASSERT_NE(TaskManager::Instance.get(), nullptr);
    EXPECT_EQ(TaskManager::Instance->FindEntry(1), nullptr) << "no task comes while the card is up";
    ad->closeButton()->press();
    runner.step();
    ASSERT_FALSE(ad->isShowing());
    runner.step();  // the card is gone by the end of the frame it was closed in

    // The day has started; the first task comes three seconds in, the arrow on its marker.
    ASSERT_NE(DayNightManager::Instance.get(), nullptr);
    EXPECT_EQ(world.time().timeScale, 1.0f);
    ASSERT_NE(TaskManager::Instance.get(), nullptr);
    runner.advance(2.5f);
    EXPECT_EQ(TaskManager::Instance->FindEntry(1), nullptr);
    runner.advance(1.0f);
    EXPECT_NE(TaskManager::Instance->FindEntry(1), nullptr);
    EXPECT_EQ(engine::Log::count("Task 1 assigned: Find the front door key. Look around the porch."), 1);
    ASSERT_NE(TargetPointer::Instance.get(), nullptr);
    ASSERT_TRUE(TargetPointer::Instance->PointedTarget);
    EXPECT_EQ(TargetPointer::Instance->PointedTarget->name, "Front Door Key");

    // The key is picked up: the task pays into the wallet the whole game shares.
    AdvancedGameManager::Instance->UpdatePlayerValues();
    const int before = AdvancedGameManager::Instance->playerValues.Money;
    world.find("Front Door Key")->getComponent<ItemScript>()->Interact();
    runner.advance(2.5f);
    const int earned = world.settings().getInt(kMoneyKey);
    EXPECT_EQ(earned, before + TaskManager::Instance->FindTask(1)->CoinAmount);

    ASSERT_TRUE(world.scenes().loadSceneNow("MainMenu"));
    runner.step();
    engine::Text* menuMoney = TextNamed(world, "MoneyText");
    ASSERT_NE(menuMoney, nullptr);
    EXPECT_EQ(menuMoney->text, std::to_string(earned));

    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    runner.advance(0.2f);
    Ironrunner::GameCanvas* vehicleScreen = Ironrunner::GameCanvas::Instance.get();
    ASSERT_NE(vehicleScreen, nullptr);
    ASSERT_TRUE(vehicleScreen->CoinText);
    EXPECT_EQ(vehicleScreen->CoinText->text, std::to_string(earned));
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error));
}

}  // namespace
