// The capsule mover: three sweeps per move (up by the step offset, across with sliding, down by
// what was lifted plus any fall), all stopping a skin width short of what they meet.

#include "engine/core/log.h"
#include "engine/physics/internal.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace physics_detail {

namespace {

struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
    const Impl* impl = nullptr;
    const btCollisionObject* self = nullptr;
    int layer = 0;
    int index = -1;
    btVector3 dir;

    MoverSweep(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to), dir(to - from) {}

    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o == self) return false;
        const Proxy* px = proxyOf(o);
        if (!px || px->empty || px->kind == ProxyKind::Trigger) return false;
        return impl->layersCollide(layer, px->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Touching surfaces we are moving along or away from do not block.
        if (n.dot(dir) >= -1e-4f * dir.length()) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction)
            index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

struct Penetration : btCollisionWorld::ContactResultCallback {
    const Impl* impl = nullptr;
    const btCollisionObject* self = nullptr;
    int layer = 0;
    btVector3 push{0, 0, 0};
    float deepest = 0;

    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o == self) return false;
        const Proxy* px = proxyOf(o);
        // Moving bodies get out of the way themselves; only fixed things push the capsule out.
        if (!px || px->empty || px->kind == ProxyKind::Trigger || px->kind == ProxyKind::Mover || px->dynamic)
            return false;
        return impl->layersCollide(layer, px->layer);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (d >= -1e-4f) return 0;
        btVector3 n = cp.m_normalWorldOnB;
        if (w0->getCollisionObject() != self) n = -n;
        if (-d > deepest) {
            deepest = -d;
            push = n * -d;
        }
        return 0;
    }
};

}  // namespace

uint32_t Impl::moveCharacter(CharacterMover& m, Vec3 displacement) {
    ensureSynced();
    ColliderState* cs = m.state_;
    if (!cs || !cs->inWorld || !cs->shape) return MoverFlags::None;
    SceneObject& o = m.object();
    auto* shape = static_cast<btConvexShape*>(cs->shape.get());
    btCollisionObject* self = cs->object.get();
    int layer = o.layer();

    Vec3 start = fromBt(standaloneTransform(*cs).getOrigin());
    Vec3 pos = start;
    const float skin = std::max(0.001f, std::isfinite(m.skinWidth) ? m.skinWidth : 0.08f);
    const float stepOffset = std::isfinite(m.stepOffset) ? std::max(0.0f, m.stepOffset) : 0.0f;
    const float slopeLimit = std::isfinite(m.slopeLimit) ? std::clamp(m.slopeLimit, 0.0f, 90.0f) : 45.0f;
    const float minWalkableY = std::cos(slopeLimit * kDegToRad) - 1e-4f;

    auto place = [&](Vec3 p) {
        btTransform t(btQuaternion::getIdentity(), toBt(p));
        self->setWorldTransform(t);
    };

    // Something may have moved into the capsule since the last move: step out of fixed things.
    for (int i = 0; i < 4; ++i) {
        place(pos);
        Penetration pen;
        pen.impl = this;
        pen.self = self;
        pen.layer = layer;
        dynamics.contactTest(self, pen);
        if (pen.deepest <= 0) break;
        pos += fromBt(pen.push) * 1.01f;
    }

    m.hits_.clear();
    uint32_t flags = MoverFlags::None;
    bool groundedNow = false;

    struct SweepResult {
        bool hit = false;
        float distance = 0;
        Vec3 point, normal;
        const btCollisionObject* object = nullptr;
        int index = -1;
    };
    auto sweep = [&](Vec3 from, Vec3 dir, float length) {
        SweepResult res;
        float reach = length + skin;
        btTransform a(btQuaternion::getIdentity(), toBt(from));
        btTransform b(btQuaternion::getIdentity(), toBt(from + dir * reach));
        MoverSweep cb(a.getOrigin(), b.getOrigin());
        cb.impl = this;
        cb.self = self;
        cb.layer = layer;
        dynamics.convexSweepTest(shape, a, b, cb, 0.0f);
        if (cb.hasHit()) {
            res.hit = true;
            res.distance = cb.m_closestHitFraction * reach;
            res.point = fromBt(cb.m_hitPointWorld);
            res.normal = fromBt(cb.m_hitNormalWorld.normalized());
            res.object = cb.m_hitCollisionObject;
            res.index = cb.index;
        }
        return res;
    };
    // The direction reported is that of the sweep that met the collider (across, up or down),
    // so walking into a box with a little gravity still reads as a push from the side.
    auto record = [&](const SweepResult& r, Vec3 moveDir, float moveLength) {
        const Proxy* p = proxyOf(r.object);
        Collider* c = p ? colliderOf(*p, r.index) : nullptr;
        if (!c) return;
        MoverHit h;
        h.mover = &m;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        h.object = &c->object();
        h.point = r.point;
        h.normal = r.normal;
        h.moveDirection = moveDir;
        h.moveLength = moveLength;
        m.hits_.push_back(h);
    };
    // Moves up to `length` along `dir`; returns how far it got and the hit, if any.
    auto advance = [&](Vec3 dir, float length, SweepResult& res) {
        res = sweep(pos, dir, length);
        float go = res.hit ? std::clamp(res.distance - skin, 0.0f, length) : length;
        pos += dir * go;
        return go;
    };

    const Vec3 up = Vec3::up();
    float vertical = displacement.y;
    Vec3 horizontal{displacement.x, 0, displacement.z};
    bool walking = horizontal.lengthSquared() > 1e-10f;
    float stepUp = walking && (m.grounded_ || vertical <= 0) ? stepOffset : 0.0f;

    // Up: the step offset plus any rise.
    float rise = stepUp + std::max(vertical, 0.0f);
    float lifted = 0;
    if (rise > 0) {
        SweepResult r;
        float went = advance(up, rise, r);
        if (r.hit) {
            if (vertical > 0 && went < rise - 1e-5f) flags |= MoverFlags::Above;
            if (vertical > 0) record(r, up, rise);
        }
        lifted = std::min(stepUp, went);
    }

    // Across, sliding along what is hit.
    Vec3 remaining = horizontal;
    for (int i = 0; i < 4 && remaining.length() > 1e-6f; ++i) {
        float len = remaining.length();
        Vec3 dir = remaining / len;
        SweepResult r;
        float went = advance(dir, len, r);
        if (!r.hit) break;
        record(r, dir, len);
        Vec3 n = r.normal;
        if (n.y < minWalkableY) {
            // Too steep to walk up: treat it as a wall, never as a ramp.
            n = Vec3{n.x, 0, n.z}.normalized();
            flags |= MoverFlags::Sides;
            if (n.lengthSquared() == 0) break;
        }
        Vec3 left = dir * (len - went);
        remaining = left - n * Vec3::dot(left, n);
        if (Vec3::dot(remaining, horizontal) <= 0) break;  // pushed back: stop rather than jitter
    }

    // Down: what was lifted plus any fall.
    float drop = lifted + std::max(-vertical, 0.0f);
    if (drop > 0) {
        SweepResult r;
        float went = advance(-up, drop, r);
        if (r.hit) {
            if (r.normal.y >= minWalkableY) {
                flags |= MoverFlags::Below;
                groundedNow = true;
            } else {
                flags |= MoverFlags::Sides;
                // Slide down the steep face for what is left of the fall.
                Vec3 left = -up * (drop - went);
                Vec3 slide = left - r.normal * Vec3::dot(left, r.normal);
                if (slide.lengthSquared() > 1e-10f) {
                    SweepResult r2;
                    advance(slide.normalized(), slide.length(), r2);
                    if (r2.hit && r2.normal.y >= minWalkableY) {
                        flags |= MoverFlags::Below;
                        groundedNow = true;
                    }
                }
            }
            record(r, -up, drop);
        }
    }

    place(pos);
    dynamics.updateSingleAabb(self);
    Vec3 delta = pos - start;
    if (delta.lengthSquared() > 0) o.setPosition(o.position() + delta);
    cs->seenPose = o.poseVersion();
    float dt = world ? world->time().deltaTime : 0.0f;
    m.velocity_ = dt > 0 ? delta / dt : Vec3{};
    m.grounded_ = groundedNow;
    m.flags_ = flags;

    // Listeners run after the move so they may move things (even this mover) freely.
    std::vector<MoverHit> hits;
    hits.swap(m.hits_);
    Ref<Component> alive(&m);
    for (const MoverHit& h : hits) {
        if (!alive) break;
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            if (auto* l = dynamic_cast<MoverHitListener*>(c)) l->onMoverHit(h);
            if (!alive) break;
        }
        if (alive && m.onMoverHit) m.onMoverHit(h);
    }
    if (alive && m.hits_.empty()) m.hits_.swap(hits);
    return flags;
}

}  // namespace physics_detail
}  // namespace engine
