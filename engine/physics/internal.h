#pragma once
// Private to the physics service's sources: the only place Bullet is seen.

#include "engine/core/world.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline bool finite(float v) { return std::isfinite(v); }

struct BodyState;
struct ColliderState;

enum class ProxyKind : uint8_t { Static, Body, Trigger, Mover };

// Hung on every collision object we own (its user pointer).
struct Proxy {
    ProxyKind kind = ProxyKind::Static;
    ColliderState* collider = nullptr;  // standalone objects
    BodyState* body = nullptr;          // bodies, and triggers riding on a body
    int layer = 0;
    bool dynamic = false;  // a body moved by the solver
    bool empty = false;    // a body with no shape: collides with nothing
};

inline const Proxy* proxyOf(const btCollisionObject* o) {
    return o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
}

struct ColliderState {
    Collider* collider = nullptr;
    uint32_t id = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    Vec3 cookedScale{0, 0, 0};
    bool cookedConvex = false;
    bool shapeDirty = true;
    bool needsResolve = false;
    bool warnedScale = false;
    bool warnedShape = false;
    float volume = 0;
    BodyState* body = nullptr;  // the body carrying it: as part of its shape, or riding along (triggers)
    bool solidOnBody = false;
    std::unique_ptr<btCollisionObject> object;  // standalone: static scenery, triggers, movers
    bool inWorld = false;
    Proxy proxy;
    uint64_t seenPose = 0;
    btTransform local = btTransform::getIdentity();  // relative to the body's object
    // Whether any component that could hear contacts sits on this collider's side, cached
    // against a signature of the component lists.
    uint64_t listenerSig = 0;
    uint64_t listenerEpoch = 0;  // the world's component epoch when `listeners` was last checked
    const BodyState* listenerBody = nullptr;
    bool listeners = true;
};

struct BodyState {
    Rigidbody* rb = nullptr;
    uint32_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape emptyShape;
    std::vector<ColliderState*> colliders;  // solid colliders, in registration order
    std::vector<ColliderState*> childMap;   // compound child index -> collider
    Proxy proxy;
    Vec3 com{};  // in the object's local frame
    uint64_t seenPose = 0;
    bool shapeDirty = true;
    bool inWorld = false;
    bool warnedEmpty = false;
    bool firstBuild = true;
    bool hasMoveTarget = false;
    Vec3 movePosition{};
    Quat moveRotation{};
    Vec3 preVelocity{};
    btTransform lastGood = btTransform::getIdentity();
    int wheelCount = 0;
    int groundedWheels = 0;
};

struct PairState {
    ColliderState* a = nullptr;  // lower id
    ColliderState* b = nullptr;
    bool trigger = false;
    bool enteredA = false;  // each side hears the exit only if it heard the enter
    bool enteredB = false;
    uint64_t stamp = 0;
};

struct FramePair {
    uint64_t key = 0;
    ColliderState* a = nullptr;
    ColliderState* b = nullptr;
    bool trigger = false;
    size_t firstPoint = 0;
    size_t pointCount = 0;
    Vec3 impulseOnA{};
};

struct WheelScratch {
    BodyState* body = nullptr;
    const btCollisionObject* ground = nullptr;
    Vec3 point{};
    Vec3 normal{};
};

enum class EventType : uint8_t { Enter, Stay, Exit };

struct PairEvent {
    EventType type = EventType::Enter;
    bool trigger = false;
    uint64_t key = 0;
    Ref<Collider> a;
    Ref<Collider> b;
    size_t frameIndex = SIZE_MAX;  // into framePairs, for points
    bool sideA = true;             // exits: which sides to tell
    bool sideB = true;
};

struct Impl;

// Bullet keeps the contacts it predicts for fast bodies in a list of its own; contact collection
// has to tell them apart, since their points lie where the body's swept sphere meets the surface.
struct DynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    bool predicted(const btPersistentManifold* m) const {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
            if (m_predictiveManifolds[i] == m) return true;
        }
        return false;
    }
};

struct OverlapFilter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct Impl {
    explicit Impl(PhysicsService& owner);
    ~Impl();

    PhysicsService& owner;
    World* world = nullptr;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;
    Vec3 gravity{0, -9.81f, 0};
    uint32_t matrix[32];

    uint32_t nextId = 1;
    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<WheelCollider*> wheels;
    std::vector<WheelScratch> wheelScratch;
    std::vector<ColliderState*> pendingResolve;
    std::unordered_map<uint32_t, ColliderState*> live;

    std::unordered_map<uint64_t, PairState> pairs;
    std::vector<FramePair> framePairs;
    std::unordered_map<uint64_t, size_t> frameIndex;
    std::vector<ContactPoint> framePoints;
    std::vector<PairEvent> events;
    std::vector<std::unique_ptr<Contact>> contactScratch;
    int contactDepth = 0;
    uint64_t stepStamp = 0;

    bool dirty = true;
    bool synced = false;
    int64_t syncedFrame = -1;
    double syncedFixedTime = -1;
    bool syncedInFixed = false;

    // Registration (components call these from their lifecycle hooks).
    void attachWorld(World& w);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    void markResolve(ColliderState& cs);
    void colliderChanged(Collider& c);

    // Scene -> physics.
    void sync();
    void ensureSynced();
    void resolve(ColliderState& cs);
    void cook(ColliderState& cs, bool convexNeeded);
    void rebuildBody(BodyState& b, bool warnIfEmpty = true);
    void applyBodyFlags(BodyState& b);
    void updateMass(BodyState& b);
    void syncBody(BodyState& b);
    void syncStandalone(ColliderState& cs);
    void addStandalone(ColliderState& cs);
    void removeStandalone(ColliderState& cs);
    btTransform bodyTransformFromObject(const BodyState& b) const;
    btTransform standaloneTransform(const ColliderState& cs) const;
    BodyState* findBody(const SceneObject& o) const;

    // The step.
    void step(float dt);
    void writeBack();
    void updateWheels(float dt);
    void finishWheels(float dt);
    void collectContacts();
    void dispatchEvents();
    void deliver(EventType type, bool trigger, Collider& self, Collider& other, bool selfIsA, const FramePair* fp);
    void exitPairsOf(ColliderState& cs, std::vector<PairEvent>& out);
    void runEvents(std::vector<PairEvent>& list);

    bool pairAllowed(const Proxy& a, const Proxy& b) const;
    bool listens(ColliderState& cs);
    bool layersCollide(int a, int b) const;
    Collider* colliderOf(const Proxy& p, int index) const;
    void refilterLayer(int layer);

    // Queries.
    bool raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers, RaycastHit* closest,
                 std::vector<RaycastHit>* all);
    int overlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers, std::vector<Collider*>* out,
                      bool stopAtFirst);
    bool sphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerMask mask, bool triggers,
                    RaycastHit& hit);

    // Character mover.
    uint32_t moveCharacter(CharacterMover& m, Vec3 displacement);
};

inline uint64_t pairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

}  // namespace engine::physics_detail
