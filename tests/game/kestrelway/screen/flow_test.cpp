// The screen's panels and flow in the real scene: start-up per control scheme, Escape by mode,
// Tab, M, pause and continue, the note, the shop, game over, restart and quit.

#include "engine/render/render_service.h"
#include "game/kestrelway/town/target_pointer.h"
#include "screen_fixture.h"

namespace ScreenTest {

// Drives the game's screen in the loaded town through key presses, click handlers and injected
// touches, then checks which panels show, whether the hero can walk and look, the cursor and the
// time scale. Each test loads the scene itself, because the control scheme is chosen there. The
// manager's current mode and the canvas's paused and game-over states decide what a key does, so
// tests set or reach a state first and press afterwards. Waits straddle a delay to show both that
// it holds and that it ends.
TEST_F(TownScreenFixture, StartUpOnADesktopAndOnAPhone) {
    load();
    EXPECT_EQ(text(canvas->Text_Map), "Map (M)");
    for (const auto& panel : canvas->Panels_Mobile) EXPECT_FALSE(shown(panel));
    EXPECT_EQ(cursor(), engine::CursorState::Locked);
    EXPECT_TRUE(shown(canvas->Crosshair));
    EXPECT_TRUE(shown(canvas->Panel_Thirst));
    EXPECT_TRUE(shown(canvas->Panel_Hungriness));
    EXPECT_EQ(world.time().targetFrameRate, 60);
    EXPECT_FALSE(canvas->Text_GrabHint->object().activeSelf());
}

TEST_F(TownScreenFixture, StartUpOnAPhone) {
    load(game::ControlsChoice::Touch);
    EXPECT_EQ(manager->controllerType, ControllerType::Mobile);
    EXPECT_EQ(text(canvas->Text_Map), "Map");
    // An empty list would let the loop below pass without checking a single panel.
    ASSERT_FALSE(canvas->Panels_Mobile.empty());
    for (const auto& panel : canvas->Panels_Mobile) EXPECT_TRUE(shown(panel));
    EXPECT_EQ(cursor(), engine::CursorState::Confined);
}

TEST_F(TownScreenFixture, WithoutHungerAndThirstTheirBarsAndTheFoodListAreHidden) {
    load();
    manager->HungrinessActive = manager->ThirstActive = false;
    // Loading has already run start() with both needs switched on, so it is run again to read the
    // changed flags.
    canvas->start();  // as a scene with both switched off starts
    EXPECT_FALSE(shown(canvas->Panel_Thirst));
    EXPECT_FALSE(shown(canvas->Panel_Hungriness));
    EXPECT_FALSE(shown(canvas->Panel_FoodDrink));
}

TEST_F(TownScreenFixture, EscapePausesAndResumesGivingWalkingBackAsItWas) {
    load();
    press(engine::KeyCode::Escape);
    EXPECT_TRUE(canvas->isPaused);
    EXPECT_EQ(world.time().timeScale, 0);
    EXPECT_TRUE(shown(canvas->Panel_Pause));
    EXPECT_FALSE(shown(canvas->Panel_GameUI));
    EXPECT_TRUE(frozen());
    EXPECT_FALSE(look->enabled());
    EXPECT_EQ(cursor(), engine::CursorState::Confined);
    EXPECT_FALSE(canvas->InteractionAllowed());
    // Settings take the place of the pause panel while the game stays paused; the next Escape
    // therefore resumes play directly instead of stepping back to the pause panel.
    canvas->Click_Settings();
    EXPECT_TRUE(shown(canvas->Panel_Settings));
    EXPECT_FALSE(shown(canvas->Panel_Pause));
    press(engine::KeyCode::Escape);
    EXPECT_FALSE(canvas->isPaused);
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_FALSE(shown(canvas->Panel_Pause));
    EXPECT_FALSE(shown(canvas->Panel_Settings)) << "resuming hides the settings too";
    EXPECT_TRUE(shown(canvas->Panel_GameUI));
    EXPECT_TRUE(walking());
    EXPECT_EQ(cursor(), engine::CursorState::Locked);
    EXPECT_TRUE(canvas->InteractionAllowed());
}

TEST_F(TownScreenFixture, EscapeActsOnWhatThePlayerIsDoing) {
    load();
    int cancels = 0, toggles = 0;
    // The handler puts the mode back to Free itself, as a finished cancellation would. The
    // canvas's part is to call it once and not to pause on the same key press.
    GameCanvas::CancelLocating = [&] {
        ++cancels;
        manager->CurrentMode = Mode::Free;
    };
    GameCanvas::ToggleMechanicSelection = [&] { ++toggles; };
    manager->CurrentMode = Mode::InInventoryLocating;
    press(engine::KeyCode::Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(canvas->isPaused) << "cancelling a placement does not pause";
    manager->CurrentMode = Mode::InMechanicSelecting;
    press(engine::KeyCode::Escape);
    EXPECT_EQ(toggles, 1);
    // Unlike the two modes above, this one is not set by hand: opening the shop sets it, and
    // Escape has to undo it together with the panel and the frozen hero.
    canvas->Show_Panel_SellerShop();
    EXPECT_EQ(manager->CurrentMode, Mode::InSellerList);
    press(engine::KeyCode::Escape);
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    EXPECT_FALSE(shown(canvas->Panel_Inventory));
    EXPECT_TRUE(walking());
    // The handlers are static and capture this test's locals by reference. Left in place, they
    // would be called by a later test after those locals are gone.
    GameCanvas::CancelLocating = nullptr;
    GameCanvas::ToggleMechanicSelection = nullptr;
}

TEST_F(TownScreenFixture, TabTogglesAtOnceButTheButtonWaitsAQuarterSecond) {
    load();
    int toggles = 0;
    GameCanvas::ToggleMechanicSelection = [&] { ++toggles; };
    // The two presses follow each other well inside a quarter of a second and both count, so the
    // key does not share the button's limit.
    press(engine::KeyCode::Tab);
    press(engine::KeyCode::Tab);
    EXPECT_EQ(toggles, 2);
    runner.advance(0.3f);
    canvas->Click_Tab();
    // One frame is about 0.017 s, far below the quarter second, so the second click is dropped and
    // the count stops at 3.
    frame();
    canvas->Click_Tab();
    EXPECT_EQ(toggles, 3);
    runner.advance(0.3f);
    canvas->Click_Tab();
    EXPECT_EQ(toggles, 4);
    manager->CurrentMode = Mode::ReadingNote;
    // The wait clears the button's own limit first, so the refusal that follows comes from the
    // reading mode.
    runner.advance(0.3f);
    canvas->Click_Tab();
    EXPECT_EQ(toggles, 4) << "not while reading";
    GameCanvas::ToggleMechanicSelection = nullptr;
}

TEST_F(TownScreenFixture, TheMapFreezesTheHeroAndMOrEscapeGivesWalkingBack) {
    load();
    auto* render = world.service<engine::RenderService>();
    press(engine::KeyCode::M);
    EXPECT_TRUE(shown(canvas->MapPanel));
    EXPECT_TRUE(shown(canvas->MapPanelCamera));
    // Fog is a scene-wide render setting, so it is switched off for the map's camera and has to
    // come back on when the map closes.
    EXPECT_FALSE(render->settings().fog);
    EXPECT_TRUE(frozen());
    EXPECT_EQ(cursor(), engine::CursorState::Confined);
    EXPECT_EQ(world.time().timeScale, 1) << "the map does not stop the day";
    press(engine::KeyCode::M);
    EXPECT_FALSE(shown(canvas->MapPanel));
    EXPECT_FALSE(shown(canvas->MapPanelCamera));
    EXPECT_TRUE(render->settings().fog);
    EXPECT_TRUE(walking());
    EXPECT_EQ(cursor(), engine::CursorState::Locked);
    // The map is opened a second time to close it by the other key. Escape must end here with the
    // map: pausing as well would leave the hero frozen behind a menu nobody asked for.
    press(engine::KeyCode::M);
    press(engine::KeyCode::Escape);
    EXPECT_FALSE(shown(canvas->MapPanel));
    EXPECT_FALSE(canvas->isPaused) << "Escape closes the map rather than pausing";
    EXPECT_TRUE(walking());
    EXPECT_EQ(cursor(), engine::CursorState::Locked) << "closing any panel locks the cursor again";
}

TEST_F(TownScreenFixture, ANoteOpensAfterAQuarterSecondAndTheInteractKeyClosesIt) {
    load();
    // Show_Note is called without a note item, so the test sets the reading mode that goes with
    // it. Closing the note has to return this mode to Free.
    manager->CurrentMode = Mode::ReadingNote;
    canvas->Show_Note("Dear neighbour, the spare key is under the pot.");
    runner.advance(0.2f);
    EXPECT_FALSE(shown(canvas->Panel_Note));
    // The two waits add up to 0.3 s, so the panel appears between 0.2 s and 0.3 s after the call.
    runner.advance(0.1f);
    EXPECT_TRUE(shown(canvas->Panel_Note));
    EXPECT_TRUE(frozen());
    EXPECT_TRUE(look->enabled()) << "the view stays free while reading";
    EXPECT_EQ(canvas->Panel_Note_Text->getComponent<engine::Text>()->text,
              "Dear neighbour, the spare key is under the pot.");
    press(engine::KeyCode::E);
    EXPECT_FALSE(shown(canvas->Panel_Note));
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    EXPECT_TRUE(walking());
}

TEST_F(TownScreenFixture, EscapeBeforeTheNoteAppearsCallsItOff) {
    load();
    manager->CurrentMode = Mode::ReadingNote;
    canvas->Show_Note("Too late");
    runner.advance(0.1f);
    // At 0.1 s the panel is not up yet, so Escape meets a note that is still pending. The
    // following second runs well past the quarter-second delay, so a show that was not called off
    // would appear by then.
    press(engine::KeyCode::Escape);
    runner.advance(1.0f);
    EXPECT_FALSE(shown(canvas->Panel_Note)) << "no note left open with nothing to close it";
    EXPECT_TRUE(walking());
    EXPECT_EQ(canvas->CurrentNote.get(), nullptr);
}

TEST_F(TownScreenFixture, TheShopCallsOffAPlacementAndClosingItGivesWalkingBack) {
    load();
    int cancels = 0, loads = 0;
    GameCanvas::CancelLocating = [&] { ++cancels; };
    GameCanvas::LoadAllObjects = [&] { ++loads; };
    manager->CurrentMode = Mode::InInventoryLocating;
    canvas->Show_Panel_SellerShop();
    // Opening the shop during a placement has to cancel that placement exactly once, and the
    // shop's objects are loaded once for the opening.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(shown(canvas->Panel_Inventory));
    // The shop sets isPaused too, so this flag alone does not mean that the pause menu is showing.
    EXPECT_TRUE(canvas->isPaused);
    EXPECT_FALSE(FirstPersonController::Instance->enabled());
    EXPECT_FALSE(look->enabled());
    EXPECT_EQ(cursor(), engine::CursorState::Confined);
    canvas->Hide_Panel_SellerShop();
    EXPECT_FALSE(canvas->isPaused);
    EXPECT_TRUE(walking());
    EXPECT_EQ(cursor(), engine::CursorState::Locked);
    GameCanvas::CancelLocating = nullptr;
    GameCanvas::LoadAllObjects = nullptr;
}

TEST_F(TownScreenFixture, GameOverComesFourSecondsAfterDeathAndOnlyRestartQuitAndTheMapWork) {
    load();
    // A fresh hero has 100 health, so 1000 is deadly in one blow.
    hero->GetDamage(1000);
    EXPECT_FALSE(look->enabled()) << "the view stops at once";
    EXPECT_EQ(cursor(), engine::CursorState::Confined);
    // The waits end at 3.9 s and 4.1 s, one on each side of the four-second delay.
    runner.advance(3.9f);
    EXPECT_FALSE(shown(canvas->Panel_GameOver));
    runner.advance(0.2f);
    EXPECT_TRUE(shown(canvas->Panel_GameOver));
    EXPECT_FALSE(shown(canvas->Panel_GameUI));
    EXPECT_EQ(world.time().timeScale, 0);
    int toggles = 0;
    GameCanvas::ToggleMechanicSelection = [&] { ++toggles; };
    press(engine::KeyCode::Escape);
    press(engine::KeyCode::Tab);
    EXPECT_FALSE(canvas->isPaused);
    EXPECT_EQ(toggles, 0);
    // The button pauses on one click and continues on the next. Both are tried because continuing
    // normally sets the time scale back to 1, which would set a finished game running again.
    canvas->Click_ButtonPause();
    canvas->Click_ButtonPause();
    EXPECT_EQ(world.time().timeScale, 0) << "continue does not restart a finished game";
    EXPECT_TRUE(frozen());
    // The map still opens with time stopped. Closing it usually gives walking back and locks the
    // cursor, so the checks below make sure that the game-over state outranks that.
    press(engine::KeyCode::M);
    EXPECT_TRUE(shown(canvas->MapPanel));
    press(engine::KeyCode::M);
    EXPECT_FALSE(shown(canvas->MapPanel));
    EXPECT_TRUE(frozen()) << "closing the map frees no one";
    EXPECT_FALSE(look->enabled());
    EXPECT_EQ(world.time().timeScale, 0);
    EXPECT_TRUE(shown(canvas->Panel_GameOver));
    GameCanvas::ToggleMechanicSelection = nullptr;
}

TEST_F(TownScreenFixture, GameOverStandsStillWhileTimeIsStopped) {
    load();
    hero->GetDamage(1000);
    world.time().timeScale = 0;
    // At 60 frames a second this is ten seconds of frames, far more than the four needed, so the
    // delay is shown to count game time and not frames.
    frames(600);
    EXPECT_FALSE(shown(canvas->Panel_GameOver));
    world.time().timeScale = 1;
    // Nothing was counted while time stood still, so the full four seconds are still to run.
    runner.advance(4.1f);
    EXPECT_TRUE(shown(canvas->Panel_GameOver));
}

TEST_F(TownScreenFixture, RestartBringsAFreshDayAndQuitClosesTheGame) {
    load();
    hero->GetDamage(1000);
    runner.advance(4.2f);
    ASSERT_EQ(world.time().timeScale, 0);
    canvas->Click_Restart();
    // The click asks for the scene again; the frames let the old one go and the new one start
    // before its objects are fetched.
    frame();
    frame();
    HeroPlayerScript* fresh = HeroPlayerScript::Instance.get();
    ASSERT_NE(fresh, nullptr);
    // The old pointer is compared but not followed, since its hero went with the previous scene.
    EXPECT_NE(fresh, hero);
    EXPECT_EQ(fresh->Health, 100);
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_EQ(world.scenes().activeScene().name, "TownLife");
    // The fixture's canvas belongs to the old scene as well, so the new one is fetched through
    // Instance before it is clicked.
    GameCanvas* screen = GameCanvas::Instance.get();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->IsGameOver());
    EXPECT_FALSE(world.quitRequested());
    screen->Click_BacktoMenu();
    EXPECT_TRUE(world.quitRequested());
}

}  // namespace ScreenTest

namespace ScreenTest {

TEST_F(TownScreenFixture, OnAPhoneTheStickWalksAndThePadLooks) {
    load(game::ControlsChoice::Touch);
    runner.advance(0.5f);
    const auto& d = world.display();
    const float w = float(d.width), h = float(d.height);
    const engine::Vec3 from = hero->object().position();
    // A finger on the left, pushed up: forward.
    input->injectPointerDown(0, {w * 0.15f, h * 0.25f});
    // A frame between touch and drag lets the press be seen at its starting point; the push is
    // then measured from there.
    frame();
    input->injectPointerMove(0, {w * 0.15f, h * 0.25f + 200});
    runner.advance(1.0f);
    const engine::Vec3 walked = hero->object().position() - from;
    EXPECT_LT(walked.z, -2.5f) << "the hero starts facing -z, up the path";
    input->injectPointerUp(0, {w * 0.15f, h * 0.25f + 200});
    frame();
    // A second finger on the right, dragged sideways: the view turns.
    const float heading = look->h;
    input->injectPointerDown(1, {w * 0.7f, h * 0.5f});
    frame();
    // The drag is spread over ten frames of 12 pixels, 120 in all, so the view receives a run of
    // small moves as from a real finger.
    for (int k = 1; k <= 10; ++k) {
        input->injectPointerMove(1, {w * 0.7f + float(k) * 12, h * 0.5f});
        frame();
    }
    // Lifted exactly where the last move ended, at 120 pixels, so the release adds no movement of
    // its own.
    input->injectPointerUp(1, {w * 0.7f + 120, h * 0.5f});
    frame();
    EXPECT_GT(look->h - heading, 5);
}

TEST_F(TownScreenFixture, AGamepadWalksWithTheLeftStick) {
    load();
    runner.advance(0.5f);
    const engine::Vec3 from = hero->object().position();
    // The stick is pushed fully once and not let go, so it counts as held for the second that
    // follows. The threshold is the same 2.5 units as for the touch stick.
    input->injectGamepadAxis(engine::GamepadAxis::LeftY, 1);
    runner.advance(1.0f);
    EXPECT_LT(hero->object().position().z - from.z, -2.5f);
}

}  // namespace ScreenTest

namespace ScreenTest {

TEST_F(TownScreenFixture, TypingTheProfileNameTriggersNoShortcuts) {
    load();
    canvas->Click_Pause();
    canvas->Click_Settings();
    frame();
    input->setTextInputActive(true);  // as the name field does while it has the focus
    press(engine::KeyCode::M);
    press(engine::KeyCode::Tab);
    EXPECT_FALSE(shown(canvas->MapPanel));
    EXPECT_TRUE(shown(canvas->Panel_Settings));
    // The counter-check: the game is still paused and the same key now opens the map, so the
    // silence before came from the text input and not from the menu.
    input->setTextInputActive(false);
    press(engine::KeyCode::M);
    EXPECT_TRUE(shown(canvas->MapPanel));
}

}  // namespace ScreenTest

namespace ScreenTest {

TEST_F(TownScreenFixture, TheMapBehindThePauseMenuFreesNoOneWhenItCloses) {
    load();
    press(engine::KeyCode::Escape);
    ASSERT_TRUE(canvas->isPaused);
    press(engine::KeyCode::M);
    EXPECT_TRUE(shown(canvas->MapPanel));
    // Closing the map in play gives walking, view and cursor back. Here the pause is still
    // underneath, so all of that has to wait.
    press(engine::KeyCode::M);
    EXPECT_FALSE(shown(canvas->MapPanel));
    EXPECT_TRUE(frozen());
    EXPECT_FALSE(look->enabled());
    EXPECT_EQ(world.time().timeScale, 0);
    EXPECT_TRUE(shown(canvas->Panel_Pause));
    // Leaving the pause itself is what frees the hero and restarts time, even after the map was
    // opened and closed on top of it.
    press(engine::KeyCode::Escape);
    EXPECT_TRUE(walking());
    EXPECT_EQ(world.time().timeScale, 1);
}

}  // namespace ScreenTest

namespace ScreenTest {

// The task arrow is drawn over the view; a panel over the view must not have it on top.
TEST_F(TownScreenFixture, TheTaskArrowIsNotDrawnOverThePauseOrTheMap) {
    load();
    TargetPointer* pointer = TargetPointer::Instance.get();
    ASSERT_NE(pointer, nullptr);
    // The arrow needs something to point at; without a target, the missing arrow in the later
    // checks would prove nothing.
    pointer->PointedTarget = world.createObject("Somewhere ahead").ref();
    runner.advance(0.1f);
    EXPECT_TRUE(pointer->LastDrawn().has_value());
    press(engine::KeyCode::Escape);
    EXPECT_TRUE(canvas->isPaused);
    // Checked straight after the key press: the last drawn arrow has to be cleared even though
    // game time no longer moves.
    EXPECT_FALSE(pointer->LastDrawn().has_value()) << "paused";
    press(engine::KeyCode::Escape);
    runner.advance(0.1f);
    // The arrow must be seen again before the map opens, or its absence there could be left over
    // from the pause.
    EXPECT_TRUE(pointer->LastDrawn().has_value()) << "back in play";
    press(engine::KeyCode::M);
    EXPECT_FALSE(pointer->LastDrawn().has_value()) << "map open";
}

}  // namespace ScreenTest
