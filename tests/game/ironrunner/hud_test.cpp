/*
 * Builds a vehicle screen and works its toggles and the HUD's methods, then reads back the state
 * of the widgets, the clock, the sound and the cursor. The speed text is refreshed by running a
 * frame, while the help panel, pause and sound respond at once. A bare HUD without widgets must
 * get through the same calls.
 */
#include "game/ironrunner/hud.h"
#include "vehicle_screen_fixture.h"

namespace ScreenTest {

class HudTest : public ScreenFixture {};

TEST_F(HudTest, UnitTogglesChooseTheSuffixAndHideTheReadOutWhenBothAreOff) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    SceneObject& panel = *s.hud->_speedTextPanel;
    // 25 m/s times 3.6 is 90 km/h, and times 2.237 is 55.9 mph, which the read-out rounds to 56.
    body->setVelocity({0, 0, 25});  // 90 km/h, 55.9 mph
    frame();
    EXPECT_EQ(s.hud->_speedText->text, "90 KPH");

    struct Step {
        Toggle* toggle;
        bool on;
        bool kph, mph, shown;
        const char* text;
    };
    // The steps build on each other, so their order matters. Turning one unit on switches the
    // other off, and turning off the one in use leaves neither, which hides the panel.
    const Step steps[] = {
        {s.mphToggle, true, false, true, true, "56 MPH"},  // converted, not km/h with a miles label
        {s.mphToggle, false, false, false, false, nullptr},
        {s.kphToggle, true, true, false, true, "90 KPH"},
        {s.kphToggle, false, false, false, false, nullptr},
        {s.mphToggle, true, false, true, true, "56 MPH"},
        {s.kphToggle, true, true, false, true, "90 KPH"},
    };
    for (const Step& st : steps) {
        st.toggle->setIsOn(st.on);
        frame();
        SCOPED_TRACE(st.toggle->object().name + (st.on ? " on" : " off"));
        EXPECT_EQ(s.kphToggle->isOn(), st.kph);
        EXPECT_EQ(s.mphToggle->isOn(), st.mph);
        EXPECT_EQ(panel.activeSelf(), st.shown);
        if (st.text) {
            EXPECT_EQ(s.hud->_speedText->text, st.text);
        }
    }
}

TEST_F(HudTest, ControlsHelpFollowsItsToggle) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    EXPECT_TRUE(s.controlsHelp->activeSelf()) << "shown on the keyboard scheme";
    s.controlsToggle->setIsOn(false);
    EXPECT_FALSE(s.controlsHelp->activeSelf());
    s.controlsToggle->setIsOn(true);
    EXPECT_TRUE(s.controlsHelp->activeSelf());

    // Resets the fixture by hand so that a second screen with the other scheme can be built; `s`
    // must not be used after this.
    TearDown();
    SetUp();
    VehicleScreen& touch = build(ControllerType::Mobile);
    EXPECT_FALSE(touch.controlsHelp->activeSelf());
    EXPECT_FALSE(touch.controlsToggle->isOn());
}

TEST_F(HudTest, PauseAndSoundSwitches) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    HUD& hud = *s.hud;
    SceneObject& pause = world->createObject("HudPause");
    hud._pausePanel = &pause;

    hud.TogglePause(true);
    EXPECT_TRUE(pause.activeSelf());
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_TRUE(audio->paused());
    EXPECT_EQ(ui->selected(), &s.mphToggle->object());
    EXPECT_EQ(input->cursorState(), CursorState::Free);

    // Resuming has to undo each effect of the pause, including the selection, which is cleared.
    hud.TogglePause(false);
    EXPECT_FALSE(pause.activeSelf());
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_FALSE(audio->paused());
    EXPECT_EQ(ui->selected(), nullptr);
    EXPECT_EQ(input->cursorState(), CursorState::Locked);

    hud.ToggleSound(false);
    EXPECT_EQ(audio->masterVolume(), 0.0f);
    hud.ToggleSound(true);
    EXPECT_EQ(audio->masterVolume(), 1.0f);
}

TEST_F(HudTest, MissingWidgetsAreSkipped) {
    SceneObject& o = world->createObject("Bare");
    HUD& hud = o.addComponent<HUD>();
    world->flushCreated();
    frame();
    hud.UseMPHToggle(true);
    hud.UseKPHToggle(false);
    hud.ToggleControlsUi(true);
    hud.TogglePause(true);
    hud.TogglePause(false);
    // Switching KPH off does not bring its suffix back or clear the one chosen by the MPH call.
    EXPECT_EQ(hud._speedType, " MPH");
}

}  // namespace ScreenTest
