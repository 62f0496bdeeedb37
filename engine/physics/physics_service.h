#pragma once
// The physics world of one engine World, stepped once per fixed step. Add it with
// `world.addService<PhysicsService>()`; bodies, colliders, wheels and movers find it themselves.

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/service.h"

#include <limits>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

namespace physics_detail {
struct Impl;
}

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    SceneObject* object = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

enum class QueryTriggers { Ignore, Collide };

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

class PhysicsService : public Service {
public:
    PhysicsService();
    ~PhysicsService() override;
    PhysicsService(const PhysicsService&) = delete;
    PhysicsService& operator=(const PhysicsService&) = delete;

    // Before other services, so they see this step's poses.
    int order() const override { return -100; }
    FramePhase phase() const override { return FramePhase::Physics; }
    void fixedStep(World& world, float dt) override;
    // Reports the body count to the frame statistics.
    void endFrame(World& world) override;

    Vec3 gravity() const;
    void setGravity(Vec3 gravity);

    // Whether colliders on these two layers touch (all pairs do at first). Symmetric.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;

    // Closest hit along the ray within maxDistance on the layers of `mask`. Colliders the ray
    // starts inside are not hit.
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfiniteDistance,
                 LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider along the ray, one hit each, nearest first. Returns the count.
    int raycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance = kInfiniteDistance,
                   LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
                                       LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider touching or inside the sphere, once each. Returns the count.
    int overlapSphere(Vec3 center, float radius, std::vector<Collider*>& colliders, LayerMask mask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);
    bool checkSphere(Vec3 center, float radius, LayerMask mask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore);
    // A sphere swept along the ray; the hit is the first surface it touches.
    bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                    float maxDistance = kInfiniteDistance, LayerMask mask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Ignore);

    // Queries see the scene as it was at the first query of the current frame phase (or step);
    // call this after moving objects to make the next query see them at once.
    void syncTransforms();

    size_t bodyCount() const;
    size_t colliderCount() const;

    physics_detail::Impl& impl() { return *impl_; }

private:
    std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace engine
