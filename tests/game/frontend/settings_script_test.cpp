// The settings panel: loads its widgets from the stored settings without writing anything,
// then stores every change the player makes.

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"
#include "game/frontend/button_click_sound.h"
#include "game/frontend/settings_script.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kestrelway::SettingsScript;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        world.addService<engine::UiService>();
        // With silent output the tests make no sound, yet the master volume and the playing time
        // of a source can still be read.
        engine::AudioSettings silent;
        silent.output = engine::AudioOutput::Silent;
        audio = &world.addService<engine::AudioService>(silent);
    }
    // Builds the panel in code and runs its first frame, in which it reads the store. Stored
    // values must therefore be set before this call; later ones would not be seen by that first
    // read.
    SettingsScript& panel() {
        engine::Canvas& canvas = engine::ui::createCanvas(world, "Settings");
        auto& s = canvas.object().addComponent<SettingsScript>();
        s.Difficulties = {"Easy", "Normal", "Hard"};
        s.Slider_Mouse = &engine::ui::createSlider(canvas.object(), "Slider_Mouse", {400, 40}, 0.1f, 5.0f, 0.1f);
        // The toggle starts off and the dropdown starts without options, so a toggle that is on
        // and a filled list can only come from the panel.
        s.Toggle_SoundFX = &engine::ui::createToggle(canvas.object(), "Toggle_SoundFX", "Sound", {300, 50}, false);
        s.DropDown_Difficulty = &engine::ui::createDropdown(canvas.object(), "DropDown_Difficulty", {});
        world.flushCreated();
        world.step(1.0f / 60.0f);  // its first frame
        return s;
    }
    engine::SettingsStore& store() { return world.settings(); }

    engine::World world;
    engine::AudioService* audio = nullptr;
};

// An empty optional means that the key is never written, so the panel has to use its default. The
// last four fields are what the widgets must show.
struct StoredCase {
    const char* name;
    std::optional<float> mouse;
    std::optional<int> music;
    std::optional<int> difficulty;
    float slider;
    bool toggle;
    int dropdown;
    const char* caption;
};
// GoogleTest finds this by argument type and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture to the parameter interface, so the cases can use panel() and store().
class SettingsLoad : public SettingsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SettingsLoad, TheWidgetsShowWhatIsStoredAndNothingIsWritten) {
    const StoredCase& c = GetParam();
    if (c.mouse) store().setFloat("MouseSensivity", *c.mouse);
    if (c.music) store().setInt("Music", *c.music);
    if (c.difficulty) store().setInt("Difficulty", *c.difficulty);
    // Flushing clears the test's own writes from the dirty count, so anything counted later was
    // written by the panel.
    store().flush();

    SettingsScript& s = panel();

    EXPECT_FLOAT_EQ(s.Slider_Mouse->value(), c.slider);
    EXPECT_EQ(s.Toggle_SoundFX->isOn(), c.toggle);
    EXPECT_EQ(s.DropDown_Difficulty->value(), c.dropdown);
    EXPECT_EQ(s.DropDown_Difficulty->options(), (std::vector<std::string>{"Easy", "Normal", "Hard"}));
    EXPECT_EQ(s.DropDown_Difficulty->captionText->text, c.caption);
    EXPECT_EQ(store().dirtyCount(), 0u) << "loading the panel stores nothing";
    EXPECT_FLOAT_EQ(audio->masterVolume(), 1.0f) << "loading does not apply the stored sound switch";
}

// With nothing stored the widgets show 1.0, on and "Normal". Only a stored 1 means sound on, so 5
// reads as off. A difficulty outside the list is clamped to its ends: -1 becomes 0, "Easy", and 9
// becomes 2, "Hard".
INSTANTIATE_TEST_SUITE_P(
    Kestrelway, SettingsLoad,
    ::testing::Values(StoredCase{"fresh_install", {}, {}, {}, 1.0f, true, 1, "Normal"},
                      StoredCase{"stored_values", 2.5f, 0, 2, 2.5f, false, 2, "Hard"},
                      StoredCase{"music_other_than_one_is_off", {}, 5, 0, 1.0f, false, 0, "Easy"},
                      StoredCase{"difficulty_minus_one", {}, 1, -1, 1.0f, true, 0, "Easy"},
                      StoredCase{"difficulty_past_the_list", {}, {}, 9, 1.0f, true, 2, "Hard"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsTest, TheSoundSwitchStoresItselfAndSilencesEverythingAtOnce) {
    SettingsScript& s = panel();
    struct Case {
        bool on;
        int stored;
        float volume;
    };
    // The panel opens with the toggle on, so starting with off makes each of the three settings a
    // real change.
    for (const Case& c : {Case{false, 0, 0.0f}, Case{true, 1, 1.0f}, Case{false, 0, 0.0f}}) {
        s.Toggle_SoundFX->setIsOn(c.on);
        // The fallback of -5 is a value the switch does not store, so a key that was never written
        // fails the comparison.
        EXPECT_EQ(store().getInt("Music", -5), c.stored);
        EXPECT_FLOAT_EQ(audio->masterVolume(), c.volume);
    }
}

TEST_F(SettingsTest, DifficultyAndSensitivityAreStoredAsTheyChange) {
    SettingsScript& s = panel();
    s.DropDown_Difficulty->setValue(2);
    EXPECT_EQ(store().getInt("Difficulty", -5), 2);
    // A change of difficulty also writes the new index to the log, once.
    EXPECT_EQ(engine::Log::count("2"), 1);

    for (float v : {0.5f, 3.25f, 4.0f}) {
        s.Slider_Mouse->setValue(v);
        EXPECT_FLOAT_EQ(store().getFloat("MouseSensivity", -1), v);
    }
    // Each widget stores only its own key: moving the other two must not create an entry for the
    // sound switch.
    EXPECT_FALSE(store().hasKey("Music"));
}

// All three warnings are expected from one frame, so the first missing widget must not end the
// panel's start before the others are looked at.
TEST_F(SettingsTest, APanelWithoutItsWidgetsWarnsAndStillRuns) {
    engine::SceneObject& o = world.createObject("Bare settings");
    o.addComponent<SettingsScript>();
    world.flushCreated();
    world.step(1.0f / 60.0f);
    EXPECT_TRUE(engine::Log::contains("no difficulty dropdown", engine::LogLevel::Warning));
    EXPECT_TRUE(engine::Log::contains("no look sensitivity slider", engine::LogLevel::Warning));
    EXPECT_TRUE(engine::Log::contains("no sound toggle", engine::LogLevel::Warning));
}

TEST_F(SettingsTest, AClickPlaysItsSoundFromTheStart) {
    engine::SceneObject& o = world.createObject("Button sounds");
    // 22050 samples at 22050 a second make one second of sound, so the clip is still playing when
    // the second click comes after half a second.
    auto clip = engine::AudioClip::fromFloat("click", 22050, std::vector<float>(22050, 0.1f));
    auto& source = o.addComponent<engine::AudioSource>(clip);
    auto& sound = o.addComponent<Campaign::ButtonClickSound>();
    sound.audio = &source;
    world.flushCreated();

    sound.Click();
    EXPECT_TRUE(source.isPlaying());
    world.run(30, 1.0f / 60.0f);
    EXPECT_GT(source.time(), 0.3f);
    // The second click is sent by name, and exactly one component must answer to it.
    EXPECT_TRUE(o.sendMessage("Click") == 1);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_LT(source.time(), 0.05f) << "a click cuts off the one before";

    // Without a source the click has nothing to play and must warn instead of using the null
    // pointer.
    sound.audio = nullptr;
    sound.Click();
    EXPECT_TRUE(engine::Log::contains("has no sound source", engine::LogLevel::Warning));
}

}  // namespace
