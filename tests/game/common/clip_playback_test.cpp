// The game's clips played by the engine's players and animators: a door swung shut backwards, a
// drawer sliding along its own forward, the enemy and townsperson state tables.
#include "game/common/clip_factory.h"

#include "../../engine/anim/anim_fixture.h"
#include "engine/core/log.h"

using namespace animtest;
using namespace game;

namespace {

// One object with an empty player; each test adds the clips it needs. Members initialise in
// declaration order, so obj has to stay above player.
struct Player : AnimWorld {
    SceneObject& obj = world.createObject("thing");
    AnimationPlayer& player = obj.addComponent<AnimationPlayer>();
};

// A character with the rig the factory clips expect.
struct Character : AnimWorld {
    // The warnings checked below quote this object's name, so renaming it breaks those
    // expectations.
    SceneObject& root = world.createObject("enemy");
    SceneObject& body = world.createObject("Body", &root);
    Receiver& receiver = root.addComponent<Receiver>();

    // The limbs hang under Body, not under the root, because the clips look for them along that
    // path.
    Character() {
        for (const char* part : {"Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"}) world.createObject(part, &body);
    }
    // Call once per test, since each call adds another Animator. The flush brings the new
    // component to life, so a test can read its starting state before any time has passed.
    Animator& animator(AnimatorControllerRef c) {
        auto& a = root.addComponent<Animator>(std::move(c));
        world.flushCreated();
        return a;
    }
};

TEST_F(Character, ATriggerIsConsumedOnce) {
    Animator& a = animator(ClipFactory::meleeEnemy());
    EXPECT_EQ(a.currentState(), "Idle");
    a.setTrigger("Attack");
    a.setTrigger("Attack");  // twice before it is used: still one swing
    run(0.2f);
    EXPECT_EQ(a.currentState(), "Attack");
    EXPECT_FALSE(a.isTriggerSet("Attack"));
    run(1.2f);
    EXPECT_EQ(a.currentState(), "Idle") << "back to idle once the swing has played";
    // Two more idle seconds would expose a second swing left over from the doubled trigger.
    run(2.0f);
    EXPECT_EQ(a.currentState(), "Idle");
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"EnableBatCollider(on)", "EnableBatCollider(off)"}));

    a.setTrigger("Attack");
    run(1.5f);
    // Each swing sends one "on" and one "off", so two swings make four calls.
    EXPECT_EQ(receiver.calls.size(), 4u) << "a new trigger, a new swing";
}

TEST_F(Character, BooleansPickTheGait) {
    Animator& a = animator(ClipFactory::meleeEnemy());
    struct Step {
        bool walk, run;
        const char* state;
    };
    // Each row starts from the state the row before it reached, so the table covers Idle to Walk,
    // Walk to Run, Run to Walk, Walk to Idle and Idle to Run without resetting the animator.
    const Step steps[] = {{true, false, "Walk"},
                          {false, true, "Run"},
                          {true, false, "Walk"},
                          {false, false, "Idle"},
                          {false, true, "Run"}};
    for (const auto& s : steps) {
        a.setBool("Walk", s.walk);
        a.setBool("Run", s.run);
        run(0.5f);
        EXPECT_EQ(a.currentState(), s.state) << "walk " << s.walk << " run " << s.run;
        // Half a second must be enough for the blend to finish too, not just for the state name to
        // change.
        EXPECT_FALSE(a.isInTransition());
    }
}

TEST_F(Character, LoopingStateEventsFireEveryPass) {
    auto walk = std::make_shared<AnimationClip>("Walk", WrapMode::Loop);
    // Both keys hold the same position: the track is there only to make the clip 0.5 s long.
    walk->position(rig::kBody, {{0, {0, 0, 0}}, {0.5f, {0, 0, 0}}}, Interpolation::Linear, true);
    walk->event(0.25f, "Footstep");
    auto c = std::make_shared<AnimatorController>();
    c->addState("Walk", walk);
    animator(c);
    run(2.1f);
    // With a pass every 0.5 s the event falls at 0.25, 0.75, 1.25 and 1.75 s; the next would be at
    // 2.25 s, after the run ends.
    EXPECT_EQ(receiver.calls.size(), 4u);
}

TEST_F(Character, UnknownParametersWarnOnceAndChangeNothing) {
    Animator& a = animator(ClipFactory::meleeEnemy());
    Log::clearHistory();
    a.setBool("Fly", true);
    a.setBool("Fly", true);
    // The name exists but the kind differs, so the call is refused and the bool stays false.
    a.setFloat("Walk", 3);  // a bool, not a float
    EXPECT_FALSE(a.getBool("Fly"));
    EXPECT_FALSE(a.getBool("Walk"));
    // Fly is used three times above, twice by setBool and once by getBool, yet warns once.
    EXPECT_EQ(Log::count("Animator on enemy has no parameter 'Fly' of that kind"), 1);
    EXPECT_EQ(Log::count("Animator on enemy has no parameter 'Walk' of that kind"), 1);
    a.play("Dance");
    EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(Character, TownsfolkTalkThenWalkOn) {
    Animator& a = animator(ClipFactory::townsperson());
    a.setFloat("Speed", 1.15f);
    run(0.3f);
    EXPECT_EQ(a.currentState(), "Locomotion");
    a.setTrigger("Talk1");
    run(0.5f);
    EXPECT_EQ(a.currentState(), "Talk1");
    // Nothing resets the animator here: the talk state returns to Locomotion by itself when its
    // gesture is over.
    run(2.2f);
    EXPECT_EQ(a.currentState(), "Locomotion");
}

TEST_F(Player, NegativeSpeedFromTheEndPlaysBackToTheStart) {
    // A door swings shut by playing its opening clip backwards.
    obj.setLocalEulerAngles({0, 30, 0});
    player.addClip(ClipFactory::doorSwing(true));
    const char* open = ClipFactory::kDoorLeftOpen;
    player.play(open);
    run(1.0f);
    EXPECT_FALSE(player.isPlaying());
    // The swing is relative to the starting yaw: 30 - 90 = -60.
    EXPECT_NEAR(yawOf(obj), -60, 0.01f);

    // Moves the playhead to the end before reversing, so the clip has its whole length to run back
    // through.
    player.setTime(open, player.length(open));
    player.setSpeed(open, -1);
    player.play(open);
    run(0.5f);
    EXPECT_TRUE(player.isPlaying());
    // Half of the 90 degree swing is undone: -60 + 45 = -15.
    EXPECT_NEAR(yawOf(obj), -15, 0.01f) << "halfway back (the swing eases symmetrically)";
    run(0.5f);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(yawOf(obj), 30, 0.01f);

    // Without setting the time, a backwards play still starts from the end.
    player.play(open);
    run(0.25f);
    // Starting from time 0 with speed -1 would leave the door at 30 at once; a smaller yaw shows
    // that it jumped to the open end and is on its way back.
    EXPECT_LT(yawOf(obj), 30);
}

TEST_F(Player, RelativeTracksMoveFromWhereTheSceneLeftTheObject) {
    obj.setLocalPosition({5, 0, 5});
    obj.setLocalEulerAngles({0, 90, 0});  // facing +x
    // Travels 0.4 units in 0.5 s. With the object turned to face +x, that takes x from 5 to 5.4
    // and leaves z alone.
    player.addClip(ClipFactory::drawerOpen(0.4f, 0.5f));
    player.addClip(ClipFactory::drawerClose(0.4f, 0.5f));
    player.play(ClipFactory::kDrawerOpen);
    run(0.5f);
    EXPECT_NEAR(obj.localPosition().x, 5.4f, 1e-4f) << "slides out along its own forward";
    EXPECT_NEAR(obj.localPosition().z, 5.0f, 1e-4f);
    // Closing is relative as well: it begins at the 5.4 where opening stopped and moves back by
    // the same 0.4.
    player.play(ClipFactory::kDrawerClose);
    run(0.5f);
    EXPECT_NEAR(obj.localPosition().x, 5.0f, 1e-4f);
}

TEST(AnimationWithoutService, PlayersWarnOnceAndHoldStill) {
    // A bare World rather than the AnimWorld fixture, so no animation service is present.
    World world;
    auto& o = world.createObject("statue");
    auto& p = o.addComponent<AnimationPlayer>();
    p.addClip(ClipFactory::handBob());
    // Cleared before the flush, so a warning raised at creation, at play() or during the five
    // frames would be counted.
    Log::clearHistory();
    world.flushCreated();
    p.play();
    world.run(5, 0.05f);
    EXPECT_EQ(o.localPosition(), Vec3{});
    EXPECT_EQ(Log::count("Animation player on statue has no animation service; it stays still"), 1);
}

}  // namespace
