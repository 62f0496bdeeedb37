// The campaign on keyboard and mouse as a new player meets it: the cursor is free and the mouse
// belongs to the screen whenever a popup or panel is up, its buttons take clicks without firing
// the gun, the cursor locks again once play resumes, and Escape over the quest offer does not
// slide the pause menu in under it.

#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_element.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/screens/quest_popup.h"
#include "game/common/modal_panel.h"
#include "game/common/services.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/interstitial_ad.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gun_controller.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

using engine::CursorState;

class CampaignPopups : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
        input = world.service<engine::InputService>();
        CampaignSceneOptions options;
        options.withSound = false;
        options.controllerType = Ironrunner::ControllerType::KeyboardMouse;
        world.scenes().registerScene("Campaign", [options](engine::World& w) { buildCampaignScene(w, options); });
        ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    }
    void frames(int n) { world.run(n, 1.0f / 60); }
    engine::Button* button(std::string_view name) {
        for (auto* b : world.findComponentsOfType<engine::Button>()) {
            if (b->object().name == name) return b;
        }
        return nullptr;
    }
    engine::Vec2 centreOf(engine::Component& widget) {
        engine::Vec2 corners[4];
        widget.object().getComponent<engine::UiElement>()->worldCorners(corners);
        return (corners[0] + corners[2]) * 0.5f;
    }
    void click(engine::Component& widget) {
        input->injectMouseMove(centreOf(widget));
        frames(1);
        input->injectMouseButton(0, true);
        frames(3);
        input->injectMouseButton(0, false);
        frames(3);
    }
    int rounds() const { return Ironrunner::GunController::Instance->Ammo_Machinegun; }
    void expectPlayCursor(const char* when) {
        EXPECT_EQ(input->cursorState(), CursorState::Locked) << when;
        EXPECT_FALSE(input->cursorVisible()) << when;
    }
    void expectFreeCursor(const char* when) {
        EXPECT_NE(input->cursorState(), CursorState::Locked) << when;
        EXPECT_TRUE(input->cursorVisible()) << when;
    }

    engine::World world{WithQuestFiles()};
    engine::InputService* input = nullptr;
};

TEST_F(CampaignPopups, TheQuestOfferTakesAMouseClickAndTheGunStaysSilent) {
    frames(30);
    expectPlayCursor("before the offer");
    frames(90);  // the level manager's 1.5 s
    engine::Button* start = button("StartButton");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(game::ModalPanel::anyUp(world));
    expectFreeCursor("with the offer up");
    const int before = rounds();

    click(*start);
    ASSERT_EQ(Campaign::QuestManager::Instance->activeQuests.size(), 1u) << "the click reached the button";
    EXPECT_EQ(world.findComponentOfType<Campaign::QuestPopup>(), nullptr);
    EXPECT_EQ(rounds(), before) << "pressing the popup's button fired the gun";
    expectPlayCursor("once play resumes");

    // In play the same button fires.
    input->injectMouseButton(0, true);
    frames(30);
    input->injectMouseButton(0, false);
    frames(1);
    EXPECT_LT(rounds(), before);
}

TEST_F(CampaignPopups, AButtonHeldAsThePopupClosesFiresNothingUntilLetGo) {
    frames(120);
    engine::Button* start = button("StartButton");
    ASSERT_NE(start, nullptr);
    const int before = rounds();
    input->injectMouseButton(0, true);
    input->injectMouseButton(1, true);
    frames(2);
    start->press();
    frames(30);
    EXPECT_EQ(rounds(), before);
    Ironrunner::GunController& gun = *Ironrunner::GunController::Instance;
    const int missiles = gun.Ammo_Missile;
    input->injectMouseButton(1, false);  // a missile fires on release, but not this one
    input->injectMouseButton(0, false);
    frames(5);
    EXPECT_EQ(gun.Ammo_Missile, missiles);
    EXPECT_EQ(rounds(), before);
}

TEST_F(CampaignPopups, PausePanelsFreeTheCursorAndContinueLocksIt) {
    frames(120);
    button("StartButton")->press();
    frames(2);
    expectPlayCursor("in play");
    auto* canvas = Ironrunner::GameCanvas::Instance.get();
    ASSERT_NE(canvas, nullptr);
    canvas->Click_Pause();
    frames(1);
    expectFreeCursor("paused");
    canvas->Click_Settings();
    frames(1);
    expectFreeCursor("in the settings");
    canvas->Click_Close_Settings();
    canvas->Click_Continue();
    frames(1);
    expectPlayCursor("after continue");
}

TEST_F(CampaignPopups, EscapeOverTheQuestOfferLeavesThePauseMenuShut) {
    frames(120);
    ASSERT_NE(button("StartButton"), nullptr);
    auto* canvas = Ironrunner::GameCanvas::Instance.get();
    input->injectKey(engine::KeyCode::Escape, true);
    frames(1);
    input->injectKey(engine::KeyCode::Escape, false);
    frames(1);
    EXPECT_FALSE(canvas->Panel_Pause->activeSelf());
    EXPECT_FALSE(canvas->isPaused);
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_NE(button("StartButton"), nullptr) << "the offer is still there to accept";
    // Once it is accepted, Escape pauses as before.
    button("StartButton")->press();
    frames(2);
    input->injectKey(engine::KeyCode::Escape, true);
    frames(1);
    input->injectKey(engine::KeyCode::Escape, false);
    frames(1);
    EXPECT_TRUE(canvas->Panel_Pause->activeSelf());
    EXPECT_EQ(world.time().timeScale, 0);
}

// After a restart the advertisement covers the reloaded level: nothing of it runs until the card
// is closed (Escape here), and then the level starts as it would have.
TEST_F(CampaignPopups, TheLevelStandsStillUnderTheAdvertisementOfARestart) {
    frames(120);
    button("StartButton")->press();
    frames(2);
    Ironrunner::GameCanvas::Instance->Click_Restart();
    frames(2);
    auto* ads = Campaign::AdManager::Registered();
    ASSERT_NE(ads, nullptr);
    Campaign::InterstitialAd* ad = ads->_interstitial.get();
    ASSERT_TRUE(ad->isShowing());
    EXPECT_EQ(world.time().timeScale, 0);
    const double held = world.time().time;
    frames(150);  // longer than the level manager's 1.5 s and the card's 2 s
    EXPECT_EQ(world.time().time, held);
    EXPECT_EQ(button("StartButton"), nullptr) << "the reloaded level has not started behind the card";
    expectFreeCursor("under the card");
    EXPECT_FALSE(Ironrunner::GameCanvas::Instance->isPaused);

    ASSERT_TRUE(ad->canClose());
    input->injectKey(engine::KeyCode::Escape, true);
    frames(1);
    input->injectKey(engine::KeyCode::Escape, false);
    frames(1);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_FALSE(Ironrunner::GameCanvas::Instance->Panel_Pause->activeSelf()) << "the Escape was the card's";
    EXPECT_EQ(world.time().timeScale, 1);
    frames(100);
    EXPECT_NE(button("StartButton"), nullptr) << "the level's offer comes once play runs again";
}

}  // namespace
}  // namespace towntest
