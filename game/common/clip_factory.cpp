/*
 * Builds animation clips from hand-written keyframes and wires some of them into three animator
 * controllers. A clip function creates a named clip, adds rotation, position, scale or float
 * tracks for given paths, and returns it; nothing is cached, so each call gives a fresh clip. The
 * enemy and townsperson controllers call the body clip functions themselves and join the results
 * by state and parameter names. Those names are plain strings, so a rename must reach the state,
 * its transitions and whatever sets the parameter.
 */
#include "game/common/clip_factory.h"

#include <memory>

namespace game {

using namespace engine;

namespace {

using I = Interpolation;

// Clips play once unless the caller asks for a loop.
std::shared_ptr<AnimationClip> make(const char* name, WrapMode wrap = WrapMode::Once) {
    return std::make_shared<AnimationClip>(name, wrap);
}

// Angles are in degrees; x carries pitch and y carries yaw.
Vec3 yaw(float d) { return {0, d, 0}; }
Vec3 pitch(float d) { return {d, 0, 0}; }

}  // namespace

// The two leaves turn opposite ways so that a pair opens as a mirror image: with 90 degrees the
// left one ends at yaw -90 and the right one at +90.
AnimationClipRef ClipFactory::doorSwing(bool leftDoor, float degrees, float seconds, std::string path) {
    auto c = make(leftDoor ? kDoorLeftOpen : kDoorRightOpen);
    float d = leftDoor ? -degrees : degrees;
    c->eulerRotation(std::move(path), {{0, yaw(0)}, {seconds, yaw(d)}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::drawerOpen(float distance, float seconds, std::string path) {
    auto c = make(kDrawerOpen);
    c->position(std::move(path), {{0, {0, 0, 0}}, {seconds, {0, 0, distance}}}, I::Smooth, true);
    return c;
}

// Runs drawerOpen's two keys backwards. It starts at the full distance, so it must be given the
// same distance as the opening clip or the drawer jumps on its first frame.
AnimationClipRef ClipFactory::drawerClose(float distance, float seconds, std::string path) {
    auto c = make(kDrawerClose);
    c->position(std::move(path), {{0, {0, 0, distance}}, {seconds, {0, 0, 0}}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::cabinetOpen(std::string doorPath, float degrees, float seconds) {
    auto c = make(kCabinetOpen);
    // The door swings past its resting place and settles back. With 100 degrees over 1 second it
    // reaches -100 at 0.8 s and rests at -95, so the final angle is 95% of the one asked for.
    c->eulerRotation(std::move(doorPath),
                     {{0, yaw(0)}, {seconds * 0.8f, yaw(-degrees)}, {seconds, yaw(-degrees * 0.95f)}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::machineGunRecoil(std::string path, float kick) {
    auto c = make("MachineGunRecoil");
    // The path is copied here, not moved, because the rotation track below needs it too. Both
    // tracks peak at 0.03 s and are back at zero by 0.1 s, a fast kick with a slower return.
    c->position(path, {{0, {0, 0, 0}}, {0.03f, {0, 0, -kick}}, {0.1f, {0, 0, 0}}}, I::Linear, true);
    c->eulerRotation(path, {{0, pitch(0)}, {0.03f, pitch(-3)}, {0.1f, pitch(0)}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::handBob(std::string path) {
    auto c = make("HandBob", WrapMode::Loop);
    // Two dips per 0.8 s cycle, one to each side, passing through the centre at 0.4 s. The first
    // and last keys are equal so the loop has no visible seam.
    c->position(std::move(path),
                {{0, {0, 0, 0}},
                 {0.2f, {0.02f, -0.015f, 0}},
                 {0.4f, {0, 0, 0}},
                 {0.6f, {-0.02f, -0.015f, 0}},
                 {0.8f, {0, 0, 0}}},
                I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::wrenchWork(std::string path) {
    auto c = make("WrenchWork");
    // Two turns of 35 degrees about z, with a small backswing to -5 between them.
    c->eulerRotation(std::move(path),
                     {{0, {0, 0, 0}}, {0.2f, {0, 0, 35}}, {0.4f, {0, 0, -5}}, {0.6f, {0, 0, 35}}, {0.8f, {0, 0, 0}}},
                     I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::hammerWork(std::string path) {
    auto c = make("HammerWork");
    // The raise takes 0.25 s but the blow only 0.13 s, through 65 degrees from -45 to 20; that
    // contrast gives the strike its weight.
    c->eulerRotation(std::move(path), {{0, pitch(0)}, {0.25f, pitch(-45)}, {0.38f, pitch(20)}, {0.6f, pitch(0)}},
                     I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::broomWork(std::string path) {
    auto c = make("BroomWork");
    // The sideways slide and the yaw below share their key times, so the broom turns into each end
    // of the stroke. Move a key in one track and the other has to follow.
    c->position(path, {{0, {0, 0, 0}}, {0.25f, {0.12f, 0, 0.03f}}, {0.75f, {-0.12f, 0, 0.03f}}, {1.0f, {0, 0, 0}}},
                I::Smooth, true);
    c->eulerRotation(path, {{0, yaw(0)}, {0.25f, yaw(15)}, {0.75f, yaw(-15)}, {1.0f, yaw(0)}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::idle() {
    auto c = make("Idle", WrapMode::Loop);
    c->position(rig::kBody, {{0, {0, 0, 0}}, {1.0f, {0, 0.01f, 0}}, {2.0f, {0, 0, 0}}}, I::Smooth, true);
    c->eulerRotation(rig::kArmLeft, {{0, {0, 0, 0}}, {1.0f, {0, 0, 3}}, {2.0f, {0, 0, 0}}}, I::Smooth, true);
    c->eulerRotation(rig::kArmRight, {{0, {0, 0, 0}}, {1.0f, {0, 0, -3}}, {2.0f, {0, 0, 0}}}, I::Smooth, true);
    return c;
}

namespace {
// Shared by walk and run. Each leg swings with the opposite arm, and the legs are half a period
// apart. The body rises twice per cycle, at the quarter points where the legs pass each other:
// with a period of 1.0 and legs of 25, the left leg goes from 25 to -25 at 0.5 s while the body
// peaks at 0.25 s and 0.75 s. Every track ends on its starting value, which the loop depends on.
std::shared_ptr<AnimationClip> gait(const char* name, float period, float legs, float arms, float bob, float lean) {
    auto c = std::make_shared<AnimationClip>(name, WrapMode::Loop);
    float h = period / 2, q = period / 4;
    c->eulerRotation(rig::kLegLeft, {{0, pitch(legs)}, {h, pitch(-legs)}, {period, pitch(legs)}}, I::Smooth, true);
    c->eulerRotation(rig::kLegRight, {{0, pitch(-legs)}, {h, pitch(legs)}, {period, pitch(-legs)}}, I::Smooth, true);
    c->eulerRotation(rig::kArmLeft, {{0, pitch(-arms)}, {h, pitch(arms)}, {period, pitch(-arms)}}, I::Smooth, true);
    c->eulerRotation(rig::kArmRight, {{0, pitch(arms)}, {h, pitch(-arms)}, {period, pitch(arms)}}, I::Smooth, true);
    c->position(rig::kBody,
                {{0, {0, 0, 0}}, {q, {0, bob, 0}}, {h, {0, 0, 0}}, {h + q, {0, bob, 0}}, {period, {0, 0, 0}}},
                I::Smooth, true);
    // Two equal keys hold the forward lean constant over the whole cycle.
    c->eulerRotation(rig::kBody, {{0, pitch(lean)}, {period, pitch(lean)}}, I::Linear, true);
    return c;
}
}  // namespace

AnimationClipRef ClipFactory::walk() { return gait("Walk", 1.0f, 25, 20, 0.03f, 2); }
AnimationClipRef ClipFactory::run() { return gait("Run", 0.6f, 45, 40, 0.06f, 10); }

AnimationClipRef ClipFactory::batSwing(float onTime, float offTime) {
    auto c = make("Attack");
    // Wind up over the shoulder, strike across, follow through, recover.
    c->eulerRotation(rig::kArmRight,
                     {{0, {0, 0, 0}},
                      {onTime, {-120, -40, 30}},
                      {(onTime + offTime) / 2, {-40, 50, 10}},
                      {offTime + 0.15f, {10, 80, 0}},
                      {kBatSwingLength, {0, 0, 0}}},
                     I::Smooth, true);
    c->eulerRotation(rig::kBody, {{0, yaw(0)}, {onTime, yaw(-25)}, {offTime, yaw(30)}, {kBatSwingLength, yaw(0)}},
                     I::Smooth, true);
    // The events use the same times as the pose keys, so the hit window opens at the end of the
    // wind-up and closes when the body has turned fully into the blow. The receiver has to match
    // the event name and the "on" and "off" strings.
    c->event(onTime, "EnableBatCollider", "on");
    c->event(offTime, "EnableBatCollider", "off");
    c->setLength(kBatSwingLength);
    return c;
}

// The aim is reached at 0.2 s and held until 0.45 s; the kick peaks at 0.55 s, when the body goes
// from leaning 8 degrees in to 6 degrees back. Arms and body share these times and must be retimed
// together. Unlike batSwing, the clip carries no events.
AnimationClipRef ClipFactory::shoulderFire() {
    auto c = make("Attack");
    // Raise both hands to the tube, lean into it, take the kick, settle.
    c->eulerRotation(rig::kArmRight, {{0, {0, 0, 0}}, {0.2f, {-95, 0, -10}}, {0.45f, {-95, 0, -10}}, {0.55f, {-110, 0, -10}}, {1.0f, {0, 0, 0}}},
                     I::Smooth, true);
    c->eulerRotation(rig::kArmLeft, {{0, {0, 0, 0}}, {0.2f, {-80, 0, 25}}, {0.45f, {-80, 0, 25}}, {0.55f, {-92, 0, 25}}, {1.0f, {0, 0, 0}}},
                     I::Smooth, true);
    c->eulerRotation(rig::kBody, {{0, pitch(0)}, {0.2f, pitch(8)}, {0.45f, pitch(8)}, {0.55f, pitch(-6)}, {1.0f, pitch(0)}},
                     I::Smooth, true);
    // The legs take a staggered stance and hold it until 0.8 s, well past the kick, so the feet
    // stay planted while the upper body recoils.
    c->eulerRotation(rig::kLegLeft, {{0, pitch(0)}, {0.2f, pitch(-18)}, {0.8f, pitch(-18)}, {1.0f, pitch(0)}}, I::Smooth, true);
    c->eulerRotation(rig::kLegRight, {{0, pitch(0)}, {0.2f, pitch(12)}, {0.8f, pitch(12)}, {1.0f, pitch(0)}}, I::Smooth, true);
    c->setLength(1.0f);
    return c;
}

// The body overshoots to -84 degrees, rebounds to -80 and settles at -82, which reads as an
// impact. The tracks end in the fallen pose instead of returning to zero as the attack clips do.
AnimationClipRef ClipFactory::death() {
    auto c = make("Die");
    // Knocked back from the hips: the body tips over and drops to the ground, arms flung out,
    // the knees folding a little as he lands.
    c->eulerRotation(rig::kBody, {{0, pitch(0)}, {0.15f, pitch(-20)}, {0.55f, pitch(-84)}, {0.7f, pitch(-80)}, {0.8f, pitch(-82)}},
                     I::Smooth, true);
    // Lowers the body while it tips; the main drop ends at 0.55 s, together with the rotation's
    // overshoot, so both land at once.
    c->position(rig::kBody, {{0, {0, 0, 0}}, {0.2f, {0, 0.05f, -0.1f}}, {0.55f, {0, -0.78f, -0.2f}}, {0.8f, {0, -0.8f, -0.2f}}},
                I::Smooth, true);
    c->eulerRotation(rig::kArmLeft, {{0, {0, 0, 0}}, {0.4f, {-150, 0, 40}}, {0.8f, {-160, 0, 60}}}, I::Smooth, true);
    c->eulerRotation(rig::kArmRight, {{0, {0, 0, 0}}, {0.4f, {-150, 0, -40}}, {0.8f, {-160, 0, -60}}}, I::Smooth, true);
    c->eulerRotation(rig::kLegLeft, {{0, pitch(0)}, {0.5f, pitch(-25)}, {0.8f, pitch(-10)}}, I::Smooth, true);
    c->eulerRotation(rig::kLegRight, {{0, pitch(0)}, {0.5f, pitch(-5)}, {0.8f, pitch(-15)}}, I::Smooth, true);
    c->eulerRotation(rig::kHead, {{0, pitch(0)}, {0.3f, pitch(25)}, {0.8f, pitch(-10)}}, I::Smooth, true);
    c->setLength(0.8f);
    return c;
}

// Only the parity of the variant counts: 0 and 4 give the one-armed gesture with nods, 1 and -3
// the two-armed one with the head turning from side to side.
AnimationClipRef ClipFactory::talkGesture(int variant) {
    if (variant % 2 == 0) {
        auto c = make("Talk0");
        c->eulerRotation(
            rig::kArmRight,
            {{0, {0, 0, 0}}, {0.4f, {-60, 0, 20}}, {0.9f, {-50, 0, 10}}, {1.3f, {-65, 0, 25}}, {2.0f, {0, 0, 0}}},
            I::Smooth, true);
        c->eulerRotation(rig::kHead,
                         {{0, pitch(0)}, {0.5f, pitch(10)}, {0.8f, pitch(-4)}, {1.1f, pitch(8)}, {2.0f, pitch(0)}},
                         I::Smooth, true);
        return c;
    }
    auto c = make("Talk1");
    c->eulerRotation(rig::kArmLeft, {{0, {0, 0, 0}}, {0.5f, {-30, 0, 40}}, {1.4f, {-25, 0, 35}}, {2.0f, {0, 0, 0}}},
                     I::Smooth, true);
    c->eulerRotation(rig::kArmRight, {{0, {0, 0, 0}}, {0.5f, {-30, 0, -40}}, {1.4f, {-25, 0, -35}}, {2.0f, {0, 0, 0}}},
                     I::Smooth, true);
    c->eulerRotation(rig::kHead, {{0, yaw(0)}, {0.6f, yaw(15)}, {1.0f, yaw(-15)}, {1.4f, yaw(10)}, {2.0f, yaw(0)}},
                     I::Smooth, true);
    return c;
}

// Alpha 1 is eyes shut and 0 is fully open. The lids part to 0.3, sink back to 0.7, then clear at
// 1.6 s.
AnimationClipRef ClipFactory::eyeOpening(std::string path) {
    auto c = make(kEyeOpening);
    c->floatProperty(std::move(path), kAlpha, {{0, 1}, {0.3f, 1}, {0.8f, 0.3f}, {1.0f, 0.7f}, {1.6f, 0}}, I::Smooth);
    return c;
}

// Ends at alpha 1 and holds it for the last 0.2 s. eyeOpening and blink both begin at 1, so either
// can follow without a jump.
AnimationClipRef ClipFactory::gotoSleep(std::string path) {
    auto c = make(kGotoSleep);
    // Heavy eyelids: droop, open a little, close for good.
    c->floatProperty(std::move(path), kAlpha, {{0, 0}, {0.6f, 0.6f}, {0.9f, 0.2f}, {1.8f, 1}, {2.0f, 1}}, I::Smooth);
    return c;
}

AnimationClipRef ClipFactory::blink(std::string path) {
    auto c = make(kBlink);
    c->floatProperty(std::move(path), kAlpha, {{0, 1}, {0.8f, 1}, {1.3f, 0.4f}, {1.5f, 0.8f}, {2.3f, 0}}, I::Smooth);
    return c;
}

// Flashes up to 0.85 within 0.08 s, then takes about ten times as long to fade.
AnimationClipRef ClipFactory::bloodEffect(std::string path) {
    auto c = make(kBloodEffect);
    c->floatProperty(std::move(path), kAlpha, {{0, 0}, {0.08f, 0.85f}, {0.9f, 0}}, I::Smooth);
    return c;
}

// The text stays opaque for 0.6 s so it can be read, then fades linearly, reaching 0.5 at 1.05 s,
// while the rise runs over the full 1.5 s.
AnimationClipRef ClipFactory::moneyPopupFade(std::string path, float rise) {
    auto c = make("SpendGetFade");
    c->floatProperty(path, kAlpha, {{0, 1}, {0.6f, 1}, {1.5f, 0}}, I::Linear);
    c->position(path, {{0, {0, 0, 0}}, {1.5f, {0, rise, 0}}}, I::Smooth, true);
    return c;
}

AnimationClipRef ClipFactory::oldPaperCrumple(std::string path) {
    auto c = make("OldPaperCrumple");
    c->scale(path, {{0, {1, 1, 1}}, {0.4f, {0.7f, 0.85f, 0.7f}}, {1.0f, {0.35f, 0.45f, 0.35f}}}, I::Smooth, true);
    c->eulerRotation(path, {{0, {0, 0, 0}}, {0.5f, {10, 25, -8}}, {1.0f, {-15, 60, 12}}}, I::Smooth, true);
    // The length runs 0.1 s past the last key, leaving a short rest on the crumpled shape.
    c->setLength(1.1f);
    return c;
}

// Run outranks Walk: with both set, Idle may enter either state, but Walk moves on to Run, and Run
// returns to Walk only once Run is cleared.
AnimatorControllerRef ClipFactory::meleeEnemy() {
    using C = AnimatorCondition;
    auto c = std::make_shared<AnimatorController>();
    c->addBool("Walk").addBool("Run").addTrigger("Attack").addTrigger("Die");
    c->addState("Idle", idle()).addState("Walk", walk()).addState("Run", run()).addState("Attack", batSwing());
    c->addAnyStateTransition("Attack", {C::trigger("Attack")}, 0.1f);
    c->addTransition("Idle", "Run", {C::isTrue("Run")}, 0.2f);
    c->addTransition("Idle", "Walk", {C::isTrue("Walk")}, 0.2f);
    c->addTransition("Walk", "Run", {C::isTrue("Run")}, 0.2f);
    c->addTransition("Walk", "Idle", {C::isFalse("Walk"), C::isFalse("Run")}, 0.2f);
    c->addTransition("Run", "Walk", {C::isFalse("Run"), C::isTrue("Walk")}, 0.2f);
    c->addTransition("Run", "Idle", {C::isFalse("Run"), C::isFalse("Walk")}, 0.2f);
    // No condition is needed here; the exit time of 1.0 lets the swing finish first. An enemy
    // still told to run passes through Idle on its way back to Run.
    c->addTransition("Attack", "Idle", {}, 0.15f, 1.0f);
    c->addState("Die", death());
    c->addAnyStateTransition("Die", {C::trigger("Die")}, 0.05f);
    return c;
}

// Has the same parameters, states and timings as meleeEnemy, with shoulderFire as the attack. A
// change to the movement transitions usually belongs in both.
AnimatorControllerRef ClipFactory::shooterEnemy() {
    using C = AnimatorCondition;
    auto c = std::make_shared<AnimatorController>();
    c->addBool("Walk").addBool("Run").addTrigger("Attack").addTrigger("Die");
    c->addState("Idle", idle()).addState("Walk", walk()).addState("Run", run()).addState("Attack", shoulderFire());
    c->addState("Die", death());
    c->addAnyStateTransition("Die", {C::trigger("Die")}, 0.05f);
    c->addAnyStateTransition("Attack", {C::trigger("Attack")}, 0.1f);
    c->addTransition("Idle", "Run", {C::isTrue("Run")}, 0.2f);
    c->addTransition("Idle", "Walk", {C::isTrue("Walk")}, 0.2f);
    c->addTransition("Walk", "Run", {C::isTrue("Run")}, 0.2f);
    c->addTransition("Walk", "Idle", {C::isFalse("Walk"), C::isFalse("Run")}, 0.2f);
    c->addTransition("Run", "Walk", {C::isFalse("Run"), C::isTrue("Walk")}, 0.2f);
    c->addTransition("Run", "Idle", {C::isFalse("Run"), C::isFalse("Walk")}, 0.2f);
    c->addTransition("Attack", "Idle", {}, 0.15f, 1.0f);
    return c;
}

AnimatorControllerRef ClipFactory::townsperson() {
    using C = AnimatorCondition;
    auto c = std::make_shared<AnimatorController>();
    c->addFloat("Speed").addTrigger("Talk0").addTrigger("Talk1");
    // One float replaces the Walk and Run flags. The clips sit at speeds 0, 1.1 and 3.0, so a
    // speed of 2.05 falls midway between walking and running.
    c->addBlendState("Locomotion", "Speed", {{0, idle()}, {1.1f, walk()}, {3.0f, run()}});
    c->addState("Talk0", talkGesture(0)).addState("Talk1", talkGesture(1));
    c->addAnyStateTransition("Talk0", {C::trigger("Talk0")}, 0.2f);
    c->addAnyStateTransition("Talk1", {C::trigger("Talk1")}, 0.2f);
    // Gestures end by themselves and return to the blend, where the current Speed decides the
    // gait.
    c->addTransition("Talk0", "Locomotion", {}, 0.3f, 1.0f);
    c->addTransition("Talk1", "Locomotion", {}, 0.3f, 1.0f);
    return c;
}

}  // namespace game
