/*
 * Checks the settings panel against the three places it connects: its widgets, the stored
 * settings, and the render and audio services. Opening the panel for the first time reads the
 * store, applies what it finds and shows it, without writing anything. After that each change of a
 * widget is stored, and quality and sound take effect at once. Tests therefore fill the store
 * before the panel opens and look at the services afterwards.
 */
#include "engine/core/settings_store.h"
#include "game/ironrunner/settings_script.h"
#include "vehicle_screen_fixture.h"

namespace ScreenTest {

class SettingsScriptTest : public ScreenFixture {
protected:
    // Settings are reached through the pause menu, as in the game. The frame afterwards lets the
    // newly shown panel run.
    void openSettings() {
        screen.gameCanvas->Click_Pause();
        screen.gameCanvas->Click_Settings();
        frame();
    }
    SettingsStore& store() { return world->settings(); }
};

TEST_F(SettingsScriptTest, FirstRunShowsWhatRunsAndStoresNothing) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    openSettings();
    EXPECT_EQ(s.qualityDropdown->options(), render->qualityNames());
    EXPECT_EQ(s.qualityDropdown->value(), render->qualityLevel());
    ASSERT_NE(s.qualityDropdown->captionText.get(), nullptr);
    EXPECT_EQ(s.qualityDropdown->captionText->text, render->qualityNames()[render->qualityLevel()]);
    EXPECT_TRUE(s.soundToggle->isOn());
    EXPECT_FLOAT_EQ(s.sensitivitySlider->value(), 1.0f);
    // Giving the widgets their first values must not count as a choice by the player, so none of
    // the three keys may appear.
    EXPECT_FALSE(store().hasKey("QualitySetting"));
    EXPECT_FALSE(store().hasKey("Music"));
    EXPECT_FALSE(store().hasKey("MouseSensivity"));

    // Closing and opening again adds no second set of options.
    screen.gameCanvas->Click_Close_Settings();
    screen.gameCanvas->Click_Settings();
    frame();
    EXPECT_EQ(s.qualityDropdown->options().size(), render->qualityNames().size());
}

TEST_F(SettingsScriptTest, StoredChoicesComeBackWhenThePanelFirstOpens) {
    struct Case {
        int stored;
        int applied;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {9, 2}, {-4, 0}};  // out of range: the nearest level
    for (const Case& c : cases) {
        SetUp();
        // Stored after SetUp, since the store is reached through the world and SetUp replaces
        // that.
        store().setInt("QualitySetting", c.stored);
        store().setInt("Music", 0);
        store().setFloat("MouseSensivity", 1.7f);
        // Starting from level 2 makes the stored 0 and 1 visible as real changes. The levels end
        // at 2, so 9 becomes 2 and -4 becomes 0.
        render->setQualityLevel(2);
        VehicleScreen& s = build(ControllerType::KeyboardMouse);
        EXPECT_EQ(render->qualityLevel(), 2) << "untouched until the panel opens";
        openSettings();
        EXPECT_EQ(render->qualityLevel(), c.applied) << c.stored;
        EXPECT_EQ(s.qualityDropdown->value(), c.applied) << c.stored;
        EXPECT_FALSE(s.soundToggle->isOn());
        EXPECT_FLOAT_EQ(s.sensitivitySlider->value(), 1.7f);
        // The clamped level is applied but not written back: a stored 9 stays 9.
        EXPECT_EQ(store().getInt("QualitySetting", -1), c.stored) << "reading changes nothing stored";
        TearDown();
    }
}

TEST_F(SettingsScriptTest, ChangesAreStoredAndApplied) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    openSettings();

    s.qualityDropdown->setValue(0);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store().getInt("QualitySetting", -1), 0);
    EXPECT_EQ(render->qualityLevel(), 0);

    s.soundToggle->setIsOn(false);
    EXPECT_EQ(store().getInt("Music", -1), 0);
    EXPECT_EQ(audio->masterVolume(), 0.0f);
    s.soundToggle->setIsOn(true);
    EXPECT_EQ(store().getInt("Music", -1), 1);
    EXPECT_EQ(audio->masterVolume(), 1.0f);

    s.sensitivitySlider->setValue(2.5f);
    EXPECT_FLOAT_EQ(store().getFloat("MouseSensivity", 0), 2.5f);

    // Through the panel's own widgets, pressed like a player would.
    tap(*s.soundToggle);
    // The toggle was left on above, so one tap turns it off and stores 0.
    EXPECT_EQ(store().getInt("Music", -1), 0);
}

TEST_F(SettingsScriptTest, MissingWidgetsAreReported) {
    SceneObject& o = world->createObject("Bare");
    SettingsScript& settings = o.addComponent<SettingsScript>();
    world->flushCreated();
    frame();
    // No widget is assigned on this bare object, and the slider is asked for explicitly as well;
    // together this must give exactly three warnings.
    settings.GetMouseSlider();
    int warnings = 0;
    // Each matching line adds 1. SetUp cleared the history, so earlier tests do not count.
    for (const auto& line : Log::history()) warnings += line.text.find("Vehicle settings") != std::string::npos;
    EXPECT_EQ(warnings, 3);
}

}  // namespace ScreenTest
