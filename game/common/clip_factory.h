#pragma once
// The game's animations, made in code. Transform clips are relative (they move an object from
// wherever the scene placed it), so scene builders only add them to the right player:
//
//   door.addComponent<AnimationPlayer>().addClip(ClipFactory::doorSwing(true));
//   blink.addClip(ClipFactory::eyeOpening()); blink.addClip(ClipFactory::gotoSleep()); ...
//
// Paths name the child that moves ("" is the player's own object).

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"

#include <string>

namespace game {

// Child names of a simple character rig, as the character clips expect them.
namespace rig {
inline constexpr const char* kBody = "Body";
inline constexpr const char* kHead = "Body/Head";
inline constexpr const char* kArmLeft = "Body/ArmLeft";
inline constexpr const char* kArmRight = "Body/ArmRight";
inline constexpr const char* kLegLeft = "Body/LegLeft";
inline constexpr const char* kLegRight = "Body/LegRight";
}  // namespace rig

class ClipFactory {
public:
    // Clip names the game plays by name.
    static constexpr const char* kDoorLeftOpen = "Custom_Animation_DoorLeft_Open";
    static constexpr const char* kDoorRightOpen = "Custom_Animation_DoorRight_Open";
    static constexpr const char* kDrawerOpen = "DrawerOpen";
    static constexpr const char* kDrawerClose = "DrawerClose";
    static constexpr const char* kCabinetOpen = "Open";
    static constexpr const char* kGotoSleep = "GotoSleep";
    static constexpr const char* kBlink = "Blink";
    static constexpr const char* kEyeOpening = "EyeOpening";
    static constexpr const char* kBloodEffect = "BloodEffect";
    // Animatable property the overlay clips drive (an image's opacity).
    static constexpr const char* kAlpha = "alpha";

    // Household. A door swings away from its front (+z) about its own up axis: a left door
    // (hinge on its left) by -degrees, a right door by +degrees. Closing plays it backwards.
    static engine::AnimationClipRef doorSwing(bool leftDoor, float degrees = 90, float seconds = 1.0f, std::string path = "");
    // Slides out along its own forward and back in.
    static engine::AnimationClipRef drawerOpen(float distance = 0.35f, float seconds = 0.5f, std::string path = "");
    static engine::AnimationClipRef drawerClose(float distance = 0.35f, float seconds = 0.5f, std::string path = "");
    // The cabinet's door child swings open and settles ("Open").
    static engine::AnimationClipRef cabinetOpen(std::string doorPath = "Door", float degrees = 110, float seconds = 0.8f);

    // Weapons and tools (each the default clip of its player).
    static engine::AnimationClipRef machineGunRecoil(std::string path = "", float kick = 0.06f);
    static engine::AnimationClipRef handBob(std::string path = "");  // loops while walking
    static engine::AnimationClipRef wrenchWork(std::string path = "");
    static engine::AnimationClipRef hammerWork(std::string path = "");
    static engine::AnimationClipRef broomWork(std::string path = "");

    // Characters (rig paths above). The bat swing ("Attack") calls EnableBatCollider("on") as
    // the bat comes down and EnableBatCollider("off") after it has passed.
    static engine::AnimationClipRef idle();
    static engine::AnimationClipRef walk();
    static engine::AnimationClipRef run();
    static engine::AnimationClipRef batSwing(float onTime = 0.35f, float offTime = 0.6f);
    static engine::AnimationClipRef talkGesture(int variant);  // "Talk0", "Talk1"
    static constexpr float kBatSwingLength = 1.0f;
    // A shooter braces and the launcher on his shoulder kicks back ("Attack").
    static engine::AnimationClipRef shoulderFire();
    // Falls on his back and stays down ("Die").
    static engine::AnimationClipRef death();

    // Screen overlays, through the image's "alpha". Eye opening is the blinking image's default
    // clip (a new day); "GotoSleep" closes the eyes in 2 s and "Blink" opens them after sleep.
    static engine::AnimationClipRef eyeOpening(std::string path = "");
    static engine::AnimationClipRef gotoSleep(std::string path = "");
    static engine::AnimationClipRef blink(std::string path = "");
    static engine::AnimationClipRef bloodEffect(std::string path = "");  // flash, gone within 1 s
    // The spend/get pop-up rises and fades out.
    static engine::AnimationClipRef moneyPopupFade(std::string path = "", float rise = 40);
    // An old paper screws itself up (played before it drops, 1.1 s).
    static engine::AnimationClipRef oldPaperCrumple(std::string path = "");

    // Animator tables. Melee enemy: bools "Walk", "Run", trigger "Attack" (the bat swing, back
    // to idle when it has played), trigger "Die" (down for good). Shooter on foot: the same
    // names, "Attack" being the shot from the shoulder. Townsperson: float "Speed" blending idle, walk and run;
    // triggers "Talk0", "Talk1".
    static engine::AnimatorControllerRef meleeEnemy();
    static engine::AnimatorControllerRef shooterEnemy();
    static engine::AnimatorControllerRef townsperson();
};

}  // namespace game
