#pragma once
// A body that moves under physics (or, kinematic, follows its object and pushes others). Its
// shape is every collider on its object and below it that has no body of its own nearer.

#include "engine/core/object.h"

#include <cstdint>

namespace engine {

class PhysicsService;

namespace physics_detail {
struct BodyState;
struct Impl;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // metres per second squared, over the next step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

// Movement constraints; combine with |. Position axes are world axes, rotation axes too.
struct RigidbodyConstraints {
    static constexpr uint32_t None = 0;
    static constexpr uint32_t FreezePositionX = 1u << 1;
    static constexpr uint32_t FreezePositionY = 1u << 2;
    static constexpr uint32_t FreezePositionZ = 1u << 3;
    static constexpr uint32_t FreezeRotationX = 1u << 4;
    static constexpr uint32_t FreezeRotationY = 1u << 5;
    static constexpr uint32_t FreezeRotationZ = 1u << 6;
    static constexpr uint32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
    static constexpr uint32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
    static constexpr uint32_t FreezeAll = FreezePosition | FreezeRotation;
};

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    explicit Rigidbody(float mass) { setMass(mass); }
    ~Rigidbody() override;

    // Kilograms; zero, negative or non-finite values are refused with a warning.
    float mass() const { return mass_; }
    void setMass(float mass);
    // Linear and angular drag per second (0 none).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);

    // World space, metres per second.
    Vec3 velocity() const;
    void setVelocity(Vec3 velocity);
    // World space, radians per second.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 velocity);
    // Velocity of the body at a world point.
    Vec3 getPointVelocity(Vec3 worldPoint) const;

    // Centre of mass in the object's local space (unscaled). Until set it follows the colliders.
    Vec3 centerOfMass() const;
    void setCenterOfMass(Vec3 localPoint);
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool useGravity);
    uint32_t constraints() const { return constraints_; }
    void setConstraints(uint32_t constraints);

    // Forces in world space unless "relative" (the body's local axes).
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A push away from `center` lowered by `upwardsModifier` (which lifts what it throws), scaled
    // by 1 - distance / radius and nothing beyond the radius. A radius of 0 reaches everywhere
    // at full strength. Distance is measured from `center` to the body's centre of mass.
    void addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    // The body's pose (centre of the object, not the centre of mass).
    Vec3 position() const;
    Quat rotation() const;
    // Kinematic bodies: move there during the next step, pushing what is in the way.
    // Dynamic bodies: teleport.
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend struct physics_detail::Impl;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    bool comSet_ = false;
    bool warnedNoService_ = false;
    uint32_t constraints_ = RigidbodyConstraints::None;
    Vec3 com_{};
    // Kept while the body is out of the physics world.
    Vec3 velocity_{};
    Vec3 angularVelocity_{};
    Vec3 pendingForce_{};
    Vec3 pendingTorque_{};
    Vec3 pendingImpulse_{};
    Vec3 pendingAngularImpulse_{};
    PhysicsService* service_ = nullptr;
    physics_detail::BodyState* state_ = nullptr;
};

}  // namespace engine
