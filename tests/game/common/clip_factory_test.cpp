/*
 * Checks the factory's clips first as data (name, length, tracks, events) and then by playing them
 * on scene objects and reading back the alpha or yaw they leave. The playing tests share one
 * pattern: add a clip to an AnimationPlayer, start it, advance the world by a known time, then
 * compare. The overlay clips all run through one player and one fader, so the order of the cases
 * matters there.
 */
#include "game/common/clip_factory.h"

#include "../../engine/anim/anim_fixture.h"

using namespace animtest;
using namespace game;

namespace {

TEST(ClipFactory, ClipsCarryTheNamesTheGamePlays) {
    const std::pair<AnimationClipRef, const char*> named[] = {
        {ClipFactory::doorSwing(true), "Custom_Animation_DoorLeft_Open"},
        {ClipFactory::doorSwing(false), "Custom_Animation_DoorRight_Open"},
        {ClipFactory::drawerOpen(), "DrawerOpen"},
        {ClipFactory::drawerClose(), "DrawerClose"},
        {ClipFactory::cabinetOpen(), "Open"},
        {ClipFactory::gotoSleep(), "GotoSleep"},
        {ClipFactory::blink(), "Blink"},
        {ClipFactory::bloodEffect(), "BloodEffect"},
        {ClipFactory::talkGesture(0), "Talk0"},
        {ClipFactory::talkGesture(1), "Talk1"},
        {ClipFactory::batSwing(), "Attack"},
        {ClipFactory::eyeOpening(), "EyeOpening"},
        {ClipFactory::machineGunRecoil(), "MachineGunRecoil"},
        {ClipFactory::handBob(), "HandBob"},
        {ClipFactory::wrenchWork(), "WrenchWork"},
        {ClipFactory::hammerWork(), "HammerWork"},
        {ClipFactory::broomWork(), "BroomWork"},
        {ClipFactory::moneyPopupFade(), "SpendGetFade"},
        {ClipFactory::oldPaperCrumple(), "OldPaperCrumple"},
    };
    for (const auto& [clip, name] : named) {
        SCOPED_TRACE(name);
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->length(), 0.05f);
        EXPECT_FALSE(clip->tracks().empty());
    }
    EXPECT_EQ(ClipFactory::handBob()->wrapMode(), WrapMode::Loop);
    EXPECT_LT(ClipFactory::machineGunRecoil()->length(), 0.15f) << "recoil must settle between shots";
    EXPECT_LE(ClipFactory::bloodEffect()->length(), 1.0f) << "hidden 1 s after the flash";
    EXPECT_NEAR(ClipFactory::oldPaperCrumple()->length(), 1.1f, 1e-6f);
}

TEST(ClipFactory, BatSwingSwitchesTheBatOnThenOffDuringTheSwing) {
    auto swing = ClipFactory::batSwing();
    const auto& e = swing->events();
    // Stops the test here on a wrong count, because the lines below index both events.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].operation, "EnableBatCollider");
    EXPECT_EQ(e[0].argument, "on");
    EXPECT_EQ(e[1].argument, "off");
    EXPECT_LT(e[0].time, e[1].time);
    // Off must fire strictly inside the clip, so the swing never ends with the collider still on.
    EXPECT_LT(e[1].time, swing->length());
}

struct Overlay : AnimWorld {
    SceneObject& image = world.createObject("Blinking");
    Fader& fader = image.addComponent<Fader>();
    AnimationPlayer& player = image.addComponent<AnimationPlayer>();
};

// Alpha expected just after the clip starts and once it has run out.
struct FadeCase {
    AnimationClipRef clip;
    float startAlpha;
    float endAlpha;
};

TEST_F(Overlay, OverlayClipsStartAndEndWhereTheyShould) {
    const FadeCase cases[] = {{ClipFactory::eyeOpening(), 1, 0},
                              {ClipFactory::gotoSleep(), 0, 1},
                              {ClipFactory::blink(), 1, 0},
                              {ClipFactory::bloodEffect(), 0, 0},
                              {ClipFactory::moneyPopupFade(), 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip->name());
        player.addClip(c.clip);
        player.play(c.clip->name());
        // A tiny first step samples the clip practically at time 0; the 0.01 tolerance absorbs the
        // little it has moved by then.
        world.step(0.0001f);
        EXPECT_NEAR(fader.alpha, c.startAlpha, 0.01f);
        // Running 0.1 s past the end proves that the player stops by itself and that the last
        // alpha stays on the fader afterwards.
        run(c.clip->length() + 0.1f);
        EXPECT_FALSE(player.isPlaying());
        EXPECT_NEAR(fader.alpha, c.endAlpha, 1e-4f);
    }
    // This clip has alpha 0 at both ends, so the loop above would also pass for a flash that never
    // appears; a sample at 0.1 s settles it.
    player.play(ClipFactory::kBloodEffect);
    run(0.1f);
    EXPECT_GT(fader.alpha, 0.7f) << "the flash is seen";
    // The first clip added remains the default, although four more were added and played since.
    EXPECT_EQ(player.defaultClip(), ClipFactory::kEyeOpening);
}

TEST_F(AnimWorld, DoorsSwingOppositeWaysAndCabinetsSwingTheirDoorChild) {
    auto& left = world.createObject("left");
    auto& right = world.createObject("right");
    auto& cabinet = world.createObject("cabinet");
    auto& door = world.createObject("Door", &cabinet);
    left.addComponent<AnimationPlayer>().addClip(ClipFactory::doorSwing(true));
    right.addComponent<AnimationPlayer>().addClip(ClipFactory::doorSwing(false));
    cabinet.addComponent<AnimationPlayer>().addClip(ClipFactory::cabinetOpen());
    world.flushCreated();
    // play() without a name starts the default clip, here the only one each player holds.
    for (auto* o : {&left, &right, &cabinet}) o->getComponent<AnimationPlayer>()->play();
    run(1.1f);
    EXPECT_NEAR(yawOf(left), -90, 0.01f);
    EXPECT_NEAR(yawOf(right), 90, 0.01f);
    // The player sits on the cabinet, but its clip turns the child named "Door"; the cabinet
    // itself must not rotate.
    EXPECT_LT(yawOf(door), -90);
    EXPECT_NEAR(yawOf(cabinet), 0, 1e-4f);
}

}  // namespace
