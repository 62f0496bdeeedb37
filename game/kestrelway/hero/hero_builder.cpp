/*
 * Assembles the hero as a tree: the root carries the capsule mover and the game components, Look
 * below it turns with the view, and the camera below Look carries hands and tools. References
 * between components are filled in here, before their start() methods rely on them. Player objects
 * get a layer of their own, which the ground, push and check masks leave out. ViewFit goes on
 * working afterwards and adapts the field of view and the hands when the screen's shape changes.
 */
#include "game/kestrelway/hero/hero_builder.h"

#include "engine/anim/animation_player.h"
#include "game/common/clip_factory.h"
#include "engine/audio/audio.h"
#include "engine/audio/clip_library.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/common/game_assets.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero/tool_belt.h"
#include "game/kestrelway/low_poly.h"

#include <algorithm>
#include <cmath>

namespace Kestrelway {

using engine::SceneObject;
using engine::Vec3;
namespace lp = lowpoly;
namespace pal = lowpoly::palette;

namespace {

// Hands and tools move with the camera, so none of them is static scenery.
SceneObject& piece(engine::World& w, SceneObject* parent, const char* name, engine::MeshRef mesh,
                   engine::MaterialRef material, Vec3 position, Vec3 euler = {}) {
    SceneObject& o = lp::Part(w, parent, name, std::move(mesh), std::move(material), position, euler,
                              lp::Solid::None, false);
    auto* renderer = o.getComponent<engine::MeshRenderer>();
    renderer->castShadows = false;
    // Held up to the eye, they keep their plain colours: ground shading would read as dirt.
    if (renderer->mesh && !renderer->mesh->colors.empty()) {
        // This changes the mesh itself, not a copy held by the renderer, so a mesh passed to
        // piece() should not be shared with scenery that needs its colours.
        renderer->mesh->colors.clear();
        renderer->mesh->finish();
    }
    return o;
}

// A forearm in a sleeve with a hand at its front end; `side` is -1 for the left arm.
SceneObject& arm(engine::World& w, SceneObject& hands, float side) {
    SceneObject& root = w.createObject(side < 0 ? "LeftArm" : "RightArm", &hands);
    // Side mirrors the offset, yaw and roll but not the pitch: the left arm sits at -0.2 with
    // angles -8, 10, -6, the right at 0.2 with -8, -10, 6. ViewFit repeats the 0.2, so change both
    // together.
    root.setLocalPosition({side * 0.2f, 0, 0});
    root.setLocalEulerAngles({-8, -side * 10, side * 6});
    piece(w, &root, "Sleeve", lp::BevelBox({0.12f, 0.12f, 0.34f}, 0.03f), lp::Paint(pal::kSleeve), {0, -0.02f, -0.1f});
    piece(w, &root, "Cuff", lp::BevelBox({0.125f, 0.125f, 0.04f}, 0.015f), lp::Paint(pal::kCream), {0, -0.02f, 0.08f});
    piece(w, &root, "Wrist", lp::BevelBox({0.08f, 0.07f, 0.08f}, 0.02f), lp::Paint(pal::kSkin), {0, -0.02f, 0.13f});
    piece(w, &root, "Palm", lp::BevelBox({0.095f, 0.06f, 0.1f}, 0.022f), lp::Paint(pal::kSkin), {0, -0.015f, 0.2f});
    piece(w, &root, "Fingers", lp::BevelBox({0.09f, 0.05f, 0.06f}, 0.018f), lp::Paint(pal::kSkin),
          {0, -0.035f, 0.26f}, {30, 0, 0});
    piece(w, &root, "Thumb", lp::BevelBox({0.03f, 0.03f, 0.07f}, 0.01f), lp::Paint(pal::kSkin),
          {-side * 0.055f, 0.0f, 0.22f}, {0, side * 25, 0});
    return root;
}

// A tool starts hidden to match the rotator's initial Free state. Its player sits on the tool's
// own object, where FPSHandRotator finds it when work begins.
SceneObject& tool(engine::World& w, SceneObject& grip, const char* name, engine::AnimationClipRef work) {
    SceneObject& o = w.createObject(name, &grip);
    o.addComponent<engine::AnimationPlayer>().addClip(std::move(work));
    o.setActive(false);
    return o;
}

void buildWrench(engine::World& w, SceneObject& t) {
    auto steel = lp::Paint(pal::kSteel, "steel");
    auto grip = lp::Paint(pal::kBrick, "rubber");
    piece(w, &t, "Handle", lp::BevelBox({0.03f, 0.018f, 0.2f}, 0.006f), steel, {0, 0.06f, 0.02f}, {-60, 0, 0});
    piece(w, &t, "Grip", lp::BevelBox({0.036f, 0.024f, 0.09f}, 0.008f), grip, {0, 0.0f, -0.02f}, {-60, 0, 0});
    // An open jaw: a block with two prongs.
    piece(w, &t, "Head", lp::BevelBox({0.07f, 0.022f, 0.04f}, 0.006f), steel, {0, 0.15f, 0.08f}, {-60, 0, 0});
    // The prongs end flush with the block: 0.026 plus half of 0.018 is 0.035, half the block's
    // width of 0.07. Between them an opening of 0.034 remains.
    piece(w, &t, "JawL", lp::BevelBox({0.018f, 0.022f, 0.05f}, 0.005f), steel, {-0.026f, 0.175f, 0.1f}, {-60, 0, 0});
    piece(w, &t, "JawR", lp::BevelBox({0.018f, 0.022f, 0.05f}, 0.005f), steel, {0.026f, 0.175f, 0.1f}, {-60, 0, 0});
}

void buildHammer(engine::World& w, SceneObject& t) {
    auto wood = lp::Paint(pal::kWood, "handle_wood");
    auto steel = lp::Paint(pal::kSlate, "hammer_steel");
    piece(w, &t, "Handle", engine::meshes::cylinder(0.016f, 0.3f, 8), wood, {0, 0.1f, 0.02f}, {-20, 0, 0});
    piece(w, &t, "Head", lp::BevelBox({0.13f, 0.045f, 0.045f}, 0.01f), steel, {0.02f, 0.25f, 0.07f}, {-20, 0, 0});
    // Turned on its side to lie along the head. It spans 0.08 to 0.11 and so sinks 0.005 into the
    // head, which ends at 0.085, leaving no gap.
    piece(w, &t, "Face", engine::meshes::cylinder(0.028f, 0.03f, 10), steel, {0.095f, 0.25f, 0.07f}, {0, 0, 90});
    piece(w, &t, "Claw", lp::Prism(0.03f, 0.05f, 0.07f), steel, {-0.075f, 0.25f, 0.07f}, {0, 0, 90});
}

void buildBroom(engine::World& w, SceneObject& t) {
    auto wood = lp::Paint(pal::kWood, "handle_wood");
    auto bristle = lp::Paint(pal::kMustard, "bristle");
    auto band = lp::Paint(pal::kTeal, "broom_band");
    // Held low and forward, the head on the floor-side of the view.
    piece(w, &t, "Handle", engine::meshes::cylinder(0.014f, 0.95f, 8), wood, {0.02f, -0.17f, 0.33f}, {118, 0, 0});
    piece(w, &t, "Band", lp::BevelBox({0.2f, 0.05f, 0.06f}, 0.012f), band, {0.02f, -0.32f, 0.74f}, {-28, 0, 0});
    piece(w, &t, "Bristles", lp::BevelBox({0.3f, 0.12f, 0.05f}, 0.015f), bristle, {0.02f, -0.41f, 0.78f},
          {-28, 0, 0});
}

// Keeps the view and the hands right for the screen's shape: a phone held upright gets a wider
// vertical field of view (so the sides are not lost) and the hands closer together.
class ViewFit : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    engine::Ref<SceneObject> hands, leftArm, rightArm;
    // The lower limit of the field of view; it matches the value BuildHero() gives the camera.
    float baseFieldOfView = 68;

    void lateUpdate() override {
        engine::Camera* c = camera.get();
        if (!c) return;
        const float aspect = c->aspect();
        // Works only when the shape has changed; the initial -1 lets the first valid frame
        // through. The negated test also turns away an aspect that is not a number.
        if (!(aspect > 0) || aspect == lastAspect_) return;
        lastAspect_ = aspect;
        // At least 62 degrees across, at most 95 up and down.
        const float needed = 2 * std::atan(std::tan(31 * engine::kDegToRad) / aspect) * engine::kRadToDeg;
        // At 16:9 the needed angle is about 37, so the base of 68 holds; at 0.75 it is about 77
        // and is used as it is. Below an aspect of about 0.55 the limit of 95 wins, and the view
        // across drops under 62 degrees.
        c->fieldOfView = std::clamp(needed, baseFieldOfView, 95.0f);
        // Full spread from an aspect of 1.3 upwards, 0.75 at 0.975, and no less than 0.55 on
        // narrow screens.
        const float spread = std::clamp(aspect / 1.3f, 0.55f, 1.0f);
        // Upright, the wide view would blow the hands up: they shrink about their own place
        // (scaling about the eye would change nothing on the screen).
        if (hands) {
            // Maps the range 0.55 to 1 onto itself, so a spread of 0.75 gives a scale of 0.75.
            const float scale = 0.55f + 0.45f * (spread - 0.55f) / 0.45f;
            hands->setLocalScale({scale, scale, scale});
        }
        for (auto* arm : {leftArm.get(), rightArm.get()}) {
            if (!arm) continue;
            engine::Vec3 p = arm->localPosition();
            // Starts again from the full 0.2 instead of the present offset, so repeated screen
            // turns do not squeeze the arms ever closer. The sign keeps each arm on its side.
            p.x = (p.x < 0 ? -0.2f : 0.2f) * spread;
            arm->setLocalPosition(p);
        }
    }

private:
    float lastAspect_ = -1;
};

}  // namespace

HeroRig BuildHero(engine::World& world, const HeroOptions& options) {
    HeroRig rig;
    const int layer = world.layers().define(kPlayerLayer);
    // The mover and the Body capsule occupy the same space; without this they could collide with
    // each other.
    if (auto* physics = world.service<engine::PhysicsService>()) physics->setLayerCollision(layer, layer, false);
    // Clears the player's bit and leaves the others set: for layer 3 the bit removed is 8.
    const engine::LayerMask notPlayer = engine::kAllLayers & ~(1u << unsigned(layer));

    SceneObject& root = world.createObject("Hero");
    root.setTag("Player");
    root.setLayer(layer);
    root.setPosition(options.position);
    rig.root = &root;

    auto& mover = root.addComponent<engine::CharacterMover>();
    mover.setRadius(0.35f);
    mover.setHeight(1.8f);
    // Half the height of 1.8, so the capsule's bottom is at the root's origin and options.position
    // is where the feet stand.
    mover.setCenter({0, 0.9f, 0});
    mover.skinWidth = 0.04f;
    mover.stepOffset = 0.3f;
    rig.mover = &mover;

    SceneObject& body = world.createObject("Body", &root);
    body.setLayer(layer);
    // A little slimmer and shorter than the mover: it runs from 0.02 to 1.78 above the feet and
    // stays inside the mover's outline.
    auto& capsule = body.addComponent<engine::CapsuleCollider>(0.33f, 1.76f);
    capsule.setCenter({0, 0.9f, 0});

    // With sound off the source still exists but has no clip, so the controller is wired the same
    // way in both cases.
    auto& steps = root.addComponent<engine::AudioSource>(
        options.withSound ? game::GameAssets::of(world).clip(game::clips::kFootstep) : nullptr);
    steps.setVolume(0.55f);

    // Eyes, camera and hands.
    SceneObject& look = world.createObject("Look", &root);
    look.setLocalPosition({0, kEyeHeight, 0});
    rig.look = &look;
    // The camera has an object of its own below Look because CameraScript turns Look while a shake
    // shifts the camera's local position; on one object a shake would move the eye point itself.
    SceneObject& camObject = world.createObject("Main Camera", &look);
    camObject.setTag("MainCamera");
    auto& camera = camObject.addComponent<engine::Camera>();
    camera.fieldOfView = 68;
    // The hands' origin is only about 0.21 ahead of the eye, 0.3 times the scale of 0.7, so the
    // near plane has to be closer than that.
    camera.nearClipPlane = 0.05f;
    camera.farClipPlane = 600;
    camObject.addComponent<engine::AudioListener>();
    rig.mainCamera = &camObject;

    SceneObject& fps = world.createObject("FPSHands", &camObject);
    // The fixed size is set on this parent because ViewFit overwrites the scale of Hands below it.
    fps.setLocalScale({0.7f, 0.7f, 0.7f});
    SceneObject& hands = world.createObject("Hands", &fps);
    hands.setLocalPosition({0, -0.23f, 0.3f});
    auto& bob = hands.addComponent<engine::AnimationPlayer>();
    bob.addClip(game::ClipFactory::handBob());
    rig.hands = &fps;
    SceneObject& left = arm(world, hands, -1);
    SceneObject& right = arm(world, hands, 1);
    auto& fit = camObject.addComponent<ViewFit>();
    fit.camera = &camera;
    fit.hands = hands.ref();
    fit.leftArm = left.ref();
    fit.rightArm = right.ref();
    SceneObject& grip = world.createObject("Grip", &right);
    grip.setLocalPosition({0, -0.01f, 0.21f});
    // The opposite of the right arm's angles, which nearly cancels its tilt, so the tools can be
    // laid out almost square to the view. The position is close to the palm's.
    grip.setLocalEulerAngles({8, 10, -6});
    SceneObject& wrench = tool(world, grip, "Wrench", game::ClipFactory::wrenchWork());
    buildWrench(world, wrench);
    SceneObject& hammer = tool(world, grip, "Hammer", game::ClipFactory::hammerWork());
    buildHammer(world, hammer);
    SceneObject& broom = tool(world, grip, "Broom", game::ClipFactory::broomWork());
    buildBroom(world, broom);
    auto& handRotator = fps.addComponent<FPSHandRotator>();
    // Hiding switches off Hands, while the rotator sits on its parent FPSHands, so its own object
    // stays active and can show the hands again.
    handRotator.Hands_Parent = hands.ref();
    handRotator.Wrench = wrench.ref();
    handRotator.Hammer = hammer.ref();
    handRotator.Broom = broom.ref();
    rig.handRotator = &handRotator;

    auto& cameraScript = look.addComponent<CameraScript>();
    // Set before start() runs, so the script takes this camera's rest position and does not search
    // for a main camera.
    cameraScript.MainCamera = camObject.ref();
    if (options.phoneLook) {
        // Pixels of finger travel per frame, over the frame's duration: about a quarter of a
        // degree per pixel on a phone.
        cameraScript.horizontalRotationSpeed = 15;
        // At 60 frames a second this is 11/60, about 0.18 degrees per pixel, against 0.25
        // sideways.
        cameraScript.verticalRotationSpeed = 11;
    } else {
        // "Mouse X" is a tenth per pixel: a quarter of a degree per pixel, a little less up and down.
        cameraScript.horizontalRotationSpeed = 2.4f;
        cameraScript.verticalRotationSpeed = 1.9f;
        cameraScript.gamepadLookSpeed = 60;  // 145 degrees a second at full right stick
    }
    rig.camera = &cameraScript;

    auto& movement = root.addComponent<FirstPersonController>();
    // Look, not the camera object, since Look is what CameraScript turns.
    movement.Camera = look.ref();
    movement.GroundLayers = notPlayer;
    // Reaches 0.16 below the feet. Being narrower than the mover's 0.35, the sphere does not take
    // a wall beside the hero for ground.
    movement.GroundedRadius = 0.3f;
    movement.animation_Hand = &bob;
    movement.audioSourceWalk = &steps;
    rig.movement = &movement;

    auto& push = root.addComponent<BasicRigidBodyPush>();
    // Pushing is off by default, so without this line loose bodies would stay put.
    push.canPush = true;
    push.pushLayers = notPlayer;

    auto& hero = root.addComponent<HeroPlayerScript>();
    hero.firstPersonController = &movement;
    hero.characterController = &mover;
    hero.CapsuleCollider = &capsule;
    hero.FPSHands = fps.ref();
    hero.LayersToCheck = notPlayer;
    rig.hero = &hero;

    rig.tools = &root.addComponent<ToolBelt>();

    SceneObject& board = world.createObject("Sound Board");
    auto& boardSource = board.addComponent<engine::AudioSource>();
    boardSource.setVolume(0.9f);
    auto& sounds = board.addComponent<AudioManager>();
    // Without sound the manager still exists, so code that asks for its Instance finds one.
    if (options.withSound) sounds.LoadSynthesizedClips(world);
    rig.sounds = &sounds;

    root.setEulerAngles({0, options.headingDegrees, 0});
    // CameraScript::start() takes its first heading from Look, and the body later copies Look's
    // heading, so both have to agree. The root is turned first because turning it afterwards would
    // carry Look along. A heading of 200 is read back as -160, the same direction.
    look.setEulerAngles({0, options.headingDegrees, 0});
    return rig;
}

}  // namespace Kestrelway
