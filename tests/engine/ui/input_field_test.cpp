// The one-line text field: focus by a press, typed text up to the limit and through the
// character filter, Backspace over multi-byte characters, and the ways an edit ends.

#include "engine/ui/input_field.h"
#include "ui_fixture.h"

using namespace engine;
using kr_test::UiFixture;

class InputFieldTest : public UiFixture {
protected:
    // Makes a field in the middle of the screen, covering x 760 to 1160 and y 510 to 570, so that
    // a tap at (960, 540) focuses it. A limit of 0 means no limit.
    InputField& field(int limit = 0) {
        Canvas& c = canvas();
        InputField& f = ui::createInputField(c.object(), "Name", {400, 60}, "Your name");
        ui::place(*f.object().getComponent<UiElement>(), {0.5f, 0.5f}, {0, 0});
        f.characterLimit = limit;
        f.onEndEdit.addListener([this](const std::string& t) { ended.push_back(t); });
        world.flushCreated();
        frame();
        return f;
    }
    void type(const std::string& text) {
        input->injectText(text);
        frame();
    }
    // Press and release get a frame each, so the key is seen going down and is up again before the
    // next call.
    void key(KeyCode k) {
        input->injectKey(k, true);
        frame();
        input->injectKey(k, false);
        frame();
    }
    // The texts passed to onEndEdit, one entry for each edit that ended.
    std::vector<std::string> ended;
};

TEST_F(InputFieldTest, TypingNeedsTheFocusAndStopsAtTheLimit) {
    InputField& f = field(5);
    type("ignored");
    EXPECT_EQ(f.text(), "");
    tap({960, 540});
    EXPECT_TRUE(f.isFocused());
    EXPECT_TRUE(input->textInputActive()) << "asks for the keyboard";
    type("Ann");
    // Three characters are in already, so "a" and "é" fill the limit of five and the rest is
    // dropped.
    type("aé€x");  // two-, three-byte characters count as one each
    EXPECT_EQ(f.text(), "Annaé");
    EXPECT_EQ(InputField::length(f.text()), 5u);
    key(KeyCode::Backspace);
    EXPECT_EQ(f.text(), "Anna");
    key(KeyCode::Return);
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(input->textInputActive());
    EXPECT_EQ(ended, (std::vector<std::string>{"Anna"}));
}

TEST_F(InputFieldTest, TheFilterRefusesCharactersAndAPressElsewhereEndsTheEdit) {
    InputField& f = field();
    // A filter set here replaces the built-in one, which is why the tab gets through while both x
    // are refused.
    f.acceptsCharacter = [](char32_t c) { return c != U'x'; };
    tap({960, 540});
    type("axbx\tc");
    EXPECT_EQ(f.text(), "ab\tc") << "the field's own filter decides";
    // Null brings back the built-in filter, which drops the tab, 0x7f and the newline.
    f.acceptsCharacter = nullptr;
    f.setTextWithoutNotify("");
    type("a\tb\x7f\n");
    EXPECT_EQ(f.text(), "ab") << "control characters are not printable";
    tap({100, 100});
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(InputFieldTest, SetTextIsCutToTheLimitAndTellsOnlyOfChanges) {
    InputField& f = field(3);
    int changes = 0;
    f.onValueChanged.addListener([&](const std::string&) { ++changes; });
    f.setText("abcdef");
    EXPECT_EQ(f.text(), "abc");
    f.setText("abc");
    // Cutting "abcdef" to "abc" counts as one change; setting "abc" again changes nothing and
    // stays silent.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(f.placeholder->object().activeSelf());
    f.setText("");
    EXPECT_TRUE(f.placeholder->object().activeSelf());
}
