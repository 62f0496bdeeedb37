#include "anim_fixture.h"
#include "engine/anim/clip_factory.h"
#include "engine/core/log.h"

using namespace animtest;

namespace {

// A character with the rig the factory clips expect.
struct Character : AnimWorld {
    SceneObject& root = world.createObject("enemy");
    SceneObject& body = world.createObject("Body", &root);
    Receiver& receiver = root.addComponent<Receiver>();

    Character() {
        for (const char* part : {"Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"}) world.createObject(part, &body);
    }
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
    run(2.0f);
    EXPECT_EQ(a.currentState(), "Idle");
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"EnableBatCollider(on)", "EnableBatCollider(off)"}));

    a.setTrigger("Attack");
    run(1.5f);
    EXPECT_EQ(receiver.calls.size(), 4u) << "a new trigger, a new swing";
}

TEST_F(Character, BooleansPickTheGait) {
    Animator& a = animator(ClipFactory::meleeEnemy());
    struct Step {
        bool walk, run;
        const char* state;
    };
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
        EXPECT_FALSE(a.isInTransition());
    }
}

struct Slides : AnimWorld {
    SceneObject& obj = world.createObject("slider");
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
    obj.setLocalPosition({1, 0, 0});
    auto& a = obj.addComponent<Animator>(c);
    world.flushCreated();
    run(0.2f);
    EXPECT_NEAR(obj.localPosition().y, 2.0f, 1e-4f);
    a.setTrigger("Stop");
    run(0.5f);
    EXPECT_NEAR(obj.localPosition().y, 1.0f, 0.15f);
    run(0.6f);
    EXPECT_NEAR(obj.localPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(obj.localPosition().x, 1.0f, 1e-4f);
}

TEST_F(Character, LoopingStateEventsFireEveryPass) {
    auto walk = std::make_shared<AnimationClip>("Walk", WrapMode::Loop);
    walk->position(rig::kBody, {{0, {0, 0, 0}}, {0.5f, {0, 0, 0}}}, Interpolation::Linear, true);
    walk->event(0.25f, "Footstep");
    auto c = std::make_shared<AnimatorController>();
    c->addState("Walk", walk);
    animator(c);
    run(2.1f);
    EXPECT_EQ(receiver.calls.size(), 4u);
}

TEST_F(Character, UnknownParametersWarnOnceAndChangeNothing) {
    Animator& a = animator(ClipFactory::meleeEnemy());
    Log::clearHistory();
    a.setBool("Fly", true);
    a.setBool("Fly", true);
    a.setFloat("Walk", 3);  // a bool, not a float
    EXPECT_FALSE(a.getBool("Fly"));
    EXPECT_FALSE(a.getBool("Walk"));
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
    run(2.2f);
    EXPECT_EQ(a.currentState(), "Locomotion");
}

}  // namespace
