// The advertising hook: one per run whatever the scenes hold, found when asked for, and its
// house card that can only be closed after two seconds.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_service.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/ads_initializer.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"

#include <gtest/gtest.h>

namespace {

using Campaign::AdManager;
using Campaign::AdsInitializer;
using Campaign::InterstitialAd;
using engine::LogLevel;

// A world with two scenes that each bring their own hook, so any load after the first produces a
// rival to the one already alive.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        world.addService<engine::UiService>();
        // Every scene holds its own hook, as the game's scenes do.
        for (const char* name : {"First", "Second"}) {
            // The name is captured by value because the scene function runs long after this loop
            // has ended.
            world.scenes().registerScene(name, [name](engine::World& w) {
                w.createObject(std::string(name) + " ground");
                game::frontend::addAdvertisingHook(w);
            });
        }
    }
    // Leaves out hooks whose object is already marked destroyed, so a copy that has removed itself
    // is not counted even if the world still lists it.
    std::vector<AdManager*> hooks() {
        std::vector<AdManager*> live;
        for (AdManager* a : world.findComponentsOfType<AdManager>(true)) {
            if (!a->object().isDestroyed()) live.push_back(a);
        }
        return live;
    }
    void frames(int n, float dt = 1.0f / 60.0f) { world.run(n, dt); }

    engine::World world;
};

TEST_F(AdsTest, TheFirstHookOutlivesSceneLoadsAndLaterCopiesRemoveThemselves) {
    ASSERT_TRUE(world.scenes().loadSceneNow("First"));
    AdManager* first = AdManager::Instance.get();
    ASSERT_NE(first, nullptr);
    // Kept across the loads below, which works only because the first hook and its initializer
    // survive them.
    AdsInitializer* service = first->_initializer.get();
    EXPECT_TRUE(service->initialized());

    // The last two entries load the same scene twice running, which must not replace the hook
    // either.
    for (const char* scene : {"Second", "First", "First"}) {
        world.scenes().loadScene(scene);
        // loadScene only asks for the load; the frames let it happen and let the newcomer remove
        // itself.
        frames(2);
        EXPECT_EQ(hooks(), std::vector<AdManager*>{first}) << scene;
        EXPECT_EQ(AdManager::Instance.get(), first);
    }
    EXPECT_EQ(service->requests(), 1) << "the copies asked their own initializers";
    EXPECT_FALSE(engine::Log::contains("Cant Find AdManager instance"));
}

TEST_F(AdsTest, AskingWithNoHookAnywhereLogsAndAnswersNone) {
    world.createObject("Nothing here");
    // Reading Instance is not passive: with nothing registered it searches the loaded scenes, and
    // logs when that finds nothing.
    EXPECT_EQ(AdManager::Instance.get(), nullptr);
    EXPECT_EQ(engine::Log::count("Cant Find AdManager instance"), 1);
}

TEST_F(AdsTest, AHookNotYetRegisteredIsFoundInTheLoadedScenes) {
    engine::SceneObject& parked = world.createObject("Parked hook");
    parked.setActive(false);  // its creation waits until it is switched on
    auto& hook = parked.addComponent<AdManager>();
    world.flushCreated();
    // Must come before Instance is read. Registered() only reports what is known, while the
    // Instance lookup on the next line finds the parked hook and registers it.
    ASSERT_EQ(AdManager::Registered(), nullptr);
    EXPECT_EQ(AdManager::Instance.get(), &hook);
    EXPECT_EQ(AdManager::Registered(), &hook);
    EXPECT_FALSE(engine::Log::contains("Cant Find AdManager instance"));
}

TEST_F(AdsTest, TheCardClosesOnlyAfterTwoRealSecondsEvenWhileTheGameIsPaused) {
    ASSERT_TRUE(world.scenes().loadSceneNow("First"));
    InterstitialAd* ad = AdManager::Instance->_interstitial.get();
    // Stops game time, so the countdown can only advance if the card measures unscaled time.
    world.time().timeScale = 0;
    AdManager::Instance->ShowInterstitial();
    ASSERT_TRUE(ad->isShowing());
    EXPECT_EQ(ad->advertisedMode(), "CAMPAIGN");
    EXPECT_FALSE(ad->canClose());
    ad->Close();
    EXPECT_TRUE(ad->isShowing()) << "closing too early is refused";

    frames(57, 1.0f / 30.0f);  // 1.9 s
    EXPECT_FALSE(ad->canClose());
    // Brings the total to 62 frames at 1/30 s, about 2.07 s, just past the limit.
    frames(5, 1.0f / 30.0f);
    ASSERT_TRUE(ad->canClose());
    ad->closeButton()->press();
    // Gives the press a frame to take effect.
    frames(1);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_EQ(ad->shownCount(), 1);
}

TEST_F(AdsTest, TheCardStaysUpAcrossTheLoadThatFollowsAndIgnoresAnotherRequest) {
    ASSERT_TRUE(world.scenes().loadSceneNow("First"));
    AdManager::Instance->ShowInterstitial();
    InterstitialAd* ad = AdManager::Instance->_interstitial.get();
    world.scenes().loadScene("Second");
    frames(2);
    EXPECT_TRUE(ad->isShowing());
    AdManager::Instance->ShowInterstitial();
    // The request made while the card was up did not count as another showing.
    EXPECT_EQ(ad->shownCount(), 1);
}

TEST_F(AdsTest, AnInterstitialBeforeTheServiceIsReadyShowsNothing) {
    engine::SceneObject& o = world.createObject("Placement");
    auto& init = o.addComponent<AdsInitializer>();
    auto& ad = o.addComponent<InterstitialAd>();
    // Wired by hand, since this test builds the pair itself instead of using a scene's hook;
    // InitializeAds is held back on purpose until the refusal has been seen.
    ad.initializer = &init;
    world.flushCreated();
    ad.ShowAd();
    EXPECT_FALSE(ad.isShowing());
    EXPECT_TRUE(engine::Log::contains("before the advertising service was initialised", LogLevel::Warning));
    init.InitializeAds();
    // The same placement works as soon as the service is ready, so the earlier refusal leaves
    // nothing behind that blocks it.
    ad.ShowAd();
    EXPECT_TRUE(ad.isShowing());
}

}  // namespace
