#pragma once
// Colliders give a scene object its shape in the physics world. A collider belongs to the nearest
// rigid body on its object or above it; without one it is static scenery (code may still move it,
// which teleports it). Triggers never block: they report overlaps through the trigger hooks.

#include "engine/core/object.h"

#include <memory>
#include <vector>

namespace engine {

class PhysicsService;
class Rigidbody;

namespace physics_detail {
struct ColliderState;
struct Impl;
}  // namespace physics_detail

struct ContactPoint {
    Vec3 point;                      // world position, midway between the two surfaces
    Vec3 normal;                     // unit, points from the other collider towards this one
    float separation = 0;            // negative while the shapes overlap (metres)
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a contact hook receives; everything "other" is the far side of the contact.
struct Contact {
    Collider* collider = nullptr;      // the other collider
    SceneObject* object = nullptr;     // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other collider's body, null for static scenery
    Collider* thisCollider = nullptr;  // our own collider in this contact
    std::vector<ContactPoint> points;
    // Our body's velocity minus the other's, both taken before the step that produced the
    // contact (metres per second), so an impact still shows its closing speed.
    Vec3 relativeVelocity;
    // Total impulse the solver applied to our side in the step (newton seconds).
    Vec3 impulse;

    size_t contactCount() const { return points.size(); }
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Mover };

class Collider : public Component {
public:
    ~Collider() override;

    ColliderShape shapeType() const { return shape_; }

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);

    // Offset of the shape from the object's origin, in the object's local space.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 center);

    // Surface response; a body made of several colliders uses its first collider's values.
    float friction() const { return friction_; }
    void setFriction(float friction);
    float bounciness() const { return bounciness_; }
    void setBounciness(float bounciness);

    // The body this collider moves with, or null for static scenery and before registration.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds; false while the collider is not in the physics world.
    bool worldBounds(Vec3& min, Vec3& max) const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}
    // The shape's dimensions changed; it is rebuilt before the next step or query.
    void shapeChanged();
    PhysicsService* service() const { return service_; }

private:
    friend struct physics_detail::Impl;

    ColliderShape shape_;
    Vec3 center_{};
    bool trigger_ = false;
    bool warnedNoService_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0;
    PhysicsService* service_ = nullptr;
    physics_detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(ColliderShape::Box) {}
    explicit BoxCollider(Vec3 size) : Collider(ColliderShape::Box) { size_ = size; }
    // Full edge lengths in the object's local space (before its scale).
    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}
    explicit SphereCollider(float radius) : Collider(ColliderShape::Sphere) { radius_ = radius; }
    // Scaled by the largest axis of the object's scale.
    float radius() const { return radius_; }
    void setRadius(float radius);

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(ColliderShape::Capsule) {}
    CapsuleCollider(float radius, float height) : Collider(ColliderShape::Capsule) {
        radius_ = radius;
        height_ = height;
    }
    float radius() const { return radius_; }
    void setRadius(float radius);
    // End to end, caps included.
    float height() const { return height_; }
    void setHeight(float height);
    // Axis of the capsule in local space: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void setDirection(int axis);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Triangles in the collider object's local space, shared by every collider that uses them.
struct CollisionMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

// A triangle mesh for static scenery and kinematic bodies, or its convex hull (`convex`) for
// bodies that move under physics; a non-convex mesh on a dynamic body is used as its hull.
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(ColliderShape::Mesh) {}
    explicit MeshCollider(std::shared_ptr<const CollisionMesh> mesh, bool convex = false)
        : Collider(ColliderShape::Mesh), mesh_(std::move(mesh)), convex_(convex) {}

    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<const CollisionMesh> mesh);
    void setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    bool convex() const { return convex_; }
    void setConvex(bool convex);

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool convex_ = false;
};

}  // namespace engine
