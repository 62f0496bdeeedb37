#pragma once
// The player's armed car: the per-step driving model on four raycast wheels, its simulated gears
// and revs for the engine sound, brake and reverse lights, health, damage and the explosion.

#include "engine/core/object.h"
#include "engine/core/world.h"

#include <array>
#include <cstdint>
#include <limits>

namespace engine {
class MeshRenderer;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace Ironrunner {

class WheelEffects;

class CarController : public engine::Component {
public:
    // Scene values. Wheel arrays share one order: 0 and 1 the steered front axle, 2 and 3 the
    // hand-braked rear axle; within an axle the first is the wheel the anti-roll force pushes down.
    std::array<engine::Ref<engine::SceneObject>, 4> _wheelMeshes{};
    std::array<engine::Ref<engine::WheelCollider>, 4> wheelColliders{};
    std::array<engine::Ref<WheelEffects>, 4> _wheelEffects{};
    engine::Ref<engine::MeshRenderer> _brakeLightMeshRenderer;
    engine::Ref<engine::MeshRenderer> _reverseLightMeshRenderer;
    engine::ObjectTemplate ExplosionParticle;
    static inline engine::Ref<CarController> Instance;
    int32_t Health = 100;
    engine::Vec3 _centerOfMassOffset{};
    float _maximumSteerAngle = 0;
    float _fullTorqueOverAllWheels = 0;
    float _reverseTorque = 0;
    float _maxHandbrakeTorque = 0;
    float _topSpeed = 200;
    float _revRangeBoundary = 1;
    float _slipLimit = 0;
    float _brakeTorque = 0;
    float _smoothInputSpeed = 0.2f;
    static inline int32_t NumberOfGears = 5;
    float _antiRollVal = 3500;
    float _downForce = 100;
    float _steerHelper = 0;
    float _tractionControl = 0;
    float _steerAngle = 0;
    int32_t _gearNum = 0;
    float _gearFactor = 0;
    float _oldRotation = 0;
    float _currentTorque = 0;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Vec2 _currentInputVector{};
    engine::Vec2 _smoothInputVelocity{};
    int32_t _emissionPropertyId = 0;
    float _currentMaxSteerAngle = 0;
    engine::ObjectTemplate crushingParticle;

    // Read-only accessors.
    float BrakeInput() const { return brakeInput_; }
    float Revs() const { return revs_; }
    float AccelInput() const { return accelInput_; }

    float LastParticleTime = 0;
    engine::Vec2 input{};
    float footBrake = 0;
    float handBrake = 0;  // also written by the on-screen hand-brake button
    float speed = 0;      // km/h measured by the last speed cap

    // km/h, measured on each read.
    float CurrentSpeed() const;
    float MaxSpeed() const { return _topSpeed; }
    float CurrentSteerAngle() const { return _steerAngle; }

    void awake() override;
    void onContactEnter(const engine::Contact& contact) override;
    void onContactStay(const engine::Contact& contact) override;

    // One physics step of the driving model; PlayerInput calls it every step.
    void Move();
    void GetDamage(int Damage);
    void ExplodeCar();

    void SteerHelper();
    void ApplyDrive(float accel, float footBrake);
    void CapSpeed();
    void CalculateRevs();
    void CalculateGearFactor();
    void GearChanging();
    void AddDownForce();
    void CheckForWheelSpin();
    void TractionControl();
    void AdjustTorque(float forwardSlip);
    void AntiRoll();
    void SetSteerAngle();
    bool AnySkidSoundPlaying() const;
    void TurnBrakeLightsOn();
    void TurnBrakeLightsOff();
    void TurnReverseLightsOn();
    void TurnReverseLightsOff();

    static float CurveFactor(float factor) { return 1 - (1 - factor) * (1 - factor); }
    static float UnclampedLerp(float from, float to, float value) { return (1 - value) * from + value * to; }

private:
    bool movingForward() const;

    float brakeInput_ = 0;
    float revs_ = 0;
    float accelInput_ = 0;
};

}  // namespace Ironrunner
