#pragma once
// An upright capsule moved by code, not by forces: `move` sweeps it through the world, stops a
// skin width short of what it hits and slides along it, steps up ledges no higher than the step
// offset and refuses slopes steeper than the slope limit. Moving bodies bump into it as into a
// kinematic body; it pushes nothing itself (listeners decide that, see MoverHitListener).

#include "engine/physics/collider.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class CharacterMover;

// Bits returned by CharacterMover::move.
struct MoverFlags {
    static constexpr uint32_t None = 0;
    static constexpr uint32_t Sides = 1u << 0;
    static constexpr uint32_t Above = 1u << 1;
    static constexpr uint32_t Below = 1u << 2;
};

struct MoverHit {
    CharacterMover* mover = nullptr;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the hit collider's body, null for static scenery
    SceneObject* object = nullptr;   // the hit collider's object
    Vec3 point;
    Vec3 normal;         // surface normal at the hit, towards the mover
    // Unit direction and length of the part of the move that met the collider: across for what
    // is walked into, down for the ground landed on, up for what is bumped from below.
    Vec3 moveDirection;
    float moveLength = 0;
};

// Components on the mover's object that implement this hear of every collider hit by a move,
// after the move is complete.
class MoverHitListener {
public:
    virtual ~MoverHitListener() = default;
    virtual void onMoverHit(const MoverHit& hit) = 0;
};

class CharacterMover : public Collider {
public:
    CharacterMover() : Collider(ColliderShape::Mover) {}

    float radius() const { return radius_; }
    void setRadius(float radius);
    // End to end, caps included; never less than twice the radius.
    float height() const { return height_; }
    void setHeight(float height);

    float skinWidth = 0.08f;
    float stepOffset = 0.3f;
    float slopeLimit = 45;  // degrees
    float minMoveDistance = 0.001f;

    // Also called for every hit, after the listeners on the object.
    std::function<void(const MoverHit&)> onMoverHit;

    // Moves by `displacement` (world space, metres); returns MoverFlags of what was touched.
    // A disabled or inactive mover does not move.
    uint32_t move(Vec3 displacement);
    bool isGrounded() const { return grounded_; }
    uint32_t collisionFlags() const { return flags_; }
    // Displacement of the last move divided by the time step it happened in.
    Vec3 velocity() const { return velocity_; }

private:
    friend struct physics_detail::Impl;

    float radius_ = 0.5f;
    float height_ = 2.0f;
    bool grounded_ = false;
    uint32_t flags_ = 0;
    Vec3 velocity_{};
    std::vector<MoverHit> hits_;
};

}  // namespace engine
