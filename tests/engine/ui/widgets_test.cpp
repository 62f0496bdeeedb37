/*
 * Checks buttons, toggles, sliders, dropdowns and images both through their setters and through
 * injected pointer input. Most tests build widgets on a fresh canvas, step a frame, act, and then
 * compare what the listeners heard or what the widget now shows. Unless placed elsewhere, a widget
 * sits at the middle of the 1920 by 1080 screen, which is why so many taps go to {960, 540}.
 * Expected pointer positions are worked out from widget sizes, so changing a size here means
 * redoing the numbers below it.
 */
#include "ui_fixture.h"

#include "engine/core/log.h"

#include <cmath>
#include <functional>

using namespace engine;
using kr_test::UiFixture;

class WidgetsTest : public UiFixture {};

// Each widget, set through its setter: a change fires the listener once with the new value, the
// same value fires nothing, "without notify" changes silently, and values out of range clamp.
TEST_F(WidgetsTest, ListenersFireOnlyOnChange) {
    Canvas& c = canvas();
    Slider& slider = ui::createSlider(c.object(), "Slider", {400, 40}, 0, 10, 2);
    Toggle& toggle = ui::createToggle(c.object(), "Toggle", "Sound", {300, 50}, true);
    Dropdown& dropdown = ui::createDropdown(c.object(), "Dropdown", {"Easy", "Normal", "Hard"});
    std::vector<std::string> heard;
    // The cast to int keeps the text short: "slider 7" rather than "slider 7.000000".
    slider.onValueChanged.addListener([&](float v) { heard.push_back("slider " + std::to_string(int(v))); });
    toggle.onValueChanged.addListener([&](bool v) { heard.push_back(v ? "toggle on" : "toggle off"); });
    dropdown.onValueChanged.addListener([&](int v) { heard.push_back("dropdown " + std::to_string(v)); });

    struct Case {
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The cases share the three widgets and run in order, so each starts from the value the one
    // before it left. The slider goes 2, 7, 10, stays at 10, then 3 in silence, and NaN leaves it
    // at 3. Moving or inserting a case changes what the later ones should hear.
    Case cases[] = {
        {[&] { slider.setValue(2); }, {}},
        {[&] { slider.setValue(7); }, {"slider 7"}},
        {[&] { slider.setValue(25); }, {"slider 10"}},
        {[&] { slider.setValue(12); }, {}},  // clamps to the 10 it already has
        {[&] { slider.setValueWithoutNotify(3); }, {}},
        {[&] { slider.setValue(std::nanf("")); }, {}},
        {[&] { toggle.setIsOn(true); }, {}},
        {[&] { toggle.setIsOn(false); }, {"toggle off"}},
        {[&] { toggle.setIsOnWithoutNotify(true); }, {}},
        {[&] { toggle.setIsOn(true); }, {}},
        {[&] { dropdown.setValue(0); }, {}},
        {[&] { dropdown.setValue(2); }, {"dropdown 2"}},
        {[&] { dropdown.setValue(9); }, {}},  // clamps to the last option, already chosen
        {[&] { dropdown.setValue(-4); }, {"dropdown 0"}},
        {[&] { dropdown.setValueWithoutNotify(1); }, {}},
    };
    int i = 0;
    for (const Case& k : cases) {
        heard.clear();
        k.act();
        EXPECT_EQ(heard, k.expected) << "case " << i;
        ++i;
    }
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(dropdown.value(), 1);
    // The last dropdown case was silent for listeners, yet the caption has followed it to option
    // 1.
    EXPECT_EQ(dropdown.captionText->text, "Normal");
}

TEST_F(WidgetsTest, ButtonListenersAreAddedRemovedAndRespectInteractable) {
    Canvas& c = canvas();
    Button& b = ui::createButton(c.object(), "B", "Start", {300, 100});
    std::string log;
    ListenerId a = b.onClick.addListener([&] { log += "a"; });
    // Removes every listener, itself included, from inside the click. The event has to survive its
    // list changing while it is being walked.
    b.onClick.addListener([&] {
        log += "b";
        b.onClick.removeAllListeners();  // as a popup that closes itself
    });
    b.onClick.addListener([&] { log += "c"; });
    frame();
    tap({960, 540});
    EXPECT_EQ(log, "ab");  // "c" was removed while the click was running
    EXPECT_EQ(b.onClick.listenerCount(), 0u);

    log.clear();
    // The old id went with the cleared list, so the variable now takes the id of the new listener.
    a = b.onClick.addListener([&] { log += "a"; });
    b.onClick.addListener([&] { log += "d"; });
    EXPECT_TRUE(b.onClick.removeListener(a));
    // The id is already gone, so a second removal reports false and leaves "d" in place.
    EXPECT_FALSE(b.onClick.removeListener(a));
    b.setInteractable(false);
    tap({960, 540});
    EXPECT_EQ(log, "");
    // Switching the button off only blocked the click; the listener stayed and hears the next tap.
    b.setInteractable(true);
    tap({960, 540});
    EXPECT_EQ(log, "d");
}

TEST_F(WidgetsTest, ListenerOfADestroyedComponentIsDropped) {
    Canvas& c = canvas();
    Button& b = ui::createButton(c.object(), "B", "B", {300, 100});
    SceneObject& owner = world.createObject("Owner");
    auto& ownerComponent = owner.addComponent<kr_test::PointerLog>();
    int calls = 0;
    // Passing a component ties the listener's life to it. The log component serves only as an
    // owner here; its entries are not read.
    b.onClick.addListener(ownerComponent, [&] { ++calls; });
    frame();
    world.destroy(owner);
    // Gives the destruction a frame to take effect before the button is pressed.
    frame();
    b.press();
    EXPECT_EQ(calls, 0);
    // The entry itself has left the list, not merely been skipped during the call.
    EXPECT_EQ(b.onClick.listenerCount(), 0u);
}

TEST_F(WidgetsTest, PressedButtonIsTintedWhileHeld) {
    Canvas& c = canvas();
    Button& b = ui::createButton(c.object(), "B", "B", {300, 100});
    // Without a fade the tint reaches its colour within one frame, so the exact comparisons below
    // hold.
    b.colors.fadeDuration = 0;
    frame();
    Graphic* g = b.targetGraphic.get();
    EXPECT_EQ(g->tint(), b.colors.normal);
    input->injectPointerDown(0, {960, 540});
    frame();
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(g->tint(), b.colors.pressed);
    input->injectPointerUp(0, {960, 540});
    frame();
    EXPECT_FALSE(b.isPressed());
    b.setInteractable(false);
    frame();
    EXPECT_EQ(g->tint(), b.colors.disabled);
}

TEST_F(WidgetsTest, ToggleAndSliderFollowThePointer) {
    Canvas& c = canvas();
    Toggle& toggle = ui::createToggle(c.object(), "T", "Music", {300, 50}, true);
    // Pinned to the top left corner, the toggle covers x 0 to 300 and y 1030 to 1080, clear of the
    // slider in the middle of the screen.
    ui::place(*toggle.object().getComponent<UiElement>(), {0, 1}, {0, 0});
    Slider& slider = ui::createSlider(c.object(), "S", {440, 40}, 0, 100, 0);
    slider.setWholeNumbers(true);
    std::vector<float> values;
    slider.onValueChanged.addListener([&](float v) { values.push_back(v); });
    frame();
    tap({150, 1055});  // on the toggle's label
    EXPECT_FALSE(toggle.isOn());

    // The handle travels over the width less one handle: 400 units centred on the screen.
    input->injectPointerDown(0, {760, 540});
    frame();
    input->injectPointerMove(0, {960, 540});
    frame();
    input->injectPointerMove(0, {1500, 540});
    frame();
    input->injectPointerUp(0, {1500, 540});
    frame();
    // The travel runs from x 760 to 1160. Pressing at 760 gives 0, which the slider already has,
    // so nothing is heard; 960 gives (960 - 760) / 400 = 0.5, so 50; 1500 is past the end and
    // clamps to 100.
    EXPECT_EQ(values, (std::vector<float>{50, 100}));
    Vec2 corners[4];
    slider.handleRect->worldCorners(corners);
    // Corners 0 and 2 lie opposite each other, so their average is the handle's centre. It stops
    // at 1160, the end of the travel, though the pointer went on to 1500.
    EXPECT_NEAR((corners[0].x + corners[2].x) * 0.5f, 1160, 0.05f);
}

TEST_F(WidgetsTest, DropdownOpensChoosesAndCloses) {
    Canvas& c = canvas();
    Dropdown& d = ui::createDropdown(c.object(), "Quality", {"Low", "Medium", "High"}, {360, 64});
    std::vector<int> chosen;
    d.onValueChanged.addListener([&](int v) { chosen.push_back(v); });
    // Something under the list must not see the press that picks an option.
    auto& under = kr_test::target(c.object(), "Under", {960, 400}, {600, 200});
    frame();
    EXPECT_EQ(d.captionText->text, "Low");

    tap({960, 540});
    ASSERT_TRUE(d.isExpanded());
    frame();
    // Rows hang below the field: 8 units of padding, then one row per option.
    float rowHeight = d.itemHeight;
    // 540 - 32 is the lower edge of the 64 high field, and two and a half rows below the first
    // row's top is the middle of the third row, option index 2.
    float thirdRow = 540 - 32 - 4 - 8 - rowHeight * 2.5f;
    tap({960, thirdRow});
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(d.captionText->text, "High");
    EXPECT_EQ(under.entries.size(), 0u);

    // A press elsewhere closes the list without choosing.
    tap({960, 540});
    ASSERT_TRUE(d.isExpanded());
    frame();
    tap({100, 1000});
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(under.entries.size(), 0u);
    frame();
    tap({960, 400});
    // With the list closed the target does receive a click, so its empty log until now was the
    // open list's doing.
    EXPECT_EQ(under.count("click"), 1);
}

TEST_F(WidgetsTest, FillAmountClamps) {
    Canvas& c = canvas();
    UiImage& img = ui::createBar(c.object(), "Bar", {400, 40}, Color::green());
    struct Case {
        float in, expected;
    };
    // One image takes all the cases in turn, so each finds the value left by the last; NaN comes
    // after 1.5 and finds the bar already full. Infinity clamps like any other value below zero.
    for (Case k : {Case{0.25f, 0.25f}, Case{-1, 0}, Case{1.5f, 1}, Case{std::nanf(""), 1},
                   Case{-std::numeric_limits<float>::infinity(), 0}}) {
        img.setFillAmount(k.in);
        EXPECT_EQ(img.fillAmount(), k.expected) << k.in;
    }
}

TEST_F(WidgetsTest, ClipsDriveColourAlphaAndFill) {
    Canvas& c = canvas();
    UiImage& img = ui::createImage(c.object(), "I", {10, 10}, {}, Color::white());
    Animatable& a = img;
    EXPECT_TRUE(a.setAnimatedFloat("alpha", 0.25f));
    EXPECT_TRUE(a.setAnimatedColor("color", Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(a.setAnimatedFloat("color.g", 0.75f));
    EXPECT_TRUE(a.setAnimatedFloat("fillAmount", 3));
    EXPECT_FALSE(a.setAnimatedFloat("intensity", 1));
    // Order matters: the whole colour replaces the alpha of 0.25 set first, then "color.g" changes
    // green alone and keeps the rest. An unknown property such as "intensity" is refused by
    // returning false.
    EXPECT_EQ(img.color, (Color{1, 0.75f, 0, 0.5f}));
    EXPECT_EQ(img.fillAmount(), 1);
}
