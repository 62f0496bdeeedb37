// The sound board's three kinds of operation, and the phone's stick, look pad and virtual
// buttons.

#include "engine/audio/audio.h"
#include "engine/audio/clip_library.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"
#include "game/common/game_assets.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "hero_fixture.h"

#include <set>

namespace HeroTest {

// Gives each test a hero rig built with sound, plus direct access to the board's single audio
// source.
class SoundBoardTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroSetup setup;
        // Sound has to be switched on before build(), which is what creates the board read on the
        // next lines.
        setup.sound = true;
        build(setup);
        board = rig.sounds;
        source = board->audioSource.get();
        ASSERT_NE(source, nullptr);
    }
    AudioManager* board = nullptr;
    engine::AudioSource* source = nullptr;
};

// Pairs each operation with the clip it should own and checks that no two operations share one.
TEST_F(SoundBoardTest, EveryOperationPlaysAClipOfItsOwn) {
    AudioManager& b = *board;
    struct Op {
        void (*play)(AudioManager&);
        const engine::AudioClip* clip;
    };
// The lambda captures nothing, which is what lets it become a plain function pointer. It therefore
// gets the manager as an argument, while the clip is read from b outside it.
#define KR_OP(method, field) Op{[](AudioManager& m) { m.method(); }, b.field.get()}
    const Op ops[] = {KR_OP(Play_audioClip_Coin, audioClip_Coin),
                      KR_OP(Play_audioClip_Mana, audioClip_Mana),
                      KR_OP(Play_audioClip_Eat, audioClip_Eat),
                      KR_OP(Play_audioClip_Drink, audioClip_Drink),
                      KR_OP(Play_Audio_Cleaning, audioClip_Cleaning),
                      KR_OP(Play_Audio_Reparing, audioClip_Reparing),
                      KR_OP(Play_Audio_Building, audioClip_Building),
                      KR_OP(Play_ObjectiveCompleted, audioClip_ObjectiveCompleted),
                      KR_OP(Play_ObjectiveAssigned, audioClip_ObjectiveAssigned),
                      KR_OP(Play_Audio_PressAndHoldMaintainDone, Audio_PressAndHoldMaintainDone),
                      KR_OP(Play_Jump, Audio_Jump),
                      KR_OP(Play_Audio_Cabinet_Open, Audio_Cabinet_Open),
                      KR_OP(Play_Audio_Drawer_Open, Audio_Drawer_Open),
                      KR_OP(Play_Door_Wooden_Open, Door_Wooden_Open),
                      KR_OP(Play_Door_Close, Door_Close),
                      KR_OP(Play_Door_UnLock, Door_UnLock),
                      KR_OP(Play_Door_TryOpen, Door_TryOpen),
                      KR_OP(Play_Audio_Breathing, Audio_Breathing),
                      KR_OP(Play_Note_Reading, Note_Reading),
                      KR_OP(Play_Item_Close, Item_Close),
                      KR_OP(Play_Item_Grab, Item_Grab),
                      KR_OP(Play_Warning, audioClip_Warning)};
#undef KR_OP
    std::set<const engine::AudioClip*> distinct;
    for (size_t i = 0; i < std::size(ops); ++i) {
        ASSERT_NE(ops[i].clip, nullptr) << i;
        distinct.insert(ops[i].clip);
        // Silence first, for two reasons: a work sound does not start while something else plays,
        // and a sound left over from the last round would make the check below pass by itself.
        source->stop();
        ops[i].play(b);
        EXPECT_TRUE(source->isPlaying()) << i;
    }
    // A clip used twice would go into the set once and leave it smaller than the table.
    EXPECT_EQ(distinct.size(), std::size(ops));
    // The paper creases are a list of clips rather than one field, so they are held against the
    // set separately.
    for (const auto& crease : board->audioClip_PaperCrease) EXPECT_FALSE(distinct.count(crease.get()));
    EXPECT_FALSE(source->loop()) << "each sound can be heard after the one before";
}

TEST_F(SoundBoardTest, AWorkSoundStartsOnceAndIsNotRestartedWhileItPlays) {
    source->stop();
    board->Play_Audio_Building();
    ASSERT_TRUE(source->isPlaying());
    // Playback has to move off zero first. Otherwise a restart, which sets the time back to 0,
    // could not be told from a sound left alone.
    frames(10);
    const float t = source->time();
    EXPECT_GT(t, 0);
    board->Play_Audio_Building();
    board->Play_Audio_Reparing();  // something plays: no change of clip either
    // Neither the same work sound nor a different one may take over. The clip and the unchanged
    // time together show that both calls did nothing.
    EXPECT_EQ(source->clip(), board->audioClip_Building);
    EXPECT_FLOAT_EQ(source->time(), t);
    board->Stop_Audio_Building();
    EXPECT_FALSE(source->isPlaying());
    // A one-shot playing keeps a work sound from starting.
    board->Play_Item_Grab();
    // The source counts as playing during the one-shot, so the cleaning clip must not even be
    // assigned.
    board->Play_Audio_Cleaning();
    EXPECT_NE(source->clip(), board->audioClip_Cleaning);
}

TEST_F(SoundBoardTest, TheJumpPlaysAtNormalPitchAndACreaseNeedsNoClips) {
    // Any pitch other than 1 will do here. The jump has to set it back itself rather than rely on
    // what the last sound left.
    source->setPitch(1.4f);
    board->Play_Jump();
    EXPECT_EQ(source->pitch(), 1.0f);
    // With an empty list there is nothing to pick from, so the call has to return quietly instead
    // of indexing into it.
    board->audioClip_PaperCrease.clear();
    source->stop();
    board->Play_audioClip_PaperCrease();
    EXPECT_FALSE(source->isPlaying());
}

// ---------------------------------------------------------------- touch

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services must be installed before the input service can be fetched from the world.
        game::installServices(world, {});
        input = world.service<engine::InputService>();
        canvas = &engine::ui::createCanvas(world, "Canvas");
        // One canvas unit is then one pixel, so pointer positions and anchored positions can be
        // compared directly in the tests.
        canvas->scaleMode = engine::CanvasScaleMode::ConstantPixelSize;
    }
    SimpleJoystick& stick(ControlMovementDirection axes) {
        engine::TouchCatcher& zone = engine::ui::createTouchCatcher(canvas->object(), "Zone", {100, 100});
        zone.object().getComponent<engine::UiElement>()->stretchToParent();
        base = &engine::ui::createImage(zone.object(), "Base", {200, 200});
        knob = &engine::ui::createImage(zone.object(), "Stick", {100, 100});
        for (engine::UiImage* img : {base, knob}) {
            // The images lie on top of the zone and would otherwise take the touches meant for it.
            img->raycastTarget = false;
            auto* r = img->object().getComponent<engine::UiElement>();
            // Anchored to the corner, their positions count from the same origin as the pointer's.
            r->setAnchors({0, 0}, {0, 0});
            r->setAnchoredPosition({300, 300});
        }
        auto& j = zone.object().addComponent<SimpleJoystick>();
        // The fields are filled in before flushCreated(), so the stick has its base, knob and axes
        // by the time it starts.
        j.JoystickBase = base;
        j.Stick = knob;
        j.JoystickMoveAxis = axes;
        world.flushCreated();
        world.step(1.0f / 60);
        return j;
    }
    Touchpad& pad() {
        engine::TouchCatcher& area = engine::ui::createTouchCatcher(canvas->object(), "Pad", {100, 100});
        area.object().getComponent<engine::UiElement>()->stretchToParent();
        auto& p = area.object().addComponent<Touchpad>();
        world.flushCreated();
        world.step(1.0f / 60);
        return p;
    }
    // The step is fixed at 1/60 second, and the friction figures in the look pad test depend on
    // it.
    void frame() { world.step(1.0f / 60); }
    engine::Vec2 baseAt() const { return base->object().getComponent<engine::UiElement>()->anchoredPosition(); }

    engine::World world;
    engine::InputService* input = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::UiImage* base = nullptr;
    engine::UiImage* knob = nullptr;
};

TEST_F(TouchTest, TheStickFollowsTheFingerAndDragsItsBaseBeyondItsRange) {
    SimpleJoystick& j = stick(ControlMovementDirection::Both);
    // The base jumps to where the finger lands, (400, 400), so a touch anywhere in the zone starts
    // from the centre.
    input->injectPointerDown(0, {400, 400});
    frame();
    input->injectPointerMove(0, {500, 400});
    frame();
    // The finger is 100 from the base and the range is 50. The value stops at 1 and the base is
    // pulled along to 500 - 50 = 450.
    EXPECT_FLOAT_EQ(j.HorizontalValue, 1);
    EXPECT_FLOAT_EQ(j.VerticalValue, 0);
    EXPECT_NEAR(baseAt().x, 450, 1e-3f) << "the base trails the finger by the range";
    input->injectPointerMove(0, {450, 400});
    frame();
    // The finger now rests on the dragged base, so it reads as centred although it is 50 to the
    // right of where it first touched.
    EXPECT_NEAR(j.HorizontalValue, 0, 1e-4f);
    input->injectPointerMove(0, {450, 425});
    frame();
    // 25 above the base out of a range of 50 gives 0.5.
    EXPECT_NEAR(j.VerticalValue, 0.5f, 1e-4f);
    input->injectPointerUp(0, {450, 425});
    frame();
    EXPECT_EQ(j.HorizontalValue, 0);
    EXPECT_EQ(j.VerticalValue, 0);
    // Letting go also returns the base to its resting place, not just the values to zero.
    EXPECT_EQ(baseAt(), (engine::Vec2{300, 300}));
}

TEST_F(TouchTest, ASidewaysStickIgnoresTheVerticalAndHidingItLetsGo) {
    SimpleJoystick& j = stick(ControlMovementDirection::Horizontal);
    input->injectPointerDown(0, {400, 400});
    frame();
    input->injectPointerMove(0, {430, 440});
    frame();
    // 30 out of 50 gives 0.6. The 40 upwards is dropped and does not scale the sideways value.
    EXPECT_NEAR(j.HorizontalValue, 0.6f, 1e-4f);
    EXPECT_EQ(j.VerticalValue, 0);
    // The finger is still down and no frame follows, so hiding the stick has to clear the value
    // itself. No release will do it.
    j.object().setActive(false);
    EXPECT_EQ(j.HorizontalValue, 0) << "a hidden stick walks no one";
}

TEST_F(TouchTest, TheLookPadStopsForARestingFingerAndCoastsAfterRelease) {
    Touchpad& p = pad();
    input->injectPointerDown(0, {400, 400});
    frame();
    input->injectPointerMove(0, {412, 395});
    frame();
    // The pad reports the distance moved since the last position: 412 - 400 = 12 and 395 - 400 =
    // -5.
    EXPECT_FLOAT_EQ(p.HorizontalValue, 12);
    EXPECT_FLOAT_EQ(p.VerticalValue, -5);
    frame();
    frame();
    EXPECT_FLOAT_EQ(p.HorizontalValue, 12) << "two frames without a drag still turn";
    frame();
    EXPECT_EQ(p.HorizontalValue, 0) << "the third rendered frame without one stops";
    input->injectPointerMove(0, {422, 395});
    frame();
    // Measured from the last position, 422 - 412 = 10, not from where the finger first landed.
    EXPECT_FLOAT_EQ(p.HorizontalValue, 10);
    input->injectPointerUp(0, {422, 395});
    frame();
    // 10 * (1 - 3 / 60) = 9.5.
    EXPECT_NEAR(p.HorizontalValue, 9.5f, 0.01f) << "one frame of friction 3 at 60 fps";
    // Four seconds of coasting multiply the speed by 0.95 some 240 times, which leaves far less
    // than 0.01.
    for (int i = 0; i < 240; ++i) frame();
    EXPECT_LT(std::fabs(p.HorizontalValue), 0.01f);
}

// Frame numbers are passed in by hand. A press in frame 10 reads as "down" in frame 11 alone,
// while GetButton() changes at once.
TEST(VirtualButton, DownAndUpReadInTheFrameAfter) {
    VirtualButton b("Jump");
    // A new button must not look as if it had been pressed just before the first frame.
    EXPECT_FALSE(b.GetButtonDown(0)) << "never pressed";
    b.Press(10);
    EXPECT_TRUE(b.GetButton());
    EXPECT_FALSE(b.GetButtonDown(10));
    EXPECT_TRUE(b.GetButtonDown(11));
    EXPECT_FALSE(b.GetButtonDown(12));
    b.Press(12);  // held: no new press
    // The second press leaves the recorded frame at 10. Had it moved to 12, this would be false.
    EXPECT_TRUE(b.GetButtonDown(11));
    b.Release(20);
    EXPECT_FALSE(b.GetButton());
    // The release follows the same rule: made in frame 20, it is read in 21.
    EXPECT_TRUE(b.GetButtonUp(21));
    EXPECT_FALSE(b.GetButtonUp(20));
    VirtualAxis axis("Horizontal");
    EXPECT_EQ(axis.Name, "Horizontal");
    EXPECT_EQ(axis.Value, 0);
}

}  // namespace HeroTest
