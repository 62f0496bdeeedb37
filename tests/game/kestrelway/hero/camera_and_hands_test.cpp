// The look camera (limits, sensitivity, frame-rate behaviour, the first step, the shake), the
// wobble of shakable objects, and the hands with their tools and work sounds.

#include "engine/anim/animation_player.h"
#include "engine/audio/audio.h"
#include "engine/core/settings_store.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "hero_fixture.h"

namespace HeroTest {

// Wrapping comes first: at limits of 360 either way, 365 loses one turn and gives 5, and -370
// gains one and gives -10. Within limits of 60, an angle of 75 or -80 is less than a full turn, so
// it isn't wrapped and stops at the nearer bound.
TEST(ClampAngle, WrapsOnceThenLimits) {
    struct Case {
        float angle, min, max, expected;
    };
    for (const Case& c : {Case{365, -360, 360, 5}, Case{-370, -360, 360, -10}, Case{75, -60, 60, 60},
                          Case{-80, -60, 60, -60}, Case{30, -60, 60, 30}}) {
        EXPECT_FLOAT_EQ(CameraScript::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    }
    // The arguments come to about 133.3 and 200, and the result rises with them. The expected
    // values are rounded, hence the tolerance of 5e-4.
    EXPECT_NEAR(CameraScript::TimeSignature(100 / 0.75f), 0.1525f, 5e-4f);
    EXPECT_NEAR(CameraScript::TimeSignature(100 / 0.5f), 0.406f, 5e-4f);
}

class LookTest : public HeroFixture {
protected:
    // Spreads the pixels evenly over the steps, so 100 pixels in 10 steps are 10 a frame whatever
    // dt is. The delta has to be injected before the frame that reads it. The result is the
    // absolute heading, so callers subtract the heading they started from.
    float headingAfterMouse(float pixels, float dt, int steps) {
        for (int i = 0; i < steps; ++i) {
            input->injectMouseDelta({pixels / float(steps), 0});
            frame(dt);
        }
        return rig.camera->h;
    }
};

// Both mouse runs move 100 pixels in ten frames and differ only in frame length, so equal turns
// show that dt plays no part. A held pad value acts as a rate instead: ten frames of twice the
// length turn twice as far.
TEST_F(LookTest, TheMouseTurnsTheSameAtAnyFrameRateAndTheLookPadWithFrameTime) {
    build();
    const float h0 = rig.camera->h;
    const float at60 = headingAfterMouse(100, 1.0f / 60, 10) - h0;
    // The heading carries over from the first run, so the second needs its own starting value.
    const float h1 = rig.camera->h;
    const float at30 = headingAfterMouse(100, 1.0f / 30, 10) - h1;
    // Without this check, two runs that didn't turn at all would pass as equal.
    EXPECT_GT(at60, 1);
    EXPECT_NEAR(at60, at30, 1e-3f);

    manager->controllerType = ControllerType::Mobile;
    engine::SceneObject& o = world.createObject("Pad");
    auto& pad = o.addComponent<Touchpad>();
    pad.PreserveInertia = false;
    world.flushCreated();
    pad.HorizontalValue = 10;  // held still at one drag's movement
    const auto turn = [&](float dt) {
        const float before = rig.camera->h;
        frames(10, dt);
        return rig.camera->h - before;
    };
    const float slow = turn(1.0f / 60);
    const float fast = turn(1.0f / 30);
    // Guards the doubling below, since twice zero is still zero.
    EXPECT_GT(slow, 1);
    EXPECT_NEAR(fast, slow * 2, 1e-3f);
}

TEST_F(LookTest, TheRightStickTurnsAtOneSpeedAtAnyFrameRate) {
    build();
    input->injectGamepadAxis(engine::GamepadAxis::RightX, 1);
    frame();
    const auto turnFor = [&](float seconds, float dt) {
        const float before = rig.camera->h;
        // Rounded rather than truncated: 0.5 divided by the float 1/60 can land just under 30, and
        // a plain cast would then drop a frame.
        frames(int(std::lround(seconds / dt)), dt);
        return rig.camera->h - before;
    };
    const float at60 = turnFor(0.5f, 1.0f / 60);
    const float at30 = turnFor(0.5f, 1.0f / 30);
    EXPECT_NEAR(at60, 72, 1) << "about 145 degrees a second";
    EXPECT_NEAR(at30, at60, 0.5f);
}

TEST_F(LookTest, PitchStopsAtTheLimitAndZeroSensitivityHoldsTheView) {
    build();
    // Looking down is the positive direction of v, so a huge negative mouse delta has to end at
    // +60.
    input->injectMouseDelta({0, -100000});  // far down
    frame();
    EXPECT_FLOAT_EQ(rig.camera->v, 60);
    // Changed while the camera is already running, so the new sensitivity has to reach it without
    // a restart.
    world.settings().setFloat("MouseSensivity", 0);
    const float h = rig.camera->h, v = rig.camera->v;
    for (int i = 0; i < 10; ++i) {
        input->injectMouseDelta({300, 300});
        frame();
    }
    // Compared exactly, because at zero sensitivity ten frames of 300 pixels must add nothing at
    // all.
    EXPECT_EQ(rig.camera->h, h);
    EXPECT_EQ(rig.camera->v, v);
}

TEST_F(LookTest, TheFirstLookStepStartsFromTheCamerasOwnRotation) {
    // Set up by hand because build starts the components and runs a frame, which would leave no
    // chance to pitch the look object before its first step.
    game::installServices(world, {});
    HeroOptions options;
    options.withSound = false;
    options.headingDegrees = 120;
    rig = BuildHero(world, options);
    rig.look->setLocalEulerAngles({-10, 0, 0});  // pitched ten degrees up
    const engine::Quat start = rig.look->rotation();
    world.flushCreated();
    frame();
    // Read as 350, the pitch would lie above the limit of 60 and be clamped there, throwing the
    // view down.
    EXPECT_NEAR(rig.camera->v, -10, 1e-3f) << "ten degrees up is -10, not 350";
    EXPECT_NEAR(rig.camera->h, 120, 1e-3f);
    EXPECT_LT(engine::Quat::angle(rig.look->rotation(), start), 0.5f) << "no swing from an empty rotation";
}

TEST_F(LookTest, RepeatedShakesNeverDriftTheView) {
    build();
    const Vec3 rest = rig.mainCamera->localPosition();
    for (int i = 0; i < 5; ++i) {
        // A new impulse arrives after only ten frames, so a shake that took the displaced camera
        // as its rest position would wander further each time.
        rig.camera->fCamShakeImpulse = 0.2f;
        frames(10);
        // 0.2 * 0.25 is 0.05. An offset of that size on all three axes is about 0.087 long, just
        // inside the bound of 0.09.
        EXPECT_LT((rig.mainCamera->localPosition() - rest).length(), 0.2f * 0.25f * 1.8f);
    }
    runner.advance(1.5f);
    EXPECT_EQ(rig.camera->fCamShakeImpulse, 0);
    // An exact match needs the camera put back at its rest position; adding and removing offsets
    // could leave a rounding error.
    EXPECT_EQ(rig.mainCamera->localPosition(), rest);
}

TEST_F(HeroFixture, AShakableObjectWobblesAroundWhereItWasAndSettles) {
    build();
    engine::SceneObject& o = world.createObject("Sign");
    o.setPosition({1, 2, 3});
    auto& shake = o.addComponent<ShakableObject>();
    world.flushCreated();
    shake.Shake();
    // The wobble may start to either side, so only its size is compared.
    EXPECT_EQ(std::fabs(shake.currentAmount()), 0.1f);
    frame();
    frames(27);
    // Halving in 27 frames is a factor of about 0.975 a frame, as 0.975 to the power 27 is about
    // 0.505.
    EXPECT_NEAR(std::fabs(shake.currentAmount()), 0.05f, 0.005f) << "halves in about 27 frames";
    frames(600);
    // Halving alone would still leave about 1e-8 after these frames, so exact zero means that the
    // wobble is cut off at some small size.
    EXPECT_EQ(shake.currentAmount(), 0) << "ends exactly";
    EXPECT_EQ(o.position(), (Vec3{1, 2, 3}));
}

// Counts how often its object is switched on.
class EnableCounter : public engine::Component {
public:
    int enables = 0;
    void onEnable() override { ++enables; }
};

TEST_F(HeroFixture, SwitchingToTheToolInHandChangesNothingAndEachToolShowsAlone) {
    build();
    FPSHandRotator& hands = *rig.handRotator;
    auto& counter = hands.Wrench->addComponent<EnableCounter>();
    world.flushCreated();
    hands.Switch_Hand(Hand_Type::Repair);
    ASSERT_TRUE(hands.Wrench->activeSelf());
    // Read after the first switch, so it already includes that one and only a second showing of
    // the wrench can raise it.
    const int enables = counter.enables;
    hands.Switch_Hand(Hand_Type::Repair);
    EXPECT_EQ(counter.enables, enables) << "not hidden and shown again";
    struct Case {
        Hand_Type type;
        bool wrench, hammer, broom;
    };
    // Free and Any both leave the hands empty.
    for (const Case& c : {Case{Hand_Type::Build, false, true, false}, Case{Hand_Type::Clean, false, false, true},
                          Case{Hand_Type::Free, false, false, false}, Case{Hand_Type::Any, false, false, false}}) {
        hands.Switch_Hand(c.type);
        EXPECT_EQ(hands.Wrench->activeSelf(), c.wrench);
        EXPECT_EQ(hands.Hammer->activeSelf(), c.hammer);
        EXPECT_EQ(hands.Broom->activeSelf(), c.broom);
        EXPECT_EQ(hands.Current_HandType, c.type);
    }
}

TEST_F(HeroFixture, ADelayedToolSwitchWaitsOnGameTime) {
    build();
    FPSHandRotator& hands = *rig.handRotator;
    hands.Switch_Hand(Hand_Type::Build);
    hands.startRoutine(hands.Switch_Hand_InTime(Hand_Type::Free, 1.5f));
    runner.advance(1.4f);
    EXPECT_EQ(hands.Current_HandType, Hand_Type::Build);
    // The 120 paused frames would add two seconds if they counted, far past the 1.5 the routine
    // waits. Since they don't, the last 0.2 s takes the wait from 1.4 to 1.6.
    world.time().timeScale = 0;
    frames(120);
    EXPECT_EQ(hands.Current_HandType, Hand_Type::Build);
    world.time().timeScale = 1;
    runner.advance(0.2f);
    EXPECT_EQ(hands.Current_HandType, Hand_Type::Free);
    EXPECT_FALSE(hands.Hammer->activeSelf());
}

TEST_F(HeroFixture, ToolsWorkOnlyAtTheirOwnJobs) {
    HeroSetup setup;
    // The default setup builds the hero without sound, and this test needs rig.sounds.
    setup.sound = true;
    build(setup);
    FPSHandRotator& hands = *rig.handRotator;
    AudioManager& sounds = *rig.sounds;
    struct Case {
        Hand_Type hand;
        InteractionType job;
        bool works;
    };
    // The job None sets the hammer and the wrench going but not the broom, and a job of another
    // kind moves nothing.
    const Case cases[] = {{Hand_Type::Build, InteractionType::Build, true}, {Hand_Type::Build, InteractionType::None, true},
                          {Hand_Type::Repair, InteractionType::Build, false}, {Hand_Type::Repair, InteractionType::Repair, true},
                          {Hand_Type::Repair, InteractionType::None, true},  {Hand_Type::Clean, InteractionType::None, false},
                          {Hand_Type::Clean, InteractionType::Clean, true},  {Hand_Type::Free, InteractionType::Repair, false}};
    for (const Case& c : cases) {
        hands.Switch_Hand(c.hand);
        // Silenced first, or the sound from the wrench's None case would still be playing when the
        // broom's None case expects silence.
        sounds.audioSource->stop();
        hands.AnimateHand(c.job);
        engine::SceneObject* tool = c.hand == Hand_Type::Build    ? hands.Hammer.get()
                                    : c.hand == Hand_Type::Repair ? hands.Wrench.get()
                                    : c.hand == Hand_Type::Clean  ? hands.Broom.get()
                                                                  : nullptr;
        // Free hands have no tool, so the null check settles it before any component is looked up.
        const bool moving = tool && tool->getComponent<engine::AnimationPlayer>()->isPlaying();
        EXPECT_EQ(moving, c.works) << int(c.hand) << " " << int(c.job);
        EXPECT_EQ(sounds.IsPlaying(), c.works) << int(c.hand) << " " << int(c.job);
        if (tool) tool->getComponent<engine::AnimationPlayer>()->stop();
    }
    hands.Switch_Hand(Hand_Type::Build);
    hands.AnimateHand(InteractionType::Build);
    EXPECT_EQ(sounds.audioSource->clip(), sounds.audioClip_Building);
}

TEST_F(HeroFixture, DeathHidesTheHands) {
    build();
    rig.handRotator->Switch_Hand(Hand_Type::Clean);
    // Far more than the full health of 100, so this single hit kills.
    hero().GetDamage(1000);
    EXPECT_FALSE(rig.hands->activeSelf());
    EXPECT_FALSE(rig.hands->activeInHierarchy());
}

}  // namespace HeroTest
