// The main menu scene as built for the game: its timed bar into the campaign, the way into the
// town simulation through an advertisement, its panels, and the hook it keeps across reloads.

#include "../placeholder_scenes.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/ui/text.h"
#include "game/common/services.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"
#include "game/frontend/main_menu_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kestrelway::MainMenuCanvas;

engine::WorldOptions withAssets() {
    engine::WorldOptions options;
    options.assetsDir = std::filesystem::path(KR_SOURCE_DIR) / "assets";
    return options;
}

class MainMenuTest : public ::testing::Test {
protected:
    // World is a reference into the runner, so the runner must be declared before it: members are
    // initialised in the order of declaration.
    MainMenuTest() : runner(withAssets()), world(runner.world()) {}

    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
        registerScenesWithCampaignPlaceholder(world);
        // A scene whose background load stays at 0.3 until slowReady is set, which lets a test
        // press Start before the load is ready.
        world.scenes().registerScene("Slow", [](engine::World& w) { w.createObject("Slow ground"); },
                                     [this](engine::World&) { return slowReady ? 1.0f : 0.3f; });
    }
    // The step after loading lets the menu run its first frame before a test touches it. The
    // checks are EXPECT, not ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    MainMenuCanvas& openMenu() {
        EXPECT_TRUE(world.scenes().loadSceneNow("MainMenu"));
        runner.step();
        MainMenuCanvas* menu = world.findComponentOfType<MainMenuCanvas>();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    std::string active() { return world.scenes().activeScene().name; }
    // Steps until the start button shows, writing down every new text of the bar.
    std::vector<std::string> runBar(MainMenuCanvas& menu) {
        std::vector<std::string> texts;
        // The cap of 1200 steps of 0.01 s is 12 s of game time, so a bar that never finishes fails
        // the test instead of hanging it.
        for (int frame = 0; frame < 1200 && !menu.ButtonStart->activeSelf(); ++frame) {
            runner.step(1, 1.0f / 100.0f);
            const std::string& t = menu.text_Progress->text;
            // A text that stands for several frames is written down once, and only while the
            // loading panel is shown. A skipped percentage or a step backwards therefore changes
            // the list.
            if (menu.Panel_Loading->activeSelf() && (texts.empty() || texts.back() != t)) texts.push_back(t);
        }
        return texts;
    }

    engine::HeadlessRunner runner;
    engine::World& world;
    bool slowReady = false;
};

TEST_F(MainMenuTest, PlayRunsTheBarFromZeroToAHundredThenStartEntersTheCampaign) {
    MainMenuCanvas& menu = openMenu();
    EXPECT_EQ(menu.SceneName_GamePlay, "Campaign");
    menu.Click_PlayGame();
    EXPECT_FALSE(menu.Panel_MainMenu->activeSelf());
    EXPECT_TRUE(menu.Panel_Loading->activeSelf());

    std::vector<std::string> texts = runBar(menu);
    std::vector<std::string> expected;
    // 101 texts, from "%0" to "%100", with the sign before the number.
    for (int i = 0; i <= 100; ++i) expected.push_back("%" + std::to_string(i));
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(menu.ButtonStart->activeSelf());
    EXPECT_FALSE(menu.text_Progress->object().parent()->activeSelf());
    EXPECT_NEAR(menu.image_Progress->fillAmount(), 1.0f, 1e-5f);  // a hundred float steps of 0.01

    // The campaign has been waiting, ready, behind the bar.
    ASSERT_NE(menu.AsyncLoad(), nullptr);
    // The load rests at 0.9 while it is prepared but not yet let in. Click_Start gives the
    // permission, so until then the menu stays the active scene.
    EXPECT_FLOAT_EQ(menu.AsyncLoad()->progress(), 0.9f);
    EXPECT_EQ(active(), "MainMenu");
    menu.Click_Start();
    runner.step(2);
    EXPECT_EQ(active(), "Campaign");
}

TEST_F(MainMenuTest, StartPressedBeforeTheLoadIsReadyEntersOnceItIs) {
    MainMenuCanvas& menu = openMenu();
    // The name is replaced before Click_PlayGame, since that click begins the load.
    menu.SceneName_GamePlay = "Slow";
    menu.Click_PlayGame();
    runBar(menu);
    ASSERT_TRUE(menu.ButtonStart->activeSelf());
    // The press comes while the load is still at 0.3. It has to be remembered: once slowReady is
    // set, the scene comes in without a second click.
    menu.Click_Start();
    runner.step(10);
    EXPECT_EQ(active(), "MainMenu");
    slowReady = true;
    runner.step(3);
    EXPECT_EQ(active(), "Slow");
}

TEST_F(MainMenuTest, ThePanelsSwitchAndExitQuits) {
    MainMenuCanvas& menu = openMenu();
    struct Step {
        void (MainMenuCanvas::*click)();
        bool menuShown, settingsShown;
    };
    // The pair of clicks is run twice to show that the settings panel can be opened again after it
    // was closed.
    const Step steps[] = {{&MainMenuCanvas::Click_Settings, false, true},
                          {&MainMenuCanvas::Click_Close_Settings, true, false},
                          {&MainMenuCanvas::Click_Settings, false, true},
                          {&MainMenuCanvas::Click_Close_Settings, true, false}};
    EXPECT_TRUE(menu.Panel_MainMenu->activeSelf());
    EXPECT_FALSE(menu.Panel_Settings->activeSelf());
    for (const Step& s : steps) {
        (menu.*s.click)();
        EXPECT_EQ(menu.Panel_MainMenu->activeSelf(), s.menuShown);
        EXPECT_EQ(menu.Panel_Settings->activeSelf(), s.settingsShown);
    }
    EXPECT_FALSE(world.quitRequested());
    menu.Click_Exit();
    // Exit only raises a request on the world, which is why the test can still run and read it.
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(MainMenuTest, AMenuReachedFromAPausedGameRunsAgainAndShowsTheWallet) {
    // Both the stored money and the stopped clock are set before the menu opens, because it deals
    // with them as it starts: the text takes the amount and timeScale goes from 0 back to 1.
    world.settings().setInt("Money", 1350);
    world.time().timeScale = 0;
    openMenu();
    EXPECT_EQ(world.time().timeScale, 1);
    engine::SceneObject* money = world.find("MoneyText");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->getComponent<engine::Text>()->text, "1350");
    EXPECT_NE(world.find("Title"), nullptr);
    EXPECT_EQ(world.find("Title")->getComponent<engine::Text>()->text, "Kestrel Run");
}

TEST_F(MainMenuTest, TownLifeShowsAnAdvertisementAndGoesThroughTheLoadingScreen) {
    MainMenuCanvas& menu = openMenu();
    menu.Loading();
    // The card is checked again after the menu scene has been replaced, so the hook that holds it
    // must survive a scene change.
    Campaign::InterstitialAd* ad = Campaign::AdManager::Registered()->_interstitial.get();
    EXPECT_TRUE(ad->isShowing());
    // Loading() shows the card within the call, but the scene changes only on the next step.
    runner.step();
    EXPECT_EQ(active(), "Loading");
    EXPECT_TRUE(ad->isShowing()) << "the card is drawn over the loading screen";
    // Two seconds cover the background load and the half second for which the loading screen holds
    // its full bar.
    runner.advance(2.0f);
    EXPECT_EQ(active(), "TownLife");
}

TEST_F(MainMenuTest, TownLifeWithoutAnAdvertisingHookStillLoads) {
    MainMenuCanvas& menu = openMenu();
    world.destroy(Campaign::AdManager::Registered()->object());
    // The step completes the removal of the hook. The log is cleared after it, so the count below
    // covers only what Loading() itself writes.
    runner.step();
    engine::Log::clearHistory();
    menu.Loading();
    runner.step();
    EXPECT_EQ(engine::Log::count("Cant Find AdManager instance"), 1);
    EXPECT_EQ(active(), "Loading");
}

TEST_F(MainMenuTest, ReloadedMenusKeepOneAdvertisingHook) {
    openMenu();
    Campaign::AdManager* first = Campaign::AdManager::Registered();
    for (int i = 0; i < 3; ++i) {
        world.scenes().loadScene("MainMenu");
        runner.step(2);
    }
    int live = 0;
    // A hook already marked as destroyed may still be found, so it counts as 0.
    for (auto* hook : world.findComponentsOfType<Campaign::AdManager>(true)) live += hook->object().isDestroyed() ? 0 : 1;
    EXPECT_EQ(live, 1);
    // The survivor must be the first hook, not a later copy, or pointers to it and its card would
    // go stale on every return to the menu.
    EXPECT_EQ(Campaign::AdManager::Registered(), first);
}

}  // namespace
