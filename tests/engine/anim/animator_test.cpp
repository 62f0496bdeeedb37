/*
 * Drives an Animator through controllers built in code and checks which state it is in and where
 * the object stands. Parameters set by a test take effect when the world next runs, and the
 * blended pose is written to the object. The animator is added and flushed before parameters are
 * changed.
 */
#include "anim_fixture.h"
#include "engine/core/log.h"

using namespace animtest;

namespace {

struct Slides : AnimWorld {
    SceneObject& obj = world.createObject("slider");
    // A clip that never moves: x alone then tells which state, or what mix of states, is in force.
    static AnimationClipRef at(const char* name, float x) {
        auto c = std::make_shared<AnimationClip>(name, WrapMode::Loop);
        c->position("", {{0, {x, 0, 0}}, {1, {x, 0, 0}}});
        return c;
    }
};

TEST_F(Slides, CrossFadeBlendsTheTwoStatesByElapsedTime) {
    auto c = std::make_shared<AnimatorController>();
    c->addBool("Go").addFloat("Speed");
    c->addState("Here", at("Here", 0)).addState("There", at("There", 10));
    // Both conditions must hold, so Go alone leaves the animator in its first state.
    c->addTransition("Here", "There", {AnimatorCondition::isTrue("Go"), AnimatorCondition::greater("Speed", 0.5f)},
                     1.0f);
    auto& a = obj.addComponent<Animator>(c);
    world.flushCreated();
    a.setBool("Go", true);
    run(0.5f);
    EXPECT_EQ(a.currentState(), "Here") << "the float condition holds it back";
    a.setFloat("Speed", 1);
    run(0.5f);
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.nextState(), "There");
    // The tolerance leaves room for one step: 0.05 s of a one-second fade over 10 units is 0.5.
    EXPECT_NEAR(obj.localPosition().x, 5.0f, 0.6f);
    run(0.6f);
    EXPECT_EQ(a.currentState(), "There");
    EXPECT_NEAR(obj.localPosition().x, 10.0f, 1e-4f);
}

TEST_F(Slides, BlendStateMixesMotionsByAFloat) {
    auto c = std::make_shared<AnimatorController>();
    c->addFloat("Speed");
    c->addBlendState("Move", "Speed", {{0, at("Stand", 0)}, {2, at("Go", 4)}, {4, at("Dash", 12)}});
    auto& a = obj.addComponent<Animator>(c);
    world.flushCreated();
    // Speeds outside the thresholds take the nearest end: -1 gives 0 and 9 gives 12. Between them
    // the neighbours mix evenly here: 1 lies halfway between 0 and 4, and 3 halfway between 4 and
    // 12, giving 8.
    const std::pair<float, float> cases[] = {{-1, 0}, {1, 2}, {3, 8}, {9, 12}};
    for (auto [speed, x] : cases) {
        a.setFloat("Speed", speed);
        run(0.1f);
        EXPECT_NEAR(obj.localPosition().x, x, 1e-4f) << "speed " << speed;
    }
}

TEST_F(Slides, PartlyAnimatedChannelsBlendBackToTheRestPose) {
    auto moving = std::make_shared<AnimationClip>("Moving", WrapMode::Loop);
    moving->position("", {{0, {0, 2, 0}}, {1, {0, 2, 0}}}, Interpolation::Linear, true);
    auto still = std::make_shared<AnimationClip>("Still", WrapMode::Loop);
    still->setLength(1);
    auto c = std::make_shared<AnimatorController>();
    c->addTrigger("Stop");
    c->addState("Moving", moving).addState("Still", still);
    c->addTransition("Moving", "Still", {AnimatorCondition::trigger("Stop")}, 1.0f);
    // Set before the animator is added, so this is the rest pose to return to. The Still clip has
    // no tracks, so y must fade from 2 back to 0 and x must end at 1.
    obj.setLocalPosition({1, 0, 0});
    auto& a = obj.addComponent<Animator>(c);
    world.flushCreated();
    run(0.2f);
    EXPECT_NEAR(obj.localPosition().y, 2.0f, 1e-4f);
    a.setTrigger("Stop");
    run(0.5f);
    // Halfway through the fade y is about 1; one step more or less changes it by 0.1.
    EXPECT_NEAR(obj.localPosition().y, 1.0f, 0.15f);
    run(0.6f);
    EXPECT_NEAR(obj.localPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(obj.localPosition().x, 1.0f, 1e-4f);
}

}  // namespace
