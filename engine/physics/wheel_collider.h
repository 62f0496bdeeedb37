#pragma once
// A raycast wheel on a rigid body: the ray runs down the wheel object's up axis from its origin
// (the wheel centre at full compression) over suspension distance + radius. The service applies
// suspension and tyre forces at the contact point, and the reaction to a dynamic ground body.
//
// Slip units (both dimensionless):
//   forwardSlip  = (wheel surface speed - ground speed along the wheel) / max(|either|, 1 m/s).
//                  0 rolling freely, towards +1 spinning in place, -1 locked while sliding forward.
//   sidewaysSlip = sideways ground speed / max(ground speed, 1 m/s), the sine of the slip angle;
//                  positive when the tyre slides towards the wheel's right.
// The friction curves map |slip| to a friction coefficient: grip is available in full up to the
// extremum, then falls to the asymptote value, so a spinning, locked or sliding tyre grips less.

#include "engine/core/object.h"

namespace engine {

class Rigidbody;
class Collider;

namespace physics_detail {
struct Impl;
}

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;  // multiplies the whole curve (surface grip)

    // Friction coefficient at |slip|; full grip below the extremum.
    float evaluate(float slip) const;
};

struct SuspensionSpring {
    float spring = 35000;       // newtons per metre
    float damper = 4500;        // newton seconds per metre
    float targetPosition = 0.5f;  // rest point along the travel: 0 fully extended, 1 compressed
};

struct WheelHit {
    Vec3 point;
    Vec3 normal;            // zero while the wheel is in the air
    Vec3 forwardDir;        // the tyre's rolling direction on the ground
    Vec3 sidewaysDir;
    float force = 0;        // suspension force (newtons)
    float forwardSlip = 0;  // see the top of this file for the units
    float sidewaysSlip = 0;
    Collider* collider = nullptr;
};

class WheelCollider : public Component {
public:
    float radius = 0.5f;              // metres
    float suspensionDistance = 0.3f;  // metres of travel
    float mass = 20;                  // kilograms, for the wheel's spin inertia
    float wheelDampingRate = 0.25f;   // newton metre seconds of rolling resistance
    float forceAppPointDistance = 0;  // tyre forces act this far above the contact point
    Vec3 center{};                    // in the wheel object's local space
    SuspensionSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // Newton metres; positive drives forward. Brake torque is a magnitude.
    float motorTorque = 0;
    float brakeTorque = 0;
    // Degrees about the wheel object's up axis; positive steers right.
    float steerAngle = 0;

    bool isGrounded() const { return grounded_; }
    // False (and `hit` cleared) while the wheel is in the air.
    bool getGroundHit(WheelHit& hit) const;
    // The wheel model's pose: centre with the suspension travel, rotation with steer and spin.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    // Spin in revolutions per minute, and in radians per second (positive rolling forward).
    float rpm() const;
    float angularVelocity() const { return omega_; }
    Rigidbody* attachedRigidbody() const;
    // Current compression of the suspension, 0 (extended) .. suspensionDistance.
    float compression() const { return compression_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend struct physics_detail::Impl;

    bool grounded_ = false;
    bool warnedNoService_ = false;
    bool warnedBadInput_ = false;
    float omega_ = 0;
    float spinDegrees_ = 0;
    float compression_ = 0;
    float lastCompression_ = 0;
    float hitDistance_ = 0;
    WheelHit hit_;
    Ref<Rigidbody> body_;
    Ref<Collider> hitCollider_;
};

}  // namespace engine
