/*
 * Answers ray, sphere overlap and sphere sweep queries against the Bullet world. The public
 * methods turn the trigger option into a bool and forward to Impl, which rejects bad input, calls
 * ensureSynced and runs a Bullet test with a callback object made for that one query. The
 * callbacks filter objects through queryAccepts and gather what Bullet reports; colliderOf then
 * maps an object and part index to a Collider.
 */
#include "engine/core/log.h"
#include "engine/physics/internal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace engine {
namespace physics_detail {

namespace {

// Stands in for an infinite distance: the ray's end point is origin + direction * length, which
// has to be finite.
constexpr float kMaxQueryDistance = 1e5f;

// A layer outside 0..31 has no bit in the mask and is accepted whatever the mask says. The range
// test comes first because shifting by such a value is undefined. Layer 3 tests bit value 8.
bool queryAccepts(const Proxy* p, LayerMask mask, bool triggers) {
    if (!p || p->empty) return false;
    if (p->kind == ProxyKind::Trigger && !triggers) return false;
    int layer = p->layer;
    return layer < 0 || layer >= 32 || (mask & (1u << layer));
}

float clampDistance(float d) { return std::isfinite(d) ? std::min(d, kMaxQueryDistance) : kMaxQueryDistance; }

// Works in two modes. For the closest hit it lowers m_closestHitFraction as hits arrive, which
// lets Bullet skip anything farther; with `all` set the fraction stays put, so farther hits are
// still reported.
struct RayCallback : btCollisionWorld::RayResultCallback {
    const Impl* impl = nullptr;
    LayerMask mask = kAllLayers;
    bool triggers = false;
    bool all = false;
    btVector3 from, to;
    struct Hit {
        const btCollisionObject* object;
        int index;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* p) const override {
        return queryAccepts(proxyOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Bullet hands over some normals in the object's local space; those are rotated to world
        // space before the direction test.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A ray that starts inside a shape does not hit it.
        if (r.m_hitFraction <= 0 && n.dot(to - from) >= 0) return m_closestHitFraction;
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        if (all) {
            hits.push_back({r.m_collisionObject, index, r.m_hitFraction, n.normalized()});
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
        // Strictly less, so of two hits at the same fraction the first reported stays. assign
        // keeps the list at one entry, which is why raycast can read front() as the closest.
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            hits.assign(1, {r.m_collisionObject, index, r.m_hitFraction, n.normalized()});
        }
        return m_closestHitFraction;
    }
};

// `dir` must be unit length for the point to lie at `distance`. The proxy is dereferenced
// unchecked because queryAccepts has already turned away objects without one. When colliderOf
// finds nothing, all three pointers are null.
RaycastHit makeHit(const Impl& impl, const btCollisionObject* o, int index, float distance, Vec3 origin, Vec3 dir,
                   const btVector3& normal) {
    RaycastHit h;
    const Proxy* p = proxyOf(o);
    h.collider = impl.colliderOf(*p, index);
    h.rigidbody = h.collider ? h.collider->attachedRigidbody() : nullptr;
    h.object = h.collider ? &h.collider->object() : nullptr;
    h.distance = distance;
    h.point = origin + dir * distance;
    h.normal = fromBt(normal);
    return h;
}

}  // namespace

// Pass either `closest` or `all`, not both: with `all` set the hits are still unsorted when
// front() is read. The outputs are left untouched when it returns false.
bool Impl::raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask, bool triggers, RaycastHit* closest,
                   std::vector<RaycastHit>* all) {
    if (!origin.isFinite() || !dir.isFinite() || std::isnan(maxDistance)) {
        Log::warning("Raycast ignored: non-finite origin, direction or distance");
        return false;
    }
    Vec3 d = dir.normalized();
    if (d.lengthSquared() == 0 || maxDistance <= 0) return false;
    ensureSynced();
    // The same length builds the end point and turns fractions back into distances: with a
    // maxDistance of 20, a hit at fraction 0.25 is 5 away.
    float len = clampDistance(maxDistance);
    RayCallback cb;
    cb.impl = this;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.all = all != nullptr;
    cb.from = toBt(origin);
    cb.to = toBt(origin + d * len);
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    dynamics.rayTest(cb.from, cb.to, cb);
    if (cb.hits.empty()) return false;
    if (closest) {
        const auto& h = cb.hits.front();
        *closest = makeHit(*this, h.object, h.index, h.fraction * len, origin, d, h.normal);
    }
    if (all) {
        // Bullet reports hits in the order it visits objects, not by distance. With a length of 10
        // and hits A 0.5, A 0.2, B 0.3 the result is A at 2, then B at 3.
        std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
        size_t start = all->size();
        for (const auto& h : cb.hits) {
            RaycastHit rh = makeHit(*this, h.object, h.index, h.fraction * len, origin, d, h.normal);
            if (!rh.collider) continue;
            bool seen = false;
            for (size_t k = start; k < all->size() && !seen; ++k) seen = (*all)[k].collider == rh.collider;
            if (!seen) all->push_back(rh);  // nearest first, so the first of each collider wins
        }
    }
    return true;
}

namespace {

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const Impl* impl = nullptr;
    const btCollisionObject* self = nullptr;
    LayerMask mask = kAllLayers;
    bool triggers = false;
    bool stopAtFirst = false;
    std::vector<Collider*>* out = nullptr;
    int found = 0;

    bool needsCollision(btBroadphaseProxy* p) const override {
        // Refusing all further candidates is what ends a stop-at-first query early.
        if (stopAtFirst && found > 0) return false;
        return queryAccepts(proxyOf(static_cast<btCollisionObject*>(p->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points where the shapes are near but still apart; those have a
        // positive distance. Exactly 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        // The pair can come in either order, so the query sphere is recognised by address and the
        // other side is used.
        bool first = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* ow = first ? w1 : w0;
        const Proxy* p = proxyOf(ow->getCollisionObject());
        if (!p) return 0;
        int index = first ? index1 : index0;
        // Compound children are named on the wrapper when the point does not carry them.
        if (p->kind == ProxyKind::Body && ow->m_index >= 0) index = ow->m_index;
        Collider* c = impl->colliderOf(*p, index);
        if (!c) return 0;
        // An object may yield several contact points, so the list is searched for duplicates.
        // Without a list each point adds to `found`, which then tells just whether anything was
        // touched.
        if (out) {
            if (std::find(out->begin(), out->end(), c) != out->end()) return 0;
            out->push_back(c);
        }
        ++found;
        return 0;
    }
};

}  // namespace

// Returns the number of colliders appended to `out`, or the callback's count without a list.
// Colliders already in `out` are neither added nor counted again.
int Impl::overlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers, std::vector<Collider*>* out,
                        bool stopAtFirst) {
    if (!center.isFinite() || !std::isfinite(radius)) {
        Log::warning("Sphere overlap ignored: non-finite centre or radius");
        return 0;
    }
    if (radius < 0) {
        Log::warning("Sphere overlap with a negative radius {} uses 0", radius);
        radius = 0;
    }
    ensureSynced();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback cb;
    cb.impl = this;
    cb.self = &query;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.stopAtFirst = stopAtFirst;
    size_t before = out ? out->size() : 0;
    std::vector<Collider*> local;
    // A full count without a caller's list still needs one to tell colliders apart; stop-at-first
    // needs a yes or no and does without.
    cb.out = out ? out : (stopAtFirst ? nullptr : &local);
    dynamics.contactTest(&query, cb);
    return out ? int(out->size() - before) : cb.found;
}

namespace {

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    LayerMask mask = kAllLayers;
    bool triggers = false;
    const btCollisionObject* ignore = nullptr;
    int index = -1;
    btVector3 dir;

    SweepCallback(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to), dir(to - from) {}

    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o == ignore) return false;
        return queryAccepts(proxyOf(o), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir) > 0) return m_closestHitFraction;  // moving away from it
        // Must come before the base call, which lowers m_closestHitFraction to this hit's
        // fraction; afterwards the comparison would fail and `index` would keep its old value.
        if (r.m_hitFraction < m_closestHitFraction)
            index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

}  // namespace

bool Impl::sphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerMask mask, bool triggers,
                      RaycastHit& hit) {
    if (!origin.isFinite() || !dir.isFinite() || !std::isfinite(radius) || std::isnan(maxDistance)) {
        Log::warning("Sphere cast ignored: non-finite input");
        return false;
    }
    Vec3 d = dir.normalized();
    if (d.lengthSquared() == 0 || maxDistance <= 0) return false;
    ensureSynced();
    // Sweeps are capped at 1e4, shorter than the 1e5 of rays.
    float len = std::min(clampDistance(maxDistance), 1e4f);
    btSphereShape sphere(std::max(radius, 1e-4f));
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + d * len));
    SweepCallback cb(from.getOrigin(), to.getOrigin());
    cb.mask = mask;
    cb.triggers = triggers;
    dynamics.convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return false;
    hit = {};
    hit.collider = colliderOf(*proxyOf(cb.m_hitCollisionObject), cb.index);
    hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    hit.object = hit.collider ? &hit.collider->object() : nullptr;
    // This is how far the sphere's centre travels, not the distance to the point: a sphere of
    // radius 0.5 moving straight at a wall 10 away reports about 9.5, with the point at 10.
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = fromBt(cb.m_hitPointWorld);
    hit.normal = fromBt(cb.m_hitNormalWorld.normalized());
    return true;
}

}  // namespace physics_detail

bool PhysicsService::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                             QueryTriggers triggers) {
    return impl_->raycast(origin, direction, maxDistance, mask, triggers == QueryTriggers::Collide, &hit, nullptr);
}

bool PhysicsService::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return impl_->raycast(origin, direction, maxDistance, mask, triggers == QueryTriggers::Collide, &hit, nullptr);
}

int PhysicsService::raycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance,
                               LayerMask mask, QueryTriggers triggers) {
    hits.clear();
    impl_->raycast(origin, direction, maxDistance, mask, triggers == QueryTriggers::Collide, nullptr, &hits);
    // Counted from the list rather than taken from raycast's result, because hits without a
    // collider are left out of the list.
    return int(hits.size());
}

std::vector<RaycastHit> PhysicsService::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                   QueryTriggers triggers) {
    std::vector<RaycastHit> hits;
    raycastAll(origin, direction, hits, maxDistance, mask, triggers);
    return hits;
}

int PhysicsService::overlapSphere(Vec3 center, float radius, std::vector<Collider*>& colliders, LayerMask mask,
                                  QueryTriggers triggers) {
    // Cleared before the query, so rejected input gives an empty list and 0 instead of old
    // results.
    colliders.clear();
    return impl_->overlapSphere(center, radius, mask, triggers == QueryTriggers::Collide, &colliders, false);
}

std::vector<Collider*> PhysicsService::overlapSphere(Vec3 center, float radius, LayerMask mask,
                                                     QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(center, radius, out, mask, triggers);
    return out;
}

bool PhysicsService::checkSphere(Vec3 center, float radius, LayerMask mask, QueryTriggers triggers) {
    return impl_->overlapSphere(center, radius, mask, triggers == QueryTriggers::Collide, nullptr, true) > 0;
}

bool PhysicsService::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                                LayerMask mask, QueryTriggers triggers) {
    return impl_->sphereCast(origin, radius, direction, maxDistance, mask, triggers == QueryTriggers::Collide, hit);
}

}  // namespace engine
