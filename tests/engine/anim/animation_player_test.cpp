/*
 * Plays clips on one object through an AnimationPlayer and checks the pose, the playing state and
 * the fired events after a known number of fixed steps. Clips are built in code with round key
 * values, so each expected number can be worked out by hand. A clip has to be added before it can
 * be played, and nothing moves until the world runs. Log history is cleared first where a test
 * counts warnings.
 */
#include "anim_fixture.h"
#include "engine/core/log.h"

using namespace animtest;

namespace {

struct Player : AnimWorld {
    SceneObject& obj = world.createObject("thing");
    AnimationPlayer& player = obj.addComponent<AnimationPlayer>();

    // The first second moves only x, from 0 to 2, and the next only y, from 0 to 4, so a wrong
    // segment shows up on the wrong axis.
    std::shared_ptr<AnimationClip> path(Interpolation i, WrapMode wrap = WrapMode::Once) {
        auto c = std::make_shared<AnimationClip>("Path", wrap);
        c->position("", {{0, {0, 0, 0}}, {1, {2, 0, 0}}, {2, {2, 4, 0}}}, i);
        return c;
    }
};

struct SampleCase {
    const char* name;
    Interpolation interpolation;
    float at;
    Vec3 expected;
};

class PlayerSampling : public Player, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(PlayerSampling, MovesBetweenKeysAtTheRightTimes) {
    const auto& c = GetParam();
    player.addClip(path(c.interpolation));
    player.play();
    run(c.at);
    Vec3 p = obj.localPosition();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    // The latest sample is at 1.5 s of a two-second clip, so a Once clip must still be running in
    // each case.
    EXPECT_TRUE(player.isPlaying());
}

// The smooth case follows 3t² - 2t³: at t = 0.25 that is 0.1875 - 0.03125 = 0.15625 of the way to
// x = 2. A step track still holds the first key at 0.9 and has jumped by 1.05, one frame after the
// key at 1.
INSTANTIATE_TEST_SUITE_P(Keys, PlayerSampling,
                         ::testing::Values(SampleCase{"linearHalfway", Interpolation::Linear, 0.5f, {1, 0, 0}},
                                           SampleCase{"linearSecondSegment", Interpolation::Linear, 1.5f, {2, 2, 0}},
                                           SampleCase{
                                               "smoothEasesIn", Interpolation::Smooth, 0.25f, {2 * 0.15625f, 0, 0}},
                                           SampleCase{"stepHolds", Interpolation::Step, 0.9f, {0, 0, 0}},
                                           SampleCase{"stepJumpsAtKey", Interpolation::Step, 1.05f, {2, 0, 0}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Player, AOnceClipEndsOnItsLastKeyAndRewinds) {
    player.addClip(path(Interpolation::Linear));
    player.play("Path");
    // 39 steps end one step short of the two-second clip; the two steps after that carry it past
    // the end.
    run(1.95f);
    EXPECT_TRUE(player.isPlaying());
    run(0.1f);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(obj.localPosition(), (Vec3{2, 4, 0}));
    // Stopping rewinds the clip's time but not the object, which keeps the last key's pose.
    EXPECT_EQ(player.time("Path"), 0.0f);
    run(0.5f);
    EXPECT_EQ(obj.localPosition(), (Vec3{2, 4, 0})) << "a stopped clip leaves the pose alone";
}

struct WrapCase {
    const char* name;
    WrapMode wrap;
    float at;
    bool playing;
    float x;
};

class PlayerWrap : public Player, public ::testing::WithParamInterface<WrapCase> {};

// The clip goes from x = 0 to x = 1 in one second, so x reads directly as the position inside the
// clip.
TEST_P(PlayerWrap, WrapModesDecideWhatHappensPastTheEnd) {
    const auto& c = GetParam();
    auto clip = std::make_shared<AnimationClip>("Slide", c.wrap);
    clip->position("", {{0, {0, 0, 0}}, {1, {1, 0, 0}}});
    player.addClip(clip);
    player.play();
    run(c.at);
    EXPECT_EQ(player.isPlaying(), c.playing);
    EXPECT_NEAR(obj.localPosition().x, c.x, 1e-4f);
}

// Past the end, Loop at 2.25 s is 0.25 into its third pass, and PingPong at 1.25 s is on its way
// back at 0.75. Once and ClampForever both rest at 1, but only ClampForever still counts as
// playing.
INSTANTIATE_TEST_SUITE_P(Wraps, PlayerWrap,
                         ::testing::Values(WrapCase{"once", WrapMode::Once, 1.5f, false, 1.0f},
                                           WrapCase{"loop", WrapMode::Loop, 2.25f, true, 0.25f},
                                           WrapCase{"pingPong", WrapMode::PingPong, 1.25f, true, 0.75f},
                                           WrapCase{"clampForever", WrapMode::ClampForever, 3.0f, true, 1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Player, TracksReachChildrenTheActiveFlagAndAnimatableProperties) {
    auto& arm = world.createObject("Arm", &obj);
    auto& hand = world.createObject("Hand", &arm);
    auto& fader = hand.addComponent<Fader>();
    auto& lamp = world.createObject("Lamp", &obj);
    auto clip = std::make_shared<AnimationClip>("All");
    clip->rotation("Arm", {{0, Quat::identity()}, {1, Quat::euler(0, 90, 0)}});
    clip->floatProperty("Arm/Hand", "alpha", {{0, 0}, {1, 1}});
    clip->colorProperty("Arm/Hand", "color", {{0, Color::black()}, {1, Color::white()}});
    clip->active("Lamp", {{0, true}, {0.5f, false}});
    // This path matches no child. The track is skipped with a warning, and the other tracks of the
    // clip must go on working.
    clip->scale("Missing/Child", {{0, {1, 1, 1}}, {1, {2, 2, 2}}});
    player.addClip(clip);
    Log::clearHistory();
    player.play();
    run(0.6f);
    // 0.6 of the 90 degree turn is 54; the lamp's flag went off at its 0.5 s key.
    EXPECT_NEAR(yawOf(arm), 54, 0.01f) << "slerp at 0.6";
    EXPECT_NEAR(fader.alpha, 0.6f, 1e-4f);
    EXPECT_NEAR(fader.color.g, 0.6f, 1e-4f);
    EXPECT_FALSE(lamp.activeSelf());
    EXPECT_EQ(Log::count("Animation clip 'All' on thing: no child 'Missing/Child'; its track does nothing"), 1);
    run(0.6f);
    // The count stays at one after 24 steps: the missing child is reported once, not in each
    // frame.
    EXPECT_EQ(Log::count("Animation clip 'All' on thing: no child 'Missing/Child'; its track does nothing"), 1);
}

TEST_F(Player, RunsOnGameTime) {
    player.addClip(path(Interpolation::Linear));
    player.play();
    // With the scale at 0 a whole second of frames leaves the clip at its start. At 0.5 the next
    // second advances it by half a second, which is x = 1 on the first segment.
    world.time().timeScale = 0;
    run(1.0f);
    EXPECT_EQ(obj.localPosition().x, 0.0f);
    world.time().timeScale = 0.5f;
    run(1.0f);
    EXPECT_NEAR(obj.localPosition().x, 1.0f, 1e-4f);
}

TEST_F(Player, CrossFadeBlendsTwoClips) {
    auto a = std::make_shared<AnimationClip>("A", WrapMode::Loop);
    // Both clips stand still, at x = 0 and x = 10, so x is ten times the weight of B. Half of a
    // one-second fade gives 5.
    a->position("", {{0, {0, 0, 0}}, {1, {0, 0, 0}}});
    auto b = std::make_shared<AnimationClip>("B", WrapMode::Loop);
    b->position("", {{0, {10, 0, 0}}, {1, {10, 0, 0}}});
    player.addClip(a);
    player.addClip(b);
    player.play("A");
    run(0.1f);
    player.crossFade("B", 1.0f);
    run(0.5f);
    EXPECT_NEAR(obj.localPosition().x, 5.0f, 1e-3f);
    run(0.6f);
    EXPECT_NEAR(obj.localPosition().x, 10.0f, 1e-4f);
    // Once the fade is over, the clip that was faded out is stopped, not merely weighted to zero.
    EXPECT_FALSE(player.isPlaying("A"));
}

TEST_F(Player, UnknownClipsAndBadValuesAreRefused) {
    player.addClip(path(Interpolation::Linear));
    EXPECT_FALSE(player.play("Nope"));
    EXPECT_TRUE(Log::contains("Animation player on thing has no clip 'Nope'", LogLevel::Warning));
    // A speed that is not a number is dropped and the old one stays; stored, it would spoil each
    // time computed from it.
    player.setSpeed("Path", std::nanf(""));
    EXPECT_EQ(player.speed("Path"), 1.0f);
    EXPECT_EQ(player.length("Nope"), 0.0f);
}

// ---------------------------------------------------------------- events

struct EventCase {
    // Speed scales the clip's time, frame is the length of one world step and seconds the whole
    // run, so a case can put several passes into a single step.
    const char* name;
    WrapMode wrap;
    float speed;
    float frame;
    float seconds;
    std::vector<std::string> calls;
};

class PlayerEvents : public Player, public ::testing::WithParamInterface<EventCase> {};

TEST_P(PlayerEvents, FireOncePerPass) {
    const auto& c = GetParam();
    auto& r = obj.addComponent<Receiver>();
    auto clip = std::make_shared<AnimationClip>("Swing", c.wrap);
    // Events sit on both ends and in the middle of a 0.5 s pass, because the ends are where one
    // could be lost or fired twice.
    clip->event(0, "EnableBatCollider", "start");
    clip->event(0.25f, "Footstep");
    clip->event(0.5f, "EnableBatCollider", "end");
    clip->setLength(0.5f);
    player.addClip(clip);
    player.setSpeed(c.speed);
    player.play();
    // Steps the world directly, since run() is tied to kDt and the cases choose their own frame
    // length.
    world.run(int(std::lround(c.seconds / c.frame)), c.frame);
    EXPECT_EQ(r.calls, c.calls);
}

const std::vector<std::string> kPass = {"EnableBatCollider(start)", "Footstep", "EnableBatCollider(end)"};
const std::vector<std::string> kBack = {"EnableBatCollider(end)", "Footstep", "EnableBatCollider(start)"};

// loopTwice stops 0.45 s into its second pass, after the footstep at 0.25 but before the end
// event. The long frame is one step of 0.3 s at speed 3, so 0.9 s of clip time: one full pass plus
// 0.4 s, which must give the same five calls in order. The backward case begins at the clip's end
// and so fires the end event first.
INSTANTIATE_TEST_SUITE_P(Passes, PlayerEvents,
                         ::testing::Values(EventCase{"oncePlaysEachOnce", WrapMode::Once, 1, 0.05f, 2.0f, kPass},
                                           EventCase{"clampForeverDoesNotRepeatTheEnd", WrapMode::ClampForever, 1,
                                                     0.05f, 2.0f, kPass},
                                           EventCase{"backwardsInReverseOrder", WrapMode::Once, -1, 0.05f, 2.0f, kBack},
                                           EventCase{"loopTwice",
                                                     WrapMode::Loop,
                                                     1,
                                                     0.05f,
                                                     0.95f,
                                                     {"EnableBatCollider(start)", "Footstep", "EnableBatCollider(end)",
                                                      "EnableBatCollider(start)", "Footstep"}},
                                           EventCase{"longFrameCrossesSeveralPasses",
                                                     WrapMode::Loop,
                                                     3,
                                                     0.3f,
                                                     0.3f,
                                                     {"EnableBatCollider(start)", "Footstep", "EnableBatCollider(end)",
                                                      "EnableBatCollider(start)", "Footstep"}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Player, EventsWithoutAReceiverWarnOnce) {
    auto clip = std::make_shared<AnimationClip>("Loud", WrapMode::Loop);
    clip->event(0.1f, "Shout");
    // About five passes fit into the one-second run, and the event without a receiver may be
    // reported only in the first.
    clip->setLength(0.2f);
    player.addClip(clip);
    Log::clearHistory();
    player.play();
    run(1.0f);
    EXPECT_EQ(Log::count("Animation event Shout on thing has no receiver"), 1);
}

}  // namespace
