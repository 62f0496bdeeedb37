#include "game/campaign/save_manager.h"
#include "game/ironrunner/simple_joystick.h"
#include "vehicle_screen_fixture.h"

#include <string>
#include <vector>

namespace ScreenTest {

namespace {

// A missing object counts as hidden, and so does an active one under an inactive parent.
bool shown(SceneObject* o) { return o && o->activeInHierarchy(); }
bool shown(Component* c) { return c && c->object().activeInHierarchy(); }

}  // namespace

class GameCanvasTest : public ScreenFixture {};

TEST_F(GameCanvasTest, EachSchemeShowsItsOwnControls) {
    struct Case {
        ControllerType scheme;
        bool touchControls;
        const char* cameraLabel;
    };
    const Case cases[] = {
        {ControllerType::KeyboardMouse, false, "Camera (C)"},
        {ControllerType::Mobile, true, "Camera"},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the fixture by hand, inside the SetUp and TearDown that the test
        // framework already runs. Both therefore have to bear being run twice in a row.
        SetUp();
        VehicleScreen& s = build(c.scheme);
        SCOPED_TRACE(static_cast<int>(c.scheme));
        EXPECT_EQ(shown(s.pauseButton), c.touchControls);
        EXPECT_EQ(shown(s.handBrakeButton), c.touchControls);
        EXPECT_EQ(shown(s.joystickRoot), c.touchControls);
        EXPECT_EQ(shown(s.machineGunButton), c.touchControls);
        EXPECT_EQ(s.cameraButton->label()->text, c.cameraLabel);
        EXPECT_TRUE(shown(s.radarUI));
        EXPECT_TRUE(shown(s.gameUI));
        EXPECT_FALSE(shown(s.pausePanel) || shown(s.settingsPanel) || shown(s.gameOverPanel));
        if (!c.touchControls) {
            EXPECT_EQ(input->cursorState(), CursorState::Locked);
            EXPECT_FALSE(input->cursorVisible());
        }
        EXPECT_EQ(s.healthText->text, "HEALTH: 100");
        EXPECT_FLOAT_EQ(s.healthFill->fillAmount(), 1.0f);
        TearDown();
    }
}

TEST_F(GameCanvasTest, TheSchemeFollowsTheDisplayUnlessALevelSetsIt) {
    world->display().touchDevice = false;
    EXPECT_EQ(CarSystemManager::ControllerTypeFor(*world), ControllerType::KeyboardMouse);
    world->display().touchDevice = true;
    EXPECT_EQ(CarSystemManager::ControllerTypeFor(*world), ControllerType::Mobile);

    standInCar();
    // No options are passed, so the scheme comes from the display, which is still marked as a
    // touch device.
    screen = BuildVehicleScreen(*world, controller->object(), nullptr);
    frame();
    EXPECT_EQ(screen.carSystem->controllerType, ControllerType::Mobile);
    EXPECT_TRUE(shown(screen.joystickRoot));
}

TEST_F(GameCanvasTest, EscapeWalksPauseAndSettingsOnTheKeyboard) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    GameCanvas& canvas = *s.gameCanvas;

    key(KeyCode::Escape);
    EXPECT_TRUE(canvas.isPaused);
    EXPECT_TRUE(shown(s.pausePanel));
    // The time scale is 0 from here on, yet the following taps and keys must still work: the
    // interface cannot depend on game time.
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_EQ(input->cursorState(), CursorState::Confined);
    EXPECT_TRUE(input->cursorVisible());

    tap(*s.settingsButton);
    EXPECT_TRUE(shown(s.settingsPanel));
    EXPECT_FALSE(shown(s.pausePanel));

    // Escape in the settings goes back to the pause panel, still paused.
    key(KeyCode::Escape);
    EXPECT_FALSE(shown(s.settingsPanel));
    EXPECT_TRUE(shown(s.pausePanel));
    EXPECT_TRUE(canvas.isPaused);
    EXPECT_EQ(world->time().timeScale, 0.0f);

    key(KeyCode::Escape);
    EXPECT_FALSE(canvas.isPaused);
    EXPECT_FALSE(shown(s.pausePanel));
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(input->cursorState(), CursorState::Locked);
    EXPECT_FALSE(input->cursorVisible());
}

TEST_F(GameCanvasTest, KeysDoNothingOnTheTouchScheme) {
    VehicleScreen& s = build(ControllerType::Mobile);
    // Puts the cameras in a known state, so that a C key that did switch them would show up below.
    s.cameraTPS->setActive(true);
    s.cameraFPS->setActive(false);
    key(KeyCode::Escape);
    key(KeyCode::C);
    EXPECT_FALSE(s.gameCanvas->isPaused);
    EXPECT_TRUE(s.cameraTPS->activeSelf());

    // The on-screen pause button pauses and continues instead.
    tap(*s.pauseButton);
    EXPECT_TRUE(s.gameCanvas->isPaused);
    tap(*s.continueButton);
    EXPECT_FALSE(s.gameCanvas->isPaused);
    EXPECT_EQ(world->time().timeScale, 1.0f);
}

TEST_F(GameCanvasTest, GameOverComesTwoGameSecondsLaterAndCannotBePaused) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    GameCanvas& canvas = *s.gameCanvas;

    canvas.Show_GameOver();
    // Game time runs at normal speed here, so real and game seconds agree: 1.9 s is just short of
    // the two-second delay, and a further 0.2 s passes it.
    realSeconds(1.9f);
    EXPECT_FALSE(shown(s.gameOverPanel));
    realSeconds(0.2f);
    EXPECT_TRUE(shown(s.gameOverPanel));
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_EQ(input->cursorState(), CursorState::Confined);
    EXPECT_TRUE(input->cursorVisible());

    key(KeyCode::Escape);
    EXPECT_FALSE(canvas.isPaused);
    EXPECT_FALSE(shown(s.pausePanel));
    // Calls the handler directly as well, so the refusal is shown to lie in the canvas and not
    // just in the key handling.
    canvas.Click_ButtonPause();
    EXPECT_FALSE(shown(s.pausePanel));
}

TEST_F(GameCanvasTest, APauseHoldsTheGameOverPanelBack) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    s.gameCanvas->Show_GameOver();
    s.gameCanvas->Click_Pause();
    // While paused the time scale is 0, so five real seconds add nothing to the two-second delay.
    // After continuing, it still needs its full time.
    realSeconds(5);
    EXPECT_FALSE(shown(s.gameOverPanel));
    s.gameCanvas->Click_Continue();
    realSeconds(2.1f);
    EXPECT_TRUE(shown(s.gameOverPanel));
}

TEST_F(GameCanvasTest, HealthAndSpeedReadOuts) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    controller->Health = 37;
    s.gameCanvas->Update_Text_Health();
    // Text and bar have separate updates. The bar shows health as a share of 100, so 37 fills
    // 0.37.
    s.gameCanvas->UpdateHeath();
    EXPECT_EQ(s.healthText->text, "HEALTH: 37");
    EXPECT_FLOAT_EQ(s.healthFill->fillAmount(), 0.37f);

    // Rounded to the nearest whole number, halves to the even one.
    struct Case {
        float speed;
        const char* text;
    };
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and 199.5 gives 200.
    // -0.3 must read "0", without a minus sign.
    const Case cases[] = {{0.0f, "0"}, {0.49f, "0"}, {0.5f, "0"}, {1.5f, "2"},  {2.5f, "2"},
                          {3.5f, "4"}, {87.6f, "88"}, {-0.3f, "0"}, {199.5f, "200"}};
    for (const Case& c : cases) {
        controller->speed = c.speed;
        s.gameCanvas->Update_Text_Speed();
        EXPECT_EQ(s.speedText->text, c.text) << c.speed;
    }
}

TEST_F(GameCanvasTest, ReadOutsLeaveTheirTextWhenTheCarIsGone) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    controller->Health = 0;
    s.gameCanvas->Update_Text_Health();
    world->destroy(controller->object());
    // After this frame the car is gone, and the calls below must cope with that. The hand brake
    // call has no result to check; it just has to return.
    frame();
    s.gameCanvas->Update_Text_Health();
    s.gameCanvas->Update_Text_Speed();
    s.gameCanvas->Click_Button_HandBrake_Down();
    EXPECT_EQ(s.healthText->text, "HEALTH: 0");
}

TEST_F(GameCanvasTest, CameraSwitch) {
    struct Case {
        bool fps, tps;        // before
        bool fpsAfter, tpsAfter;
    };
    // The interior camera alone decides: if it is on, the outside view takes over, otherwise the
    // interior one does. Exactly one is on afterwards, even when both or neither were on before.
    const Case cases[] = {
        {true, false, false, true},
        {false, true, true, false},
        {false, false, true, false},  // both off: the interior view comes on
        {true, true, false, true},
    };
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    for (const Case& c : cases) {
        s.cameraFPS->setActive(c.fps);
        s.cameraTPS->setActive(c.tps);
        input->injectKey(KeyCode::C, true);
        frame();
        EXPECT_EQ(s.cameraFPS->activeSelf(), c.fps) << "acts on the release, not the press";
        input->injectKey(KeyCode::C, false);
        frame();
        EXPECT_EQ(s.cameraFPS->activeSelf(), c.fpsAfter) << c.fps << c.tps;
        EXPECT_EQ(s.cameraTPS->activeSelf(), c.tpsAfter) << c.fps << c.tps;
    }

    // The button works the same, and not at all while it is switched off.
    s.cameraFPS->setActive(false);
    s.cameraTPS->setActive(true);
    tap(*s.cameraButton);
    EXPECT_TRUE(s.cameraFPS->activeSelf());
    s.cameraButton->setInteractable(false);
    // Called directly, past the button's own input handling, so the handler itself has to respect
    // the switched-off state.
    s.gameCanvas->Click_Button_CameraSwitch();
    EXPECT_TRUE(s.cameraFPS->activeSelf());
    // The interior view is showing, but this field still holds the starting choice: switching
    // changes which camera is active, not the setting.
    EXPECT_EQ(s.carSystem->cameraType, CameraType::Outdoor_TPS);
}

TEST_F(GameCanvasTest, TheLevelsStartingCameraAndRadarChoice) {
    VehicleScreenOptions options;
    options.cameraType = CameraType::Interior_FPS;
    options.ShowRadar = false;
    VehicleScreen& s = build(ControllerType::KeyboardMouse, options);
    EXPECT_TRUE(s.cameraFPS->activeSelf());
    EXPECT_FALSE(s.cameraTPS->activeSelf());
    EXPECT_EQ(s.carSystem->GetCamera(), s.cameraFPS);
    EXPECT_FALSE(shown(s.radarUI));
    // The radar camera is checked after a frame has run, since its state follows the panel's
    // visibility.
    frame();
    EXPECT_FALSE(s.radarCamera->enabled()) << "the radar view is drawn only with its panel";
}

TEST_F(GameCanvasTest, HeldButtonsDriveTheHandBrakeAndTheGuns) {
    VehicleScreen& s = build(ControllerType::Mobile);
    struct Case {
        Button* button;
        int firing;
        float handBrake;
    };
    // isFiringUpdate is 1 for the machine gun, -1 for the missile and 0 when neither is held. The
    // hand brake button leaves it at 0 and sets the car's handBrake to 1.
    const Case cases[] = {{s.machineGunButton, 1, 0}, {s.missileButton, -1, 0}, {s.handBrakeButton, 0, 1}};
    for (const Case& c : cases) {
        Vec2 at = centreOf(*c.button);
        input->injectPointerDown(2, at);
        frames(3);
        EXPECT_EQ(s.gameCanvas->isFiringUpdate, c.firing) << c.button->object().name;
        EXPECT_EQ(controller->handBrake, c.handBrake) << c.button->object().name;
        // Let go off the button: the press still ends.
        input->injectPointerUp(2, at + Vec2{400, 300});
        frame();
        EXPECT_EQ(s.gameCanvas->isFiringUpdate, 0);
        EXPECT_EQ(controller->handBrake, 0.0f);
    }
}

TEST_F(GameCanvasTest, TheWalletShowsTheStoredMoney) {
    SceneObject& save = world->createObject("SaveManager");
    save.addComponent<Campaign::SaveManager>();
    world->settings().setInt("Money", 250);
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    EXPECT_EQ(s.coinText->text, "250");
    world->settings().setInt("Money", 1250);
    // No update call is made: the text has to pick up the new amount from the settings within a
    // frame.
    frame();
    EXPECT_EQ(s.coinText->text, "1250");
}

// Restart and back-to-menu go through real scene loads.
class GameCanvasScenesTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        world->scenes().registerScene("MainMenu", [](World&) {});
        world->scenes().registerScene("Campaign", [this](World& w) {
            controller = nullptr;
            standInCar();
            screen = BuildVehicleScreen(w, controller->object(), nullptr, options);
        });
        // Has to be set before the load below, because the scene's builder reads the options while
        // it runs.
        options.controllerType = ControllerType::KeyboardMouse;
        ASSERT_TRUE(world->scenes().loadSceneNow("Campaign"));
        frame();
    }
    VehicleScreenOptions options;
};

TEST_F(GameCanvasScenesTest, RestartShowsTheInterstitialAndResumesTime) {
    int ads = 0;
    GameCanvas::ShowInterstitial = [&] { ++ads; };
    // A reference, not an address: the rebuilt screen may well reuse the old one's memory.
    const engine::Ref<GameCanvas> before = GameCanvas::Instance;
    screen.gameCanvas->Click_Pause();
    frame();
    tap(*screen.restartButton);
    frame();
    EXPECT_EQ(ads, 1);
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(world->scenes().activeScene().name, "Campaign");
    EXPECT_NE(GameCanvas::Instance.get(), nullptr);
    // The old reference is empty while Instance is set, so the canvas now in place is a new one.
    EXPECT_EQ(before.get(), nullptr) << "the scene was built again";
}

TEST_F(GameCanvasScenesTest, RestartGoesOnWithoutAnAdvertisingHook) {
    screen.gameCanvas->Show_GameOver();
    realSeconds(2.1f);
    // Restart is pressed while time stands still, so it cannot wait for game time to pass, and it
    // has to set the scale back to 1.
    ASSERT_EQ(world->time().timeScale, 0.0f);
    tap(*screen.gameOverRestartButton);
    frame();
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(world->scenes().activeScene().name, "Campaign");
}

TEST_F(GameCanvasScenesTest, BackToTheMenuKeepsTheTimeScale) {
    screen.gameCanvas->Click_Pause();
    frame();
    tap(*screen.menuButton);
    frame();
    EXPECT_EQ(world->scenes().activeScene().name, "MainMenu");
    // Unlike a restart, leaving for the menu does not touch the time scale, so the menu starts
    // with the 0 left by the pause.
    EXPECT_EQ(world->time().timeScale, 0.0f);
}

TEST_F(GameCanvasScenesTest, TheQuestScreensReachRestartAndMenuByName) {
    screen.gameCanvas->Click_Pause();
    ASSERT_TRUE(GameCanvas::Instance->callOperation("Click_Restart"));
    frame();
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(world->scenes().activeScene().name, "Campaign");
    // Instance is read afresh because the restart replaced the canvas; a pointer kept from before
    // would be stale.
    ASSERT_TRUE(GameCanvas::Instance->callOperation("Click_BacktoMenu"));
    frame();
    EXPECT_EQ(world->scenes().activeScene().name, "MainMenu");
}

}  // namespace ScreenTest
