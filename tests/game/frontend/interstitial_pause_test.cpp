// The interstitial is a card that holds play while it is up (a level under it stands still) and
// closes by its button, with the mouse or a finger, or by Escape, once it may.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/ui_service.h"
#include "game/common/modal_panel.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"

#include <gtest/gtest.h>

namespace {

using Campaign::AdManager;
using Campaign::InterstitialAd;

// Each test gets its own World with a Level scene whose builder adds the advertising hook. The
// tests open the card through AdManager and then drive it by frames and injected input, as a
// player would.
class InterstitialPause : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        input = &world.addService<engine::InputService>();
        world.addService<engine::UiService>();
        world.display().width = 1280;
        world.display().height = 720;
        world.scenes().registerScene("Level", [](engine::World& w) {
            w.createObject("Ground");
            game::frontend::addAdvertisingHook(w);
        });
        ASSERT_TRUE(world.scenes().loadSceneNow("Level"));
        // The pointer is fetched once and kept for the whole test, so showing and closing the card
        // must reuse the same object.
        ad = AdManager::Instance->_interstitial.get();
        ASSERT_NE(ad, nullptr);
    }
    void frames(int n) { world.run(n, 1.0f / 60.0f); }
    // The midpoint of two opposite corners: corners at (100, 40) and (140, 80) give (120, 60). It
    // is used directly as the pointer position.
    engine::Vec2 centreOfClose() const {
        engine::Vec2 corners[4];
        ad->closeButton()->object().getComponent<engine::UiElement>()->worldCorners(corners);
        return (corners[0] + corners[2]) * 0.5f;
    }

    engine::World world;
    engine::InputService* input = nullptr;
    InterstitialAd* ad = nullptr;
};

TEST_F(InterstitialPause, TheCardHoldsPlayWhileUpAndLetsGoWhenClosed) {
    AdManager::Instance->ShowInterstitial();
    ASSERT_TRUE(ad->isShowing());
    EXPECT_TRUE(game::ModalPanel::anyHoldingPlay(world));
    // 150 frames at 60 a second are 2.5 s, long enough for the card to allow closing.
    frames(150);
    ad->closeButton()->press();
    frames(1);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_FALSE(game::ModalPanel::anyUp(world));
}

TEST_F(InterstitialPause, TheCloseButtonWorksByMouseByFingerAndByEscape) {
    enum class Way { Mouse, Finger, Escape };
    // One card serves all three rounds, so each round must end with it closed before the next can
    // show it again.
    for (Way way : {Way::Mouse, Way::Finger, Way::Escape}) {
        SCOPED_TRACE(int(way));
        AdManager::Instance->ShowInterstitial();
        ASSERT_TRUE(ad->isShowing());
        // Too early: nothing closes it.
        input->injectKey(engine::KeyCode::Escape, true);
        frames(1);
        // The key is let go here so that the press in the Escape round is a new one, not one still
        // held.
        input->injectKey(engine::KeyCode::Escape, false);
        frames(1);
        EXPECT_TRUE(ad->isShowing());
        frames(150);
        ASSERT_TRUE(ad->canClose());
        const engine::Vec2 at = centreOfClose();
        switch (way) {
            case Way::Mouse:
                input->injectMouseMove(at);
                input->injectMouseButton(0, true);
                // A frame runs between press and release so that the two reach the button in
                // separate frames.
                frames(1);
                input->injectMouseButton(0, false);
                break;
            case Way::Finger:
                // Down and up carry the same pointer id, which makes them one touch.
                input->injectPointerDown(3, at);
                frames(1);
                input->injectPointerUp(3, at);
                break;
            case Way::Escape:
                input->injectKey(engine::KeyCode::Escape, true);
                frames(1);
                input->injectKey(engine::KeyCode::Escape, false);
                break;
        }
        frames(2);
        EXPECT_FALSE(ad->isShowing());
    }
    // One showing per round: neither the early Escape nor the closing reopened the card.
    EXPECT_EQ(ad->shownCount(), 3);
}

}  // namespace
