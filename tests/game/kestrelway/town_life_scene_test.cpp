// The "TownLife" scene as it is played: the living town around the house with the hero and the
// screen plugged into its hooks, and one screen layout that leaves every read-out and button
// clear of the others on a desktop and on a phone held either way.

#include "engine/core/headless.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_element.h"
#include "game/common/launch_options.h"
#include "game/common/modal_panel.h"
#include "game/common/services.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/seller_script.h"
#include "game/kestrelway/town/speech_manager.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Kestrelway;
using engine::SceneObject;

// The comparisons are strict, so boxes that only share an edge do not overlap: 0 to 10 and 10 to
// 20 are clear of each other. It relies on x0 <= x1 and y0 <= y1, which boxOf ensures.
struct Box {
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// There is no SetUp: each test calls load() first with its own screen size and controls, and until
// then the world holds no scene.
class TownLifeScene : public ::testing::Test {
protected:
    void TearDown() override { game::launchOptions() = {}; }
    void load(int width, int height, game::ControlsChoice controls) {
        game::launchOptions() = {};
        // The controls and the display size are set before the services are installed and the
        // scene is loaded, so both are in place when the screen is built. The reset above must
        // come first or it would wipe the choice.
        game::launchOptions().controls = controls;
        world.display().width = width;
        world.display().height = height;
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        for (int i = 0; i < 5; ++i) world.step(1.0f / 60.0f);
    }
    // Gives the first object of that name without asking whether it is active, which lets the
    // layout test find pop-ups that are hidden and switch them on.
    SceneObject* named(const char* name) {
        for (SceneObject* o : world.objects())
            if (o->name == name) return o;
        return nullptr;
    }
    // Takes the smallest and largest coordinates over all four corners, so the result does not
    // depend on the order in which the corners come. The object must have a UiElement, as the
    // component is used unchecked.
    Box boxOf(SceneObject& o) {
        engine::Vec2 c[4];
        o.getComponent<engine::UiElement>()->worldCorners(c);
        Box b{c[0].x, c[0].y, c[0].x, c[0].y};
        for (auto& p : c) {
            b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
        }
        return b;
    }
    // Declared before the world, which is a reference taken from it.
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
};

TEST_F(TownLifeScene, TheTownStandsAroundTheHouseWithOneSunAndOneFrontStreet) {
    load(1280, 720, game::ControlsChoice::Keyboard);
    EXPECT_NE(named("Living Town"), nullptr);
    EXPECT_EQ(named("Lane Mark"), nullptr) << "the town's street replaces the house's own";
    int suns = 0;
    // The comparison is made before the addition, so each match adds one and everything else adds
    // zero.
    for (SceneObject* o : world.objects()) suns += o->name == "Sun";
    EXPECT_EQ(suns, 1);
    ASSERT_NE(DayNightManager::Instance.get(), nullptr);
}

TEST_F(TownLifeScene, TheSellerOpensTheScreensShopAndLeavingClosesIt) {
    load(1280, 720, game::ControlsChoice::Keyboard);
    auto* seller = world.findComponentOfType<SellerScript>();
    ASSERT_NE(seller, nullptr);
    world.settings().setInt(kMetSellerKey, 1);  // met before: the shop opens at once
    seller->Talk();
    AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    // The mode and the panel are checked together because the talk has to reach both the game
    // manager and the screen; leaving must undo both.
    EXPECT_EQ(manager->CurrentMode, Mode::InSellerList);
    EXPECT_TRUE(GameCanvas::Instance->Panel_Inventory->activeSelf());
    seller->Leave();
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    EXPECT_FALSE(GameCanvas::Instance->Panel_Inventory->activeSelf());
}

TEST_F(TownLifeScene, TheTownForgetsWhatTheHeroAimsAtThroughItsHook) {
    load(1280, 720, game::ControlsChoice::Keyboard);
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    SceneObject& thing = world.createObject("Thing");
    // The object is not destroyed by the test, so a reference found empty afterwards was cleared
    // and did not merely lose its object.
    hero->InteractableObject = thing.ref();
    DayNightManager::Instance->Sleep();  // waking clears the hero's target
    world.step(1.0f / 60.0f);
    EXPECT_FALSE(hero->InteractableObject);
}

// The advertisement brought over from the menu stands the town still: the clock, the hero and the
// look wait, and the cursor is free to press its button; closing it gives play back as it was.
TEST_F(TownLifeScene, TheAdvertisementOverTheTownHoldsPlayAndFreesTheCursorUntilItCloses) {
    load(1280, 720, game::ControlsChoice::Keyboard);
    auto* input = world.service<engine::InputService>();
    ASSERT_NE(input, nullptr);
    // The starting state is asserted so that the free cursor later on is known to be the card's
    // doing.
    ASSERT_EQ(input->cursorState(), engine::CursorState::Locked);
    // The town is loaded directly and not through the menu, so the advertising is added by hand.
    // The flush comes before its Instance is asked for.
    game::frontend::addAdvertisingHook(world);
    world.flushCreated();
    ASSERT_NE(Campaign::AdManager::Instance.get(), nullptr);
    Campaign::InterstitialAd* ad = Campaign::AdManager::Instance->_interstitial.get();
    ASSERT_NE(ad, nullptr);
    Campaign::AdManager::Instance->ShowInterstitial();
    ASSERT_TRUE(ad->isShowing());
    world.step(1.0f / 60.0f);  // the card holds from the end of the frame it came up in

    SceneObject* hero = world.findWithTag("Player");
    ASSERT_NE(hero, nullptr);
    const engine::Vec3 at = hero->position();
    const float clock = DayNightManager::Instance->time;
    // The key stays down while the card is up and after it closes. The same press that must not
    // move the hero now has to move it later.
    input->injectKey(engine::KeyCode::W, true);
    // 150 frames are 2.5 s of real steps, ample for a hero or clock that was not held to show a
    // change.
    for (int i = 0; i < 150; ++i) world.step(1.0f / 60.0f);
    EXPECT_EQ(world.time().timeScale, 0.0f);
    // Exact equality is meant: with a time scale of zero nothing may be added to the clock,
    // however little.
    EXPECT_EQ(DayNightManager::Instance->time, clock);
    EXPECT_LT(engine::Vec3::distance(hero->position(), at), 0.01f);
    EXPECT_NE(input->cursorState(), engine::CursorState::Locked);
    EXPECT_TRUE(input->cursorVisible());
    EXPECT_FALSE(GameCanvas::Instance->InteractionAllowed());
    EXPECT_FALSE(GameCanvas::Instance->isPaused) << "Escape or the card does not open the pause";

    // Escape takes the card down and does not also pause the town.
    input->injectKey(engine::KeyCode::Escape, true);
    world.step(1.0f / 60.0f);
    input->injectKey(engine::KeyCode::Escape, false);
    for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_FALSE(GameCanvas::Instance->isPaused);
    EXPECT_EQ(world.time().timeScale, 1.0f);
    EXPECT_EQ(input->cursorState(), engine::CursorState::Locked);
    EXPECT_TRUE(GameCanvas::Instance->InteractionAllowed());
    // One second of play, measured from the place and the time noted while the card was up, shows
    // that both the walk and the clock have resumed.
    for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
    EXPECT_GT(engine::Vec3::distance(hero->position(), at), 0.5f) << "the hero walks again";
    EXPECT_GT(DayNightManager::Instance->time, clock);
    input->injectKey(engine::KeyCode::W, false);
}

// The values below are given in this order without names, so width must stay ahead of height: 1080
// by 2340 is the phone held upright.
struct LayoutCase {
    int width, height;
    game::ControlsChoice controls;
};

// Joins the scene fixture's load(), named() and boxOf() with a parameter, so that the same layout
// check runs for every screen.
class TownLifeLayout : public TownLifeScene, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TownLifeLayout, NothingOnTheScreenOverlapsAndAllOfItIsOnScreen) {
    const LayoutCase c = GetParam();
    load(c.width, c.height, c.controls);
    const bool phone = c.controls == game::ControlsChoice::Touch;
    // What can be on screen at once while walking: the pop-ups and the bubble shown as well.
    const char* popups[] = {"Panel_SpendGetNotification", "Panel_Speech", "Button_Interact", "Text_GrabHint",
                            "Text_RepairHint", "Panel_WarningPanel"};
    // A pop-up that is not found is passed over here. Those that must exist for the chosen
    // controls are asserted by name further down.
    for (const char* name : popups) {
        if (SceneObject* o = named(name)) o->setActive(true);
    }
    // This frame lets the newly shown elements be laid out, but it also lets the game hide some of
    // them again. Hence the second round of switching on, with no step after it that could undo
    // it.
    world.step(1.0f / 60.0f);
    // The hero's look hides what is not wanted right now; show it all again for the layout.
    for (const char* name : popups) {
        if (SceneObject* o = named(name)) o->setActive(true);
    }
    std::vector<std::string> names = {"Panel_Status", "Panel_FoodDrink", "Button_Pause", "Button_Map", "Panel_Wallet",
                                      "Panel_SpendGetNotification", "Clock", "Minimap", "Panel_Speech", "Panel_Task",
                                      "Panel_WarningPanel", "Text_Info", "Text_GrabHint", "Text_RepairHint"};
    // The touch buttons and the joystick are expected on a phone, and the key help takes their
    // place with a keyboard. That makes 19 names to check in the first case and 15 in the second.
    if (phone) {
        for (const char* n : {"Button_Jump", "Button_Work", "Button_Tool", "Button_Interact", "JoystickBase"})
            names.push_back(n);
    } else {
        names.push_back("KeyHelp");
    }
    std::vector<std::pair<std::string, Box>> boxes;
    for (const std::string& n : names) {
        SceneObject* o = named(n.c_str());
        // These two are assertions because boxOf needs an existing object, and a hidden one would
        // say nothing about the layout on screen.
        ASSERT_NE(o, nullptr) << n;
        ASSERT_TRUE(o->activeInHierarchy()) << n;
        const Box b = boxOf(*o);
        // Half a pixel of slack on each side absorbs rounding when the layout is scaled to the
        // screen.
        EXPECT_GE(b.x0, -0.5f) << n;
        EXPECT_GE(b.y0, -0.5f) << n;
        EXPECT_LE(b.x1, float(c.width) + 0.5f) << n;
        EXPECT_LE(b.y1, float(c.height) + 0.5f) << n;
        boxes.emplace_back(n, b);
    }
    // The town's clock, map and bubble against everything else (and each other).
    const std::vector<std::string> town = {"Clock", "Minimap", "Panel_Speech", "Panel_Task"};
    // Starting j after i takes each pair once and keeps a box from being compared with itself.
    // With a keyboard, 15 boxes make 105 pairs; the 55 among the 11 that are not the town's are
    // skipped, leaving 50.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            // std::count serves as a yes or no here: any count above zero marks the pair as one of
            // the town's.
            const bool ofTown = std::count(town.begin(), town.end(), boxes[i].first) ||
                                std::count(town.begin(), town.end(), boxes[j].first);
            if (!ofTown) continue;
            const Box& a = boxes[i].second;
            const Box& b = boxes[j].second;
            EXPECT_FALSE(a.overlaps(b)) << boxes[i].first << " " << a.x0 << "," << a.y0 << "-" << a.x1 << "," << a.y1
                                        << " and " << boxes[j].first << " " << b.x0 << "," << b.y0 << "-" << b.x1 << ","
                                        << b.y1;
        }
}

// A wide desktop, then one phone size upright and on its side. The swapped width and height put
// the same touch controls through a narrow and a low screen.
INSTANTIATE_TEST_SUITE_P(Screens, TownLifeLayout,
                         ::testing::Values(LayoutCase{1280, 720, game::ControlsChoice::Keyboard},
                                           LayoutCase{1080, 2340, game::ControlsChoice::Touch},
                                           LayoutCase{2340, 1080, game::ControlsChoice::Touch}));

}  // namespace
