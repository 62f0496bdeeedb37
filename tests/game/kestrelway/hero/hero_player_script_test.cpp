// The hero's survival values: the timers on game time, death by hunger or thirst, damage, caps,
// and a dead hero that stays dead.

#include "engine/physics/physics.h"
#include "hero_fixture.h"

namespace HeroTest {

namespace {

struct NeedCase {
    const char* name;
    bool hunger;
    bool thirst;
    float deathAt;  // seconds after the start; < 0 never
};

}  // namespace

class NeedTest : public HeroFixture, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(NeedTest, AnEmptyNeedKillsInTheTickThatEmptiesIt) {
    const NeedCase& c = GetParam();
    HeroSetup setup;
    setup.hunger = c.hunger;
    setup.thirst = c.thirst;
    setup.canvas = true;
    build(setup);
    // Coarse frames keep the test short; the timers still fire on every tick.
    const float dt = 0.05f;
    // The case without needs runs to 1200 s, past both times of death.
    const float horizon = c.deathAt > 0 ? c.deathAt : 1200.0f;
    // build has already used up a frame, so the elapsed time is subtracted to stop half a second
    // before the horizon. The next full second then crosses it.
    runner.advance(horizon - 0.5f - float(world.time().time), dt);
    EXPECT_GT(hero().Health, 0) << "still alive half a second before";
    runner.advance(1.0f, dt);
    if (c.deathAt > 0) {
        EXPECT_EQ(hero().Health, 0);
        EXPECT_FALSE(walk().enabled());
        EXPECT_FALSE(rig.mover->enabled());
        EXPECT_FALSE(rig.hands->activeSelf());
        EXPECT_FALSE(rig.camera->enabled());
    } else {
        EXPECT_EQ(hero().Health, 100);
        EXPECT_EQ(hero().Fullness, 100);
        EXPECT_EQ(hero().Hydration, 100);
    }
}

// The hunger case switches thirst off, because thirst would otherwise kill at 495 s, long before
// hunger does at 995.
INSTANTIATE_TEST_SUITE_P(Needs, NeedTest,
                         ::testing::Values(NeedCase{"Thirst", true, true, 495}, NeedCase{"Hunger", true, false, 995},
                                           NeedCase{"Neither", false, false, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HeroFixture, AnEmptyNeedKillsWhateverHealthIsLeft) {
    build();
    // Halves round to the even neighbour, so without the extra point 0.5 and 2.5 would survive.
    for (float health : {0.5f, 2.5f, 3.5f, 57.0f}) {
        // For example, 2.5 rounds to 2 and would leave half a point; with the extra point the
        // damage is 3 and health ends at 0. 3.5 rounds up to 4 and dies either way.
        hero().Health = health;
        hero().Fullness = 0;
        hero().CheckHungrinessAndThirst();
        EXPECT_EQ(hero().Health, 0) << health;
    }
}

TEST_F(HeroFixture, StaminaRegeneratesFourPerSecondAfterOneSecondUnlessShiftIsHeld) {
    build();
    hero().Stamina = 0;
    // Those are nine ticks of one point each, and the extra millisecond makes sure that the one at
    // 3.0 is included.
    runner.advance(3.0f - float(world.time().time) + 0.001f);  // ticks at 1.0, 1.25 .. 3.0
    EXPECT_EQ(hero().Stamina, 9);
    // Too tired to sprint, so Shift spends nothing, yet it still blocks regeneration.
    hero().Stamina = 2;
    input->injectKey(engine::KeyCode::LeftShift, true);
    // Without the block, these two seconds would bring eight points.
    runner.advance(2.0f);
    EXPECT_EQ(hero().Stamina, 2) << "holding Shift blocks regeneration, even standing still";
    input->injectKey(engine::KeyCode::LeftShift, false);
    runner.advance(1.0f);
    // One second holds four ticks, so 2 becomes 6.
    EXPECT_EQ(hero().Stamina, 6);
}

TEST_F(HeroFixture, EverythingTimedStandsStillAtTimeScaleZero) {
    build();
    hero().Stamina = 0;
    // Both timers have to be running before time stops: this starts the pause of the colliders,
    // and the tap starts the jump cooldown. The tap's two frames use up only about 0.03 s of the
    // 0.2.
    hero().RemovingBox();
    tap(engine::KeyCode::Space);
    ASSERT_FALSE(walk().canJumpNow());
    world.time().timeScale = 0;
    // Thirty seconds' worth of frames, far longer than any timer checked below.
    for (int i = 0; i < 60 * 30; ++i) frame();
    EXPECT_EQ(hero().Stamina, 0);
    EXPECT_EQ(hero().Hydration, 100);
    EXPECT_FALSE(walk().canJumpNow()) << "the jump cooldown";
    EXPECT_FALSE(rig.mover->enabled()) << "the box-drop pause of the colliders";
    world.time().timeScale = 1;
    runner.advance(1.1f);
    EXPECT_TRUE(walk().canJumpNow());
    EXPECT_TRUE(rig.mover->enabled());
    EXPECT_GT(hero().Stamina, 0);
}

TEST_F(HeroFixture, ADroppedBoxSwitchesTheCollidersOffForAFifthOfASecond) {
    build();
    hero().RemovingBox();
    EXPECT_FALSE(hero().CapsuleCollider->enabled());
    EXPECT_FALSE(rig.mover->enabled());
    // 0.15 s and then 0.25 s after the drop, one on each side of the 0.2 s pause.
    runner.advance(0.15f);
    EXPECT_FALSE(rig.mover->enabled());
    runner.advance(0.1f);
    EXPECT_TRUE(hero().CapsuleCollider->enabled());
    EXPECT_TRUE(rig.mover->enabled());
}

TEST_F(HeroFixture, HealRestEatAndDrinkCap) {
    build();
    hero().Health = 80;
    hero().Heal();
    // Healing adds 50, so 80 stops at the cap of 100 while 20 becomes 70.
    EXPECT_EQ(hero().Health, 100);
    hero().Health = 20;
    hero().Heal();
    EXPECT_EQ(hero().Health, 70);
    hero().Stamina = 980;
    hero().Rest();
    EXPECT_EQ(hero().Stamina, 1000);
    hero().Fullness = 90;
    hero().Eat(30);
    EXPECT_EQ(hero().Fullness, 100);
    hero().Hydration = 10;
    hero().Drink(25);
    EXPECT_EQ(hero().Hydration, 35);
}

TEST_F(HeroFixture, TheStartingValuesAreWhatCountsAsFull) {
    // Done without build, which would run the first frame before the values below could be set.
    game::installServices(world, {});
    HeroOptions options;
    options.withSound = false;
    HeroRig r = BuildHero(world, options);
    r.hero->Fullness = 50;
    r.hero->TotalFullness = 7;  // ignored: the start takes the starting value
    world.flushCreated();
    frame();
    EXPECT_EQ(r.hero->TotalFullness, 50);
    EXPECT_EQ(r.hero->TotalHealth, 100);
    r.hero->Eat(80);
    // 50 + 80 is 130, cut to 100 although the total taken at the start is 50.
    EXPECT_EQ(r.hero->Fullness, 100) << "eating caps at 100, not at the total";
}

TEST_F(HeroFixture, ADeadHeroStaysDead) {
    HeroSetup setup;
    setup.canvas = true;
    build(setup);
    hero().GetDamage(500);
    ASSERT_EQ(hero().Health, 0);
    // Each of these calls would raise a value or switch something back on for a living hero.
    hero().Heal();
    hero().Rest();
    hero().ActivatePlayer();
    hero().ActivatePlayerInputs();
    EXPECT_EQ(hero().Health, 0);
    EXPECT_FALSE(walk().enabled());
    EXPECT_FALSE(rig.mover->enabled());
    EXPECT_TRUE(canvas->IsGameOver());
    // 3.9 s and then 4.1 s after death, on either side of the delay.
    runner.advance(3.9f);
    EXPECT_FALSE(gameOver->activeSelf());
    runner.advance(0.2f);
    EXPECT_TRUE(gameOver->activeSelf()) << "the game-over panel, 4 s after death";
    EXPECT_FALSE(gameUI->activeSelf());
    // The delay runs on game time, so time may stop only once the panel is up.
    EXPECT_EQ(world.time().timeScale, 0);
}

TEST_F(HeroFixture, FreezingAndReleasingSwitchMovementAndMoverTogether) {
    build();
    hero().DeactivatePlayer();
    EXPECT_FALSE(walk().enabled());
    EXPECT_FALSE(rig.mover->enabled());
    // Tilted and turned while frozen, to show that the release resets the whole rotation, heading
    // included.
    rig.root->setEulerAngles({5, 90, 3});
    hero().ActivatePlayer();
    EXPECT_TRUE(walk().enabled());
    EXPECT_TRUE(rig.mover->enabled());
    EXPECT_NEAR(engine::Quat::angle(rig.root->rotation(), engine::Quat::identity()), 0, 1e-3);
    hero().ChangeTag(true);
    EXPECT_EQ(rig.root->tag(), "Untagged");
    hero().ChangeTag(false);
    EXPECT_EQ(rig.root->tag(), "Player");
}

TEST_F(HeroFixture, HitsShakeTheCameraAndASecondHitRestartsTheShake) {
    build();
    hero().GetDamage(10);
    EXPECT_FLOAT_EQ(rig.camera->fCamShakeImpulse, 0.2f);
    // Lets the first shake fade a little, so the second hit visibly sets the impulse back to 0.2
    // instead of adding to what is left.
    runner.advance(0.1f);
    EXPECT_LT(rig.camera->fCamShakeImpulse, 0.2f);
    hero().GetDamage(10);
    EXPECT_FLOAT_EQ(rig.camera->fCamShakeImpulse, 0.2f);
    EXPECT_EQ(hero().Health, 80);
    runner.advance(1.5f);
    EXPECT_EQ(rig.camera->fCamShakeImpulse, 0);
    EXPECT_EQ(rig.mainCamera->localPosition(), rig.camera->startingCameraPosition())
        << "the shake ends where the camera started";
}

TEST_F(HeroFixture, KeysAreKeptInPickUpOrderAndTheKeyInHandIsNone) {
    build();
    hero().Grab_Key(3);
    hero().Grab_Key(1);
    hero().Grab_Key(3);
    // The repeated 3 is kept, so the list records pick-ups and doesn't filter duplicates.
    EXPECT_EQ(hero().Keys_Grabbed, (std::vector<int32_t>{3, 1, 3}));
    EXPECT_EQ(hero().GetCurrentKey(), -1);
}

}  // namespace HeroTest
