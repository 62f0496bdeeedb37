#pragma once
// The first-person view: turns the look camera from the mouse (or the right stick) on desktop and
// from the look pad on phones, smoothed and held within the pitch limits, and shakes the main
// camera after a hit. ShakableObject wobbles any object briefly around where it was created.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Kestrelway {

class CameraScript : public engine::Component {
public:
    static inline engine::Ref<CameraScript> Instance;
    static constexpr int kExecutionOrder = 0;

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

    static float ClampAngle(float angle, float min, float max);
    static float TimeSignature(float speed);
    void shakeCamera();
    void ReAssign() { viewTarget = t; }

    float horizontalRotationSpeed = 250;
    float verticalRotationSpeed = 150;
    float rotationDampening = 0.75f;
    float minVerticalAngle = -60;
    float maxVerticalAngle = 60;
    float h = 0;  // heading, degrees
    float v = 0;  // pitch, degrees; positive looks down
    engine::Quat newRotation = engine::Quat::identity();
    engine::Quat smoothRotation{0, 0, 0, 0};
    engine::Ref<engine::SceneObject> cameraTransform;
    float fCamShakeImpulse = 0;
    engine::Ref<engine::SceneObject> viewTarget;
    // The camera that shakes (its local position); the main camera's object when not set.
    engine::Ref<engine::SceneObject> MainCamera;
    // Degrees per second at full right stick before the sensitivity, in "Mouse X" units; below 0
    // the input service's own setting stays. Restored when the camera goes.
    float gamepadLookSpeed = -1;

    engine::Vec3 startingCameraPosition() const { return firstPosition; }

private:
    engine::Vec3 firstPosition{};
    engine::Ref<engine::SceneObject> t;
    float previousGamepadLookSpeed_ = -1;
    bool started_ = false;
};

class ShakableObject : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<ShakableObject>& ops);

    void awake() override;
    void update() override;
    void Shake();

    float currentAmount() const { return amount; }
    void setAmount(float a) { amount = a; }

private:
    float speed = 12;
    float amount = 0;
    engine::Vec3 startingPos{};
};

}  // namespace Kestrelway
