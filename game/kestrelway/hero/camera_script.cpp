/*
 * Mouse, stick or pad input builds up in h and v, which lateUpdate() clamps, turns into a rotation
 * and eases the camera transform towards. start() has to run first: it takes both angles from the
 * object's present rotation and records the rest position that shakes are measured from. A shake
 * moves only the main camera's local position, so it does not disturb the smoothed turning.
 * ShakableObject is separate and wobbles its own object around the position it had in awake().
 */
#include "game/kestrelway/hero/camera_script.h"

#include "engine/core/random.h"
#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/touch_controls.h"

#include <cmath>

namespace Kestrelway {

namespace {

// Angles as a person reads them: a camera pitched 10 degrees up is -10, not 350.
float signedDegrees(float degrees) {
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // 350 becomes -10, -190 becomes 170, and -180 becomes 180.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// Four zeros are no valid rotation, so they can mark a smoothRotation that has not been set yet.
bool isZero(const engine::Quat& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0; }

}  // namespace

void CameraScript::awake() { engine::setInstance(Instance, *this); }

void CameraScript::start() {
    engine::SceneObject& self = object();
    const engine::Vec3 e = self.eulerAngles();
    h = signedDegrees(e.y);
    v = signedDegrees(e.x);
    cameraTransform = self.ref();
    t = viewTarget;
    if (!MainCamera) {
        if (engine::Camera* main = engine::Camera::main()) MainCamera = main->object().ref();
    }
    // Read once, before a shake has moved the camera; read in mid-shake, it would make the offset
    // permanent.
    if (MainCamera) firstPosition = MainCamera->localPosition();
    started_ = true;
    if (gamepadLookSpeed >= 0) {
        if (auto* input = world().service<engine::InputService>()) {
            // The old value is kept for onDestroy(), where a negative one means that nothing was
            // replaced.
            previousGamepadLookSpeed_ = input->gamepadLookSpeed;
            input->gamepadLookSpeed = gamepadLookSpeed;
        }
    }
}

void CameraScript::onDestroy() {
    if (previousGamepadLookSpeed_ >= 0) {
        if (auto* input = world().service<engine::InputService>()) input->gamepadLookSpeed = previousGamepadLookSpeed_;
    }
}

// Wraps at most once and then clamps. A heading of 365 becomes 5 and can go on turning, while a
// pitch of 70 is held at 60.
float CameraScript::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return engine::mathf::clamp(angle, min, max);
}

// An S-curve from 1/81 at speed 0 up towards 1. The default damping of 0.75 passes in 133.3 and
// gets about 0.15, the share of the remaining turn made in one lateUpdate(); a larger damping
// gives a smaller share.
float CameraScript::TimeSignature(float speed) { return 1.0f / (1.0f + 80.0f * std::exp(-0.02f * speed)); }

void CameraScript::lateUpdate() {
    engine::World& w = world();
    const float s = w.settings().getFloat("MouseSensivity", 1.0f);
    const float dt = w.time().deltaTime;
    if (AdvancedGameManager::CurrentControllerType(w) == ControllerType::Mobile) {
        if (const Touchpad* pad = Touchpad::Instance.get()) {
            h += pad->HorizontalValue * horizontalRotationSpeed * dt * s;
            v -= pad->VerticalValue * verticalRotationSpeed * dt * s;
        }
    } else if (auto* input = w.service<engine::InputService>()) {
        // The mouse axes are this frame's movement; the right stick reaches them already scaled
        // by the frame's duration, so both turn alike at any frame rate.
        h += input->getAxis("Mouse X") * horizontalRotationSpeed * s;
        // Subtracted because positive pitch looks down.
        v -= input->getAxis("Mouse Y") * verticalRotationSpeed * s;
    }
    h = ClampAngle(h, -360, 360);
    v = ClampAngle(v, minVerticalAngle, maxVerticalAngle);

    engine::SceneObject* target = cameraTransform ? cameraTransform.get() : &object();
    // The first frame starts from the present rotation, as there is nothing valid to blend from.
    if (isZero(smoothRotation)) smoothRotation = target->rotation();
    newRotation = engine::Quat::euler(v, h, 0);
    smoothRotation = engine::Quat::slerp(smoothRotation, newRotation, TimeSignature(100 / rotationDampening));
    // Blending between two headings and pitches can bring in some roll; rebuilding from pitch and
    // heading alone keeps the horizon level.
    const engine::Vec3 e = smoothRotation.eulerAngles();
    smoothRotation = engine::Quat::euler(e.x, e.y, 0);
    target->setRotation(smoothRotation);

    if (fCamShakeImpulse > 0) shakeCamera();
}

void CameraScript::shakeCamera() {
    float& impulse = fCamShakeImpulse;
    engine::SceneObject* camera = MainCamera.get();
    if (camera) {
        // Offsets around where the camera started, so shake after shake never drifts the view.
        const engine::Vec3 offset{engine::Random::range(-impulse, impulse), engine::Random::range(-impulse, impulse),
                                  engine::Random::range(-impulse, impulse)};
        camera->setLocalPosition(firstPosition + offset * 0.25f);
    }
    // The impulse fades in proportion to itself: from 1 it takes a little over a second to reach
    // 0.01, where it is cut to 0. A frame longer than a quarter of a second would make it
    // negative, and the next line turns that into 0 too.
    impulse -= world().time().deltaTime * impulse * 4;
    if (impulse != 0 && impulse < 0.01f) impulse = 0;
    if (impulse <= 0 && camera) camera->setLocalPosition(firstPosition);
}

// Until start() has run, firstPosition is still zero and would pull the camera to its parent's
// origin, hence the started_ test.
void CameraScript::onDisable() {
    // A frozen view rests where the camera belongs, not at a shake's last offset.
    if (started_ && MainCamera) MainCamera->setLocalPosition(firstPosition);
}

void ShakableObject::registerOperations(engine::OperationTableBuilder<ShakableObject>& ops) {
    ops.add("Shake", &ShakableObject::Shake);
}

void ShakableObject::awake() { startingPos = object().position(); }

void ShakableObject::Shake() { amount = engine::Random::value() < 0.5f ? 0.1f : -0.1f; }

void ShakableObject::update() {
    if (amount == 0) return;
    const float wave = std::sin(float(world().time().time) * speed) * amount;
    object().setPosition(startingPos + engine::Vec3{wave, wave * 0.5f, wave});
    // Loses 2.5 percent per update, so 0.1 needs about 273 updates to fall below the cut-off.
    amount -= amount * 0.025f;
    // The decay alone never reaches zero; settle once it can no longer be seen.
    if (std::fabs(amount) < 1e-4f) {
        amount = 0;
        object().setPosition(startingPos);
    }
}

}  // namespace Kestrelway
