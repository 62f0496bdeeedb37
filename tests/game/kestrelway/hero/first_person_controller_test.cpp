// Walking on real physics: the speed easing, stick deflection, sprinting and its stamina, jumps
// on their cooldown, gravity, footsteps and pushing loose bodies.

#include "engine/anim/animation_player.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "hero_fixture.h"

namespace HeroTest {

namespace {

// A stick that only has values: enough for the movement to read (it logs that it has no images).
SimpleJoystick& bareStick(engine::World& world) {
    engine::SceneObject& o = world.createObject("Values Only Stick");
    auto& stick = o.addComponent<SimpleJoystick>();
    // Flushed here so that the stick has started before a test writes its values.
    world.flushCreated();
    return stick;
}

}  // namespace

TEST_F(HeroFixture, SpeedEasesFromRestAtSixtyFramesASecond) {
    build();
    frames(30);  // settle on the floor
    input->setAxisOverride("Vertical", 1);
    frame();
    // From rest, the first frame covers a sixth of the way to 4, which is 0.6667. Only the
    // rounding to three decimals makes it 0.667, and this comparison is tight enough to notice.
    EXPECT_FLOAT_EQ(walk().speed(), 0.667f);
    frames(120);
    EXPECT_NEAR(walk().speed(), 4.0f, 0.01f);
    const Vec3 from = rig.root->position();
    runner.advance(1.0f);
    EXPECT_NEAR((flat(rig.root->position()) - flat(from)).length(), 4.0f, 0.1f);
    // Letting go: the speed eases back down (the three-decimal rounding holds it at 0.002) and the
    // hero stops at once, having no direction.
    input->clearAxisOverride("Vertical");
    frames(120);
    // Zero is never reached: 0.002 less a sixth is 0.00167, which rounds back to 0.002.
    EXPECT_LT(walk().speed(), 0.003f);
    const Vec3 stopped = rig.root->position();
    frames(30);
    EXPECT_LT((flat(rig.root->position()) - flat(stopped)).length(), 1e-4f);
}

// Speed and stamina are separate expectations because a full stick with a tool or a box still
// costs stamina although the hero stays at walking speed.
struct StickCase {
    const char* name;
    Vec2 stick;
    Hand_Type hand;
    bool box;
    float speed;
    bool spendsStamina;
};

class StickTest : public HeroFixture, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTest, TheStickWalksOrSprints) {
    const StickCase& c = GetParam();
    HeroSetup setup;
    setup.controls = ControllerType::Mobile;
    build(setup);
    SimpleJoystick& stick = bareStick(world);
    rig.handRotator->Switch_Hand(c.hand);
    hero().isHoldingBox = c.box;
    frames(30);
    stick.HorizontalValue = c.stick.x;
    stick.VerticalValue = c.stick.y;
    // Lets the speed finish easing first, so that the distance covered in the next second equals
    // the speed.
    runner.advance(1.5f);
    const float stamina = hero().Stamina;
    const Vec3 from = rig.root->position();
    runner.advance(1.0f);
    EXPECT_NEAR((flat(rig.root->position()) - flat(from)).length(), c.speed, 0.15f);
    if (c.spendsStamina) {
        // At most 20 a second spent, 4 a second back.
        EXPECT_LT(hero().Stamina, stamina - 10);
        // One point of slack beyond the 20 a second, for a tick that falls on the edge of the
        // measured second.
        EXPECT_GE(hero().Stamina, stamina - 21);
        EXPECT_TRUE(walk().running());
    } else {
        // Not an equality, since stamina may regenerate while the hero walks.
        EXPECT_GE(hero().Stamina, stamina);
    }
}

// Half deflection gives the full 4, not 2, so the stick selects a speed rather than scaling it.
// The -0.9 case shows that the sideways axis counts too, and by its size rather than its sign.
INSTANTIATE_TEST_SUITE_P(
    Deflection, StickTest,
    ::testing::Values(StickCase{"HalfWalksAtFullWalkingSpeed", {0, 0.5f}, Hand_Type::Free, false, 4, false},
                      StickCase{"PastThreeQuartersSprints", {0, 0.8f}, Hand_Type::Free, false, 6, true},
                      StickCase{"SidewaysPastThreeQuartersSprints", {-0.9f, 0}, Hand_Type::Free, false, 6, true},
                      StickCase{"AToolKeepsWalkingSpeed", {0, 1}, Hand_Type::Repair, false, 4, true},
                      StickCase{"ABoxKeepsWalkingSpeed", {0, 1}, Hand_Type::Free, true, 4, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HeroFixture, ShiftSprintsAndSpendsAtMostTenStaminaASecond) {
    build();
    frames(30);
    input->injectKey(engine::KeyCode::LeftShift, true);
    input->setAxisOverride("Vertical", 1);
    runner.advance(1.5f);
    const float stamina = hero().Stamina;
    const Vec3 from = rig.root->position();
    runner.advance(2.0f);
    // Two seconds at the sprinting speed of 6.
    EXPECT_NEAR((flat(rig.root->position()) - flat(from)).length(), 12.0f, 0.3f);
    EXPECT_LE(stamina - hero().Stamina, 20);
    EXPECT_GE(stamina - hero().Stamina, 16);
    EXPECT_TRUE(walk().running());
    input->injectKey(engine::KeyCode::LeftShift, false);
    // Forward is still held here, so it is the released Shift alone that ends the sprint, within
    // one frame.
    frame();
    EXPECT_FALSE(walk().running());
}

TEST_F(HeroFixture, SprintingStopsAtFourStamina) {
    build();
    frames(30);
    hero().Stamina = 4;
    input->injectKey(engine::KeyCode::LeftShift, true);
    input->setAxisOverride("Vertical", 1);
    runner.advance(1.0f);
    // Four points are too few to sprint on, so none are spent, and the held Shift also keeps them
    // from growing. The value therefore stays exactly where it was set.
    EXPECT_EQ(hero().Stamina, 4);
    EXPECT_NEAR(walk().speed(), 4.0f, 0.01f);
    EXPECT_FALSE(walk().running());
}

struct JumpCase {
    const char* name;
    // Seconds from the first jump to the second attempt, measured from release to release.
    float gap;
    int jumps;
};

class JumpTest : public HeroFixture, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, JumpsWaitOutTheirCooldown) {
    build();
    frames(30);
    int jumps = 0;
    const auto pressAndCount = [&] {
        tap(engine::KeyCode::Space);  // the jump comes on the release
        // Rising 1.2 under a gravity of 15 takes a take-off speed of about 6, the root of 2 * 15 *
        // 1.2. More than 5 straight after the release therefore means a fresh jump, not the rest
        // of an earlier one.
        if (walk().verticalVelocity() > 5) ++jumps;
    };
    pressAndCount();
    // The second tap takes two frames and jumps in the latter, so those two frames come off the
    // wait to make the gap exact.
    runner.advance(GetParam().gap - 2.0f / 60.0f);
    pressAndCount();
    EXPECT_EQ(jumps, GetParam().jumps);
}

// A jump lasts about 2 * 6 / 15 = 0.8 s, so after 1.2 s the hero is back on the ground and the
// cooldown has run out. After 0.5 s the second press must be refused.
INSTANTIATE_TEST_SUITE_P(Gaps, JumpTest,
                         ::testing::Values(JumpCase{"OneAndAFifthSecondsApart", 1.2f, 2},
                                           JumpCase{"HalfASecondApart", 0.5f, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HeroFixture, AJumpRisesAboutItsHeightAndLandsHeldDown) {
    build();
    frames(30);
    const float ground = rig.root->position().y;
    tap(engine::KeyCode::Space);
    float top = ground;
    // 90 frames are 1.5 s, enough for the whole flight of about 0.8 s and the landing. The height
    // is sampled every frame because the peak falls somewhere in between.
    for (int i = 0; i < 90; ++i) {
        frame();
        top = std::max(top, rig.root->position().y);
    }
    EXPECT_NEAR(top - ground, 1.2f, 0.15f);
    EXPECT_TRUE(walk().Grounded);
    EXPECT_NEAR(rig.root->position().y, ground, 0.05f);
    // Held at -2 on the ground, then this frame's gravity.
    EXPECT_NEAR(walk().verticalVelocity(), -2.0f - 15.0f / 60.0f, 1e-4f);
}

TEST_F(HeroFixture, StandingStillNeitherMovesNorStepsAndTheHandsRest) {
    HeroSetup setup;
    setup.sound = true;
    build(setup);
    frames(30);
    auto* bob = rig.root->findChild("Look/Main Camera/FPSHands/Hands")->getComponent<engine::AnimationPlayer>();
    auto* steps = walk().audioSourceWalk.get();
    ASSERT_TRUE(bob && steps);
    input->setAxisOverride("Vertical", 1);
    int stepFrames = 0;
    for (int i = 0; i < 120; ++i) {
        frame();
        // 1/59 s is slightly more than one frame, so a clip that has played for at most a frame
        // counts as just begun.
        if (steps->isPlaying() && steps->time() < 1.0f / 59) ++stepFrames;  // a step just began
    }
    // Two seconds of walking at those intervals hold two to five steps; the upper bound allows one
    // more.
    EXPECT_GE(stepFrames, 2) << "footsteps every 0.4 to 0.75 s";
    EXPECT_LE(stepFrames, 6);
    EXPECT_TRUE(bob->isPlaying());
    input->clearAxisOverride("Vertical");
    frames(60);
    const Vec3 at = rig.root->position();
    // Cuts off a step still sounding from the walk. Anything playing later would be a new step,
    // and the two seconds that follow are well over the longest interval.
    steps->stop();
    runner.advance(2.0f);
    EXPECT_FALSE(bob->isPlaying());
    EXPECT_FALSE(steps->isPlaying());
    EXPECT_LT((rig.root->position() - at).length(), 1e-3f);
}

TEST_F(HeroFixture, TheBodyTurnsToTheLookHeading) {
    build();
    rig.camera->h = 90;
    // The body eases round to the heading rather than snapping, so it gets a second before the
    // check.
    runner.advance(1.0f);
    EXPECT_NEAR(engine::mathf::deltaAngle(rig.root->eulerAngles().y, 90), 0, 0.5f);
    input->setAxisOverride("Vertical", 1);
    const Vec3 from = rig.root->position();
    runner.advance(1.0f);
    const Vec3 moved = rig.root->position() - from;
    // At a heading of 90 forward is +x. The bound is 3 rather than 4 because the hero starts from
    // rest.
    EXPECT_GT(moved.x, 3.0f) << "forward is the way the camera looks";
    EXPECT_NEAR(moved.z, 0, 0.1f);
}

// The crate is 0.8 on a side and centred at z = 2, so it spans z from 1.6 to 2.4 with its top at
// 0.8. One start is on the floor in front of it, the other 0.8 above its top.
struct PushCase {
    const char* name;
    Vec3 heroStart;
    bool walkInto;  // else the hero drops onto the crate
    bool pushed;
};

class PushTest : public HeroFixture, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, WalkingIntoALooseBodyPushesItSteppingOntoItDoesNot) {
    const PushCase& c = GetParam();
    HeroSetup setup;
    setup.position = c.heroStart;
    build(setup);
    engine::SceneObject& crate = world.createObject("Crate");
    crate.setPosition({0, 0.4f, 2.0f});
    crate.addComponent<engine::BoxCollider>(Vec3{0.8f, 0.8f, 0.8f});
    auto& body = crate.addComponent<engine::Rigidbody>(10.0f);
    world.flushCreated();
    frames(20);
    const Vec3 from = crate.position();
    // When dropping, no input is given, so any sideways movement of the crate would come from the
    // landing.
    if (c.walkInto) input->setAxisOverride("Vertical", 1);
    runner.advance(1.5f);
    const float moved = (flat(crate.position()) - flat(from)).length();
    if (c.pushed) {
        EXPECT_GT(moved, 0.2f);
        EXPECT_GT(crate.position().z, from.z);
    } else {
        EXPECT_LT(moved, 0.02f);
        // The root sits at the hero's feet, so a height near 0.8 is the crate's top and one near 0
        // would mean that the hero had slid off.
        EXPECT_GT(rig.root->position().y, 0.7f) << "the hero stands on the crate";
    }
    (void)body;
}

INSTANTIATE_TEST_SUITE_P(Crates, PushTest,
                         ::testing::Values(PushCase{"WalkingInto", {0, 0.02f, 0}, true, true},
                                           PushCase{"DroppingOnto", {0, 1.6f, 2.0f}, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HeroFixture, AFrozenHeroNeitherMovesNorFalls) {
    HeroSetup setup;
    // Started in mid-air so that gravity would show if it still acted.
    setup.position = {0, 3, 0};
    build(setup);
    hero().DeactivatePlayer();
    input->setAxisOverride("Vertical", 1);
    // Read after the freeze, because build has already run a frame in which the hero may have
    // begun to fall.
    const Vec3 at = rig.root->position();
    runner.advance(1.0f);
    EXPECT_EQ(rig.root->position(), at);
}

}  // namespace HeroTest
