/*
 * Mirrors scene colliders and rigidbodies into a Bullet world, advances that world by fixed steps,
 * and turns its contacts into enter, stay and exit calls on components. Registration queues work
 * and marks the state dirty; sync then decides whether a collider stands alone or joins a body,
 * cooks shapes and copies changed poses in. A step runs in a strict order: sync, wheels, solver,
 * poses back to the scene, contact collection, event dispatch. Pose versions stored in each state
 * separate moves made by scene code from those the step wrote itself. Handlers may change the
 * scene while events run, so components are reached through references that are checked again
 * before use.
 */
#include "engine/physics/physics_service.h"

#include "engine/core/log.h"
#include "engine/physics/internal.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace physics_detail {

namespace {

// Manifold points further apart than this do not count as touching.
constexpr float kTouchDistance = 0.01f;
// Floor for each scale factor while cooking, so an object scaled to zero still gets a shape with
// some extent.
constexpr float kMinScale = 1e-4f;
// Floor for box half extents and for sphere and capsule radii, applied after scaling.
constexpr float kMinExtent = 1e-3f;

// The absolute value of w is compared because q and -q are the same rotation. The tolerances allow
// an offset of 1e-5 and a turn of about 0.16 degrees, since w is the cosine of half the angle.
bool nearlyIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-10f && std::fabs(std::fabs(t.getRotation().w()) - 1.0f) < 1e-6f;
}

// Uses the tolerances of nearlyIdentity. The dot product of two unit quaternions is 1 or -1 when
// they describe the same rotation, hence the inner fabs.
bool sameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

// Mirrored axes are treated as their positive size, because the shapes below are built from
// lengths.
Vec3 absScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// The child of a compound object whose bounds lie nearest to a world point; Bullet names no
// child for the contacts it predicts.
int childNearest(const btCollisionObject& o, const btVector3& point) {
    const btCollisionShape* shape = o.getCollisionShape();
    // The -1 returned for a plain shape makes colliderOf fall back to the body's first collider.
    if (!shape || !shape->isCompound()) return -1;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    int best = -1;
    btScalar bestDistance = BT_LARGE_FLOAT;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        btVector3 lo, hi;
        compound->getChildShape(i)->getAabb(o.getWorldTransform() * compound->getChildTransform(i), lo, hi);
        // Clamping the point into the child's box gives the nearest point of that box. With x = 5
        // and a box from 0 to 2 it becomes 2, a squared distance of 9. A point inside gives 0, and
        // on a tie the earlier child wins.
        btVector3 clamped = point;
        clamped.setMax(lo);
        clamped.setMin(hi);
        btScalar d = (clamped - point).length2();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Guards writeBack: a NaN or infinity from the solver must not reach the scene object.
bool finiteTransform(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.x()) &&
           std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

}  // namespace

// Bullet asks this when two bounding boxes start to overlap, and the answer holds as long as the
// pair stays cached. Later changes to a proxy therefore need the object to be added again, which
// is what refilterLayer arranges.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const Proxy* pa = proxyOf(static_cast<btCollisionObject*>(a->m_clientObject));
    const Proxy* pb = proxyOf(static_cast<btCollisionObject*>(b->m_clientObject));
    // An object without a proxy has no layer or kind to judge by, so its pairs pass.
    if (!pa || !pb) return true;
    return impl->pairAllowed(*pa, *pb);
}

Impl::Impl(PhysicsService& o) : owner(o) {
    // Every bit set means that every layer meets every other until setLayerCollision clears some.
    for (auto& m : matrix) m = 0xffffffffu;
    filter.impl = this;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(toBt(gravity));
}

Impl::~Impl() {
    // Components normally leave before their service; anything still here is cut loose.
    for (auto& b : bodies) {
        // The state lists are declared after the dynamics world and so are destroyed before it.
        // Objects have to leave the world here, or it would be left holding freed pointers.
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        b->rb->state_ = nullptr;
        b->rb->service_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld) dynamics.removeCollisionObject(c->object.get());
        c->collider->state_ = nullptr;
        c->collider->service_ = nullptr;
    }
    for (auto* w : wheels) w->body_.reset();
}

void Impl::attachWorld(World& w) {
    // The first world seen is kept here, so registering components cannot switch it; fixedStep
    // sets it outright.
    if (!world) world = &w;
}

bool Impl::layersCollide(int a, int b) const {
    // Layers outside 0..31 have no row in the matrix and collide with everything. This also covers
    // the -1 that refilterLayer writes as a marker.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    // Row a, bit b. setLayerCollision writes both halves of the matrix, so the order of the
    // arguments does not matter.
    return (matrix[a] >> b) & 1u;
}

// Decides which pairs Bullet tracks at all. Solid pairs need one side moved by the solver, so a
// mover against static scenery is refused here; moveCharacter handles that case with its own
// sweeps. Trigger pairs need only one side that can move, and a kinematic body counts.
bool Impl::pairAllowed(const Proxy& a, const Proxy& b) const {
    if (a.empty || b.empty) return false;
    // A trigger riding on a body carries that body in its proxy, so it does not report the solid
    // colliders of the same body.
    if (a.body && a.body == b.body) return false;
    if (!layersCollide(a.layer, b.layer)) return false;
    bool aMoves = a.body != nullptr || a.kind == ProxyKind::Mover;
    bool bMoves = b.body != nullptr || b.kind == ProxyKind::Mover;
    if (a.kind == ProxyKind::Trigger || b.kind == ProxyKind::Trigger) return aMoves || bMoves;
    return a.dynamic || b.dynamic;
}

Collider* Impl::colliderOf(const Proxy& p, int index) const {
    // Statics, triggers and movers hold exactly one collider, so the index, which may name a
    // triangle, is ignored.
    if (p.kind != ProxyKind::Body) return p.collider ? p.collider->collider : nullptr;
    const auto& map = p.body->childMap;
    if (map.empty()) return nullptr;
    // With a single child the index may be a triangle of its mesh instead of a child number.
    // Missing and out-of-range indices also fall back to the first collider.
    if (map.size() == 1 || index < 0 || size_t(index) >= map.size()) return map[0]->collider;
    return map[size_t(index)]->collider;
}

namespace {

uint64_t componentSignature(const SceneObject& o) {
    const auto& list = o.components();
    // A cheap fingerprint: the component count in the top 16 bits, mixed with the address of the
    // last component. It lets listens skip the dynamic casts in hasListener when the lists look
    // unchanged.
    return (uint64_t(list.size()) << 48) ^ reinterpret_cast<uintptr_t>(list.empty() ? nullptr : list.back().get());
}

bool hasListener(const SceneObject& o) {
    for (const auto& c : o.components()) {
        Component* p = c.get();
        // The contact handlers are called through the Component base, so any component other than
        // these physics types is assumed to listen.
        if (!dynamic_cast<Collider*>(p) && !dynamic_cast<Rigidbody*>(p) && !dynamic_cast<WheelCollider*>(p)) return true;
    }
    return false;
}

}  // namespace

bool Impl::listens(ColliderState& cs) {
    // Reading every collider's components each step costs a cache miss per resting contact;
    // nothing can have changed while no component came or went anywhere.
    const uint64_t epoch = world ? world->componentEpoch() : 0;
    // Epoch 0 stands for having no world, and then the cached answer is not taken on trust. The
    // body is compared as well, because its components count as listeners for this collider.
    if (epoch != 0 && cs.listenerEpoch == epoch && cs.listenerBody == cs.body) return cs.listeners;
    cs.listenerEpoch = epoch;
    cs.listenerBody = cs.body;
    const SceneObject& o = cs.collider->object();
    const SceneObject* bo = cs.body ? &cs.body->rb->object() : nullptr;
    // A collider on the body's own object would otherwise have the same component list counted
    // twice.
    if (bo == &o) bo = nullptr;
    uint64_t sig = componentSignature(o) * 31 + (bo ? componentSignature(*bo) : 0) + (bo ? 1 : 0);
    // A new state starts with signature 0, so a computed 0 cannot be told from one never checked
    // and is always scanned.
    if (sig != cs.listenerSig || sig == 0) {
        cs.listenerSig = sig;
        cs.listeners = hasListener(o) || (bo && hasListener(*bo));
    }
    return cs.listeners;
}

BodyState* Impl::findBody(const SceneObject& o) const {
    // The search starts at the object itself and goes up, so the nearest body wins. Bodies not yet
    // registered or already destroyed are passed over, and a collider below them can belong to one
    // further up.
    for (const SceneObject* at = &o; at; at = at->parent()) {
        for (const auto& comp : at->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->state_ && !rb->isDestroyed()) return rb->state_;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- registration

void Impl::markResolve(ColliderState& cs) {
    // The flag keeps a collider in the queue at most once. The queue holds raw pointers, which is
    // why removeCollider erases its entry.
    if (!cs.needsResolve) {
        cs.needsResolve = true;
        pendingResolve.push_back(&cs);
    }
    dirty = true;
}

void Impl::addCollider(Collider& c) {
    if (c.state_) return;
    attachWorld(c.world());
    auto st = std::make_unique<ColliderState>();
    st->collider = &c;
    // Colliders and bodies draw on one counter and ids are not reused. The order of ids decides
    // which collider is side A of a pair and the order of children in a body.
    st->id = nextId++;
    st->proxy.collider = st.get();
    c.state_ = st.get();
    live[st->id] = st.get();
    // No shape is built at registration. The next sync finds the body and cooks, so several
    // changes before it cost one pass.
    markResolve(*st);
    colliders.push_back(std::move(st));
}

namespace {

PairEvent exitEvent(uint64_t key, const PairState& p) {
    PairEvent e;
    e.type = EventType::Exit;
    e.trigger = p.trigger;
    e.key = key;
    // The event refers to the components rather than to their states, because removeCollider frees
    // the state before this event is delivered.
    e.a = Ref<Collider>(p.a->collider);
    e.b = Ref<Collider>(p.b->collider);
    e.sideA = p.enteredA;
    e.sideB = p.enteredB;
    return e;
}

}  // namespace

// Ends every tracked pair of one collider. The exits are only gathered here, since a handler
// called inside the loop could change the map being walked. A pair that neither side heard enter
// is dropped silently.
void Impl::exitPairsOf(ColliderState& cs, std::vector<PairEvent>& out) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        PairState& p = it->second;
        if (p.a == &cs || p.b == &cs) {
            if (p.enteredA || p.enteredB) out.push_back(exitEvent(it->first, p));
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
}

void Impl::removeCollider(Collider& c) {
    ColliderState* cs = c.state_;
    if (!cs) return;
    std::vector<PairEvent> exits;
    // Exits are built first, while the pair entries and this state still exist, and are delivered
    // as the last act, when the lists are consistent again.
    exitPairsOf(*cs, exits);
    if (cs->solidOnBody && cs->body) {
        BodyState* b = cs->body;
        // It has to leave the list before the rebuild below, which makes a child of each collider
        // still listed.
        b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), cs), b->colliders.end());
        cs->solidOnBody = false;
        cs->body = nullptr;
        // The body's shape still points at this collider's shape: let go of it before it goes.
        if (b->rb->isDestroyed()) {
            // A destroyed rigidbody is not rebuilt, as that would put it back into the world. It
            // is taken out and left with the empty shape until its own removal.
            if (b->inWorld) dynamics.removeRigidBody(b->body.get());
            b->inWorld = false;
            b->body->setCollisionShape(&b->emptyShape);
            b->compound.reset();
            b->childMap.clear();
            b->shapeDirty = true;
        } else {
            rebuildBody(*b, false);
        }
    }
    removeStandalone(*cs);
    live.erase(cs->id);
    // A queued pointer left behind would be followed by the next sync after the state is gone.
    pendingResolve.erase(std::remove(pendingResolve.begin(), pendingResolve.end(), cs), pendingResolve.end());
    c.state_ = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](const auto& p) { return p.get() == cs; });
    if (it != colliders.end()) {
        // Swapping with the last entry avoids shifting the list, so the order of this list carries
        // no meaning.
        std::swap(*it, colliders.back());
        colliders.pop_back();
    }
    dirty = true;
    // Handlers may add or remove components here, so nothing after this call may rely on the
    // collider.
    runEvents(exits);
}

void Impl::colliderChanged(Collider& c) {
    if (!c.state_) return;
    // Marks the shape for cooking even when the scale is unchanged. For a solid collider on a
    // body, resolve passes the change on and the body is rebuilt as well.
    c.state_->shapeDirty = true;
    markResolve(*c.state_);
}

void Impl::addBody(Rigidbody& rb) {
    if (rb.state_) return;
    attachWorld(rb.world());
    auto st = std::make_unique<BodyState>();
    st->rb = &rb;
    st->id = nextId++;
    st->proxy.kind = ProxyKind::Body;
    st->proxy.body = st.get();
    // The body starts with the empty shape and outside the world. Its shapeDirty flag begins true,
    // so the first sync builds it properly.
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, &st->emptyShape);
    info.m_friction = 0.6f;
    st->body = std::make_unique<btRigidBody>(info);
    st->body->setUserPointer(&st->proxy);
    rb.state_ = st.get();
    bodies.push_back(std::move(st));
    // Colliders at or below this object may so far have stood alone or belonged to a body higher
    // up, so each looks for its body again.
    for (Collider* c : rb.object().getComponentsInChildren<Collider>(true)) {
        if (c->state_) markResolve(*c->state_);
    }
    for (auto& c : colliders) {
        if (c->proxy.kind == ProxyKind::Trigger && c->collider->object().isChildOf(rb.object())) markResolve(*c);
    }
    dirty = true;
}

void Impl::removeBody(Rigidbody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    // Before the first build the velocity exists only in the component; the Bullet body still has
    // zero and would overwrite it.
    if (!b->firstBuild) {
        rb.velocity_ = fromBt(b->body->getLinearVelocity());
        rb.angularVelocity_ = fromBt(b->body->getAngularVelocity());
    }
    if (rb.kinematic_) rb.velocity_ = rb.angularVelocity_ = Vec3{};
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    b->inWorld = false;
    for (auto* cs : b->colliders) {
        // These colliders search again on the next sync and end up on a body higher up or as
        // static scenery.
        cs->body = nullptr;
        cs->solidOnBody = false;
        markResolve(*cs);
    }
    b->colliders.clear();
    b->childMap.clear();
    for (auto& c : colliders) {
        // The solid colliders were released above, so what still points at this body are the
        // triggers riding on it.
        if (c->body == b) {
            c->body = nullptr;
            c->proxy.body = nullptr;
            markResolve(*c);
        }
    }
    for (auto* w : wheels) {
        // Wheels keep their own reference to the body they drive and must let go of it here.
        if (w->body_.get() == &rb) w->body_.reset();
    }
    rb.state_ = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == b; });
    if (it != bodies.end()) bodies.erase(it);
    dirty = true;
}

void Impl::addWheel(WheelCollider& w) {
    attachWorld(w.world());
    // Adding the same wheel twice has no effect.
    if (std::find(wheels.begin(), wheels.end(), &w) == wheels.end()) wheels.push_back(&w);
}

void Impl::removeWheel(WheelCollider& w) {
    wheels.erase(std::remove(wheels.begin(), wheels.end(), &w), wheels.end());
    w.body_.reset();
    // Clears the last ground contact, so that a disabled wheel does not go on reporting it.
    w.grounded_ = false;
    w.hit_ = {};
}

// ---------------------------------------------------------------- shapes

void Impl::cook(ColliderState& cs, bool convexNeeded) {
    // Replaces the collider's shape, so no object in the world may still be using the old one;
    // rebuildBody and addStandalone take theirs out first. If nothing usable can be built the
    // shape stays null, and callers must treat that as colliding with nothing.
    Collider& c = *cs.collider;
    SceneObject& o = c.object();
    Vec3 raw = o.lossyScale();
    Vec3 s = absScale(raw);
    if (!cs.warnedScale && (raw.x <= 0 || raw.y <= 0 || raw.z <= 0 || !raw.isFinite())) {
        cs.warnedScale = true;
        Log::warning("Collider on {} has a zero or negative scale ({}, {}, {}); using its size", o.name, raw.x, raw.y,
                     raw.z);
    }
    // Runs after the warning so the message shows the raw values. An infinite or NaN scale counts
    // as 1 on all axes.
    if (!s.isFinite()) s = Vec3::one();
    s = {std::max(s.x, kMinScale), std::max(s.y, kMinScale), std::max(s.z, kMinScale)};
    // The raw scale is stored, not the clamped one, because sync compares it with lossyScale. With
    // the clamped value a zero-scaled object would be cooked again on every check.
    cs.cookedScale = raw;
    cs.cookedConvex = convexNeeded;
    cs.shapeDirty = false;
    // A triangle shape reads its data from the triangle mesh, so the shape is dropped first.
    cs.shape.reset();
    cs.triangles.reset();
    cs.volume = 0;

    switch (c.shapeType()) {
        case ColliderShape::Box: {
            Vec3 size = static_cast<BoxCollider&>(c).size();
            // Size (2, -1, 1) at scale (1, 1, 3) gives half extents (1, 0.5, 1.5), and a volume of
            // 8 * 0.75 = 6.
            Vec3 half = Vec3::scale(absScale(size), s) * 0.5f;
            half = {std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)};
            auto box = std::make_unique<btBoxShape>(toBt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            // The margin lies inside the half extents, so thin boxes need a smaller one. A
            // smallest half extent of 0.1 gives 0.02, and from 0.2 upwards it stays at 0.04.
            box->setMargin(std::min(0.04f, minHalf * 0.2f));
            cs.shape = std::move(box);
            cs.volume = 8 * half.x * half.y * half.z;
            break;
        }
        case ColliderShape::Sphere: {
            // A sphere cannot be stretched, so the largest axis sets the radius. Scale (1, 2, 1)
            // doubles it.
            float r = static_cast<SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z});
            r = std::max(r, kMinExtent);
            cs.shape = std::make_unique<btSphereShape>(r);
            cs.volume = 4.18879f * r * r * r;
            break;
        }
        case ColliderShape::Capsule:
        case ColliderShape::Mover: {
            float radius, height;
            // Axes are numbered 0 to 2 for x, y and z. A mover's capsule always stands along y.
            int axis = 1;
            if (c.shapeType() == ColliderShape::Capsule) {
                auto& cap = static_cast<CapsuleCollider&>(c);
                radius = cap.radius();
                height = cap.height();
                axis = std::clamp(cap.direction(), 0, 2);
            } else {
                auto& m = static_cast<CharacterMover&>(c);
                radius = m.radius();
                height = m.height();
            }
            float axisScale = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
            // The radius takes the larger of the two scales across the axis, which keeps the
            // cross-section round.
            float radialScale = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            float r = std::max(radius * radialScale, kMinExtent);
            // Height includes both caps, while Bullet wants only the straight part. Radius 0.5 and
            // height 2 leave 1; height 0.8 is raised to 1, leaves 0 and behaves as a sphere.
            float h = std::max(height * axisScale, 2 * r);
            float cyl = h - 2 * r;
            if (axis == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2) cs.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else cs.shape = std::make_unique<btCapsuleShape>(r, cyl);
            cs.volume = 3.14159f * r * r * cyl + 4.18879f * r * r * r;
            break;
        }
        case ColliderShape::Mesh: {
            auto& mc = static_cast<MeshCollider&>(c);
            const auto& mesh = mc.mesh();
            if (!mesh || mesh->vertices.empty()) {
                // Cooking repeats on every scale change, so the flag limits this message to once
                // per collider.
                if (!cs.warnedShape) Log::warning("Mesh collider on {} has no mesh; it collides with nothing", o.name);
                cs.warnedShape = true;
                break;
            }
            // Bullet's triangle mesh shape is meant for objects the solver does not move. A body
            // that is not kinematic therefore gets a hull, whatever the collider asks for.
            bool hull = convexNeeded || mc.convex();
            if (hull) {
                auto shape = std::make_unique<btConvexHullShape>();
                Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
                int used = 0;
                for (Vec3 v : mesh->vertices) {
                    if (!v.isFinite()) continue;
                    Vec3 p = Vec3::scale(v, s);
                    // Passing false puts off updating the bounds for each point; recalcLocalAabb
                    // does it once after the loop.
                    shape->addPoint(toBt(p), false);
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                    ++used;
                }
                // Fewer than four points cannot enclose a volume. Vertices with non-finite
                // coordinates were not counted.
                if (used < 4) {
                    if (!cs.warnedShape) Log::warning("Mesh collider on {} has too few points for a hull", o.name);
                    cs.warnedShape = true;
                    break;
                }
                shape->recalcLocalAabb();
                shape->setMargin(0.01f);
                Vec3 ext = hi - lo;
                // Half the bounding box is a rough estimate. It only weighs this collider when the
                // body's centre of mass is computed, and the floor keeps flat meshes above zero.
                cs.volume = std::max(ext.x * ext.y * ext.z * 0.5f, 1e-6f);
                cs.shape = std::move(shape);
            } else {
                auto tris = std::make_unique<btTriangleMesh>();
                size_t bad = 0;
                const auto& vs = mesh->vertices;
                const auto& is = mesh->indices;
                // One or two indices left over at the end do not make a triangle and are ignored.
                for (size_t i = 0; i + 2 < is.size(); i += 3) {
                    if (is[i] >= vs.size() || is[i + 1] >= vs.size() || is[i + 2] >= vs.size()) {
                        ++bad;
                        continue;
                    }
                    Vec3 a = Vec3::scale(vs[is[i]], s), b = Vec3::scale(vs[is[i + 1]], s),
                         d = Vec3::scale(vs[is[i + 2]], s);
                    // The cross product's length is twice the triangle's area, so slivers below
                    // about 5e-8 in area are dropped, along with any triangle that has a
                    // non-finite corner.
                    if (!a.isFinite() || !b.isFinite() || !d.isFinite() ||
                        Vec3::cross(b - a, d - a).lengthSquared() < 1e-14f) {
                        ++bad;
                        continue;
                    }
                    tris->addTriangle(toBt(a), toBt(b), toBt(d), false);
                }
                if (bad && !cs.warnedShape) {
                    Log::warning("Mesh collider on {} skipped {} degenerate or broken triangles", o.name, bad);
                    cs.warnedShape = true;
                }
                if (tris->getNumTriangles() == 0) {
                    Log::warning("Mesh collider on {} has no usable triangles; it collides with nothing", o.name);
                    cs.warnedShape = true;
                    break;
                }
                // The shape keeps a pointer to the triangle data. Moving the unique_ptr on the
                // next line leaves that data where it is, so the pointer stays valid.
                cs.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
                cs.triangles = std::move(tris);
                cs.volume = 0;
            }
            break;
        }
    }
}

// ---------------------------------------------------------------- bodies

btTransform Impl::bodyTransformFromObject(const BodyState& b) const {
    // Bullet places a body by its centre of mass, the scene by the object's origin. An object at
    // (10, 0, 0) turned 180 degrees about z, with its centre of mass at (0, 1, 0), puts the body
    // at (10, -1, 0). writeBack applies the reverse.
    const SceneObject& o = b.rb->object();
    Quat q = o.rotation();
    Vec3 p = o.position() + q * b.com;
    return btTransform(toBt(q), toBt(p));
}

static btTransform localOf(const SceneObject& bodyObject, const Collider& c) {
    const SceneObject& co = c.object();
    Quat bq = bodyObject.rotation();
    // The collider's centre is scaled and turned into world space first, then brought into the
    // body's frame. The body's scale is not divided out, because cooked shapes already have their
    // world size.
    Vec3 cp = co.position() + co.rotation() * Vec3::scale(c.center(), co.lossyScale());
    Quat inv = bq.conjugate();
    Vec3 lp = inv * (cp - bodyObject.position());
    Quat lq = (inv * co.rotation()).normalized();
    return btTransform(toBt(lq), toBt(lp));
}

void Impl::applyBodyFlags(BodyState& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Both flags are cleared first because setMassProps marks a body of zero mass as static, and
    // that mark must not outlive a switch away from kinematic.
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    b.proxy.dynamic = !rb.kinematic_;
    if (rb.kinematic_) {
        // A kinematic body stays awake, so Bullet keeps following its moves and testing it against
        // sleeping neighbours.
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        // The plain setter does not replace DISABLE_DEACTIVATION, so a body that was kinematic has
        // to be forced back to the normal state.
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    int bodyFlags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    // Without this flag Bullet hands the world's gravity to the body when it is added and whenever
    // the world's gravity is set.
    if (!rb.useGravity_) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(bodyFlags);
    uint32_t k = rb.constraints_;
    using C = RigidbodyConstraints;
    // A factor of 0 cancels every velocity change the solver would make along that world axis.
    body.setLinearFactor(btVector3(k & C::FreezePositionX ? 0 : 1, k & C::FreezePositionY ? 0 : 1, k & C::FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(k & C::FreezeRotationX ? 0 : 1, k & C::FreezeRotationY ? 0 : 1, k & C::FreezeRotationZ ? 0 : 1));
    // Bullet scales velocity by (1 - damping) to the power of dt, so this form yields exp(-drag *
    // dt) at any step length. Drag 1 gives 0.632, leaving about 37 percent of the speed after one
    // second. The cap of 0.999 is reached near drag 6.9.
    float lin = 1.0f - std::exp(-std::max(0.0f, rb.drag_));
    float ang = 1.0f - std::exp(-std::max(0.0f, rb.angularDrag_));
    body.setDamping(std::min(lin, 0.999f), std::min(ang, 0.999f));
}

void Impl::updateMass(BodyState& b) {
    btRigidBody& body = *b.body;
    if (b.rb->kinematic_) {
        // Zero mass is Bullet's way of saying that no force or contact moves the body.
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        float m = b.rb->mass_;
        btVector3 inertia(0, 0, 0);
        if (b.proxy.empty) {
            // The empty shape has no extent to derive an inertia from, so each axis gets a tenth
            // of the mass: mass 10 gives 1.
            float i = 0.4f * m * 0.25f;
            inertia = btVector3(i, i, i);
        } else {
            body.getCollisionShape()->calculateLocalInertia(m, inertia);
        }
        body.setMassProps(m, inertia);
    }
    body.updateInertiaTensor();
    // Bullet turns the acceleration into a force using the current mass, so this must follow
    // setMassProps.
    if (b.rb->useGravity_ && !b.rb->kinematic_) body.setGravity(toBt(gravity));
    else body.setGravity(btVector3(0, 0, 0));
}

// Rebuilds a body from its list of colliders: cooks what is stale, finds the centre of mass, picks
// a shape, then sets flags, mass, pose and velocity before adding it again. Being added anew also
// makes Bullet filter its pairs afresh, which layer changes depend on.
void Impl::rebuildBody(BodyState& b, bool warnIfEmpty) {
    Rigidbody& rb = *b.rb;
    SceneObject& o = rb.object();
    btVector3 linVel = b.body->getLinearVelocity(), angVel = b.body->getAngularVelocity();
    // On the first build the component holds the velocity that was asked for; later the Bullet
    // body is the one to believe.
    if (b.firstBuild) {
        linVel = toBt(rb.velocity_);
        angVel = toBt(rb.angularVelocity_);
    }
    // Taken out before any cooking, since cook frees shapes this body may still be using.
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;

    // Sorting by id makes the child order, and with it the collider that supplies friction,
    // independent of the order in which colliders were resolved.
    std::sort(b.colliders.begin(), b.colliders.end(), [](auto* x, auto* y) { return x->id < y->id; });
    bool convexNeeded = !rb.kinematic_;
    b.childMap.clear();
    Vec3 weighted{};
    float totalVolume = 0;
    for (auto* cs : b.colliders) {
        if (cs->shapeDirty || cs->cookedConvex != convexNeeded || cs->cookedScale != cs->collider->object().lossyScale())
            cook(*cs, convexNeeded);
        cs->local = localOf(o, *cs->collider);
        cs->seenPose = cs->collider->object().poseVersion();
        // It stays in the colliders list, so a later change can give it a shape, but it gets no
        // child index.
        if (!cs->shape) continue;
        b.childMap.push_back(cs);
        // Triangle meshes report a volume of 0, and the floor still gives them some weight.
        // Volumes 1 at x = 0 and 3 at x = 4 put the centre at x = 3.
        float v = std::max(cs->volume, 1e-6f);
        weighted += fromBt(cs->local.getOrigin()) * v;
        totalVolume += v;
    }
    b.com = rb.comSet_ ? rb.com_ : (totalVolume > 0 ? weighted / totalVolume : Vec3{});
    if (!b.com.isFinite()) b.com = Vec3{};

    // The old compound is kept until the body has been given its new shape, so the body does not
    // point at freed memory in between.
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    btCollisionShape* shape = &b.emptyShape;
    b.proxy.empty = b.childMap.empty();
    if (b.childMap.empty()) {
        if (!b.warnedEmpty && warnIfEmpty) {
            Log::warning("Rigidbody on {} has no colliders; it moves but touches nothing", o.name);
            b.warnedEmpty = true;
        }
    } else if (b.childMap.size() == 1 && nearlyIdentity(b.childMap[0]->local) && b.com.lengthSquared() < 1e-10f) {
        // A single collider at the body's origin is used directly, without a compound. colliderOf
        // ignores the index when there is one child, so lookups still work.
        shape = b.childMap[0]->shape.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.childMap.size()));
        // Children are shifted by the negated centre of mass, because Bullet takes the shape's
        // origin to be that centre.
        btTransform toCom(btQuaternion::getIdentity(), toBt(-b.com));
        for (auto* cs : b.childMap) b.compound->addChildShape(toCom * cs->local, cs->shape.get());
        shape = b.compound.get();
    }
    b.body->setCollisionShape(shape);
    old.reset();

    if (!b.childMap.empty()) {
        Collider& first = *b.childMap[0]->collider;
        // A Bullet body has one friction and one restitution, so the collider with the lowest id
        // speaks for all of them.
        b.body->setFriction(first.friction());
        b.body->setRestitution(first.bounciness());
    }
    // Flags come before addRigidBody below, which checks the gravity flag, and updateMass relies
    // on the empty mark set above.
    applyBodyFlags(b);
    updateMass(b);

    btTransform t = bodyTransformFromObject(b);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.lastGood = t;
    if (!rb.kinematic_) {
        if (b.firstBuild) {
            // The requested velocity has not passed through the solver, so frozen axes are removed
            // here by hand.
            linVel *= b.body->getLinearFactor();
            angVel *= b.body->getAngularFactor();
        }
        b.body->setLinearVelocity(linVel);
        b.body->setAngularVelocity(angVel);
        if (b.firstBuild) {
            // What was asked of the body before it existed.
            if (rb.pendingForce_.lengthSquared() > 0) b.body->applyCentralForce(toBt(rb.pendingForce_));
            if (rb.pendingTorque_.lengthSquared() > 0) b.body->applyTorque(toBt(rb.pendingTorque_));
            if (rb.pendingImpulse_.lengthSquared() > 0) b.body->applyCentralImpulse(toBt(rb.pendingImpulse_));
            if (rb.pendingAngularImpulse_.lengthSquared() > 0)
                b.body->applyTorqueImpulse(toBt(rb.pendingAngularImpulse_));
        }
    }
    // Cleared for kinematic bodies too, so old requests do not fire if the body later becomes
    // dynamic.
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingImpulse_ = rb.pendingAngularImpulse_ = Vec3{};
    b.firstBuild = false;

    // Continuous collision for anything that can cross its own size in one step.
    if (!b.proxy.empty) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = (hi - lo) * 0.5f;
        // The thinnest direction decides. Half extents (1, 0.1, 2) sweep a sphere of radius 0.08
        // once the body moves more than 0.1 in a step.
        float minHalf = std::max(0.005f, std::min({ext.x(), ext.y(), ext.z()}));
        b.body->setCcdMotionThreshold(minHalf);
        b.body->setCcdSweptSphereRadius(minHalf * 0.8f);
    }

    b.proxy.layer = o.layer();
    // Bullet's own masks let everything through, which leaves the decision to OverlapFilter.
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    b.shapeDirty = false;
    b.seenPose = o.poseVersion();
    b.body->activate(true);
}

// ---------------------------------------------------------------- standalone colliders

btTransform Impl::standaloneTransform(const ColliderState& cs) const {
    const Collider& c = *cs.collider;
    const SceneObject& o = c.object();
    Quat q = o.rotation();
    Vec3 p = o.position() + q * Vec3::scale(c.center(), o.lossyScale());
    // A mover's rotation turns its centre offset but not its capsule, which stays upright.
    if (c.shapeType() == ColliderShape::Mover) q = Quat::identity();
    return btTransform(toBt(q), toBt(p));
}

void Impl::removeStandalone(ColliderState& cs) {
    // May be called when the object is not in the world. The object itself is kept, so that
    // addStandalone can reuse it.
    if (cs.inWorld) dynamics.removeCollisionObject(cs.object.get());
    cs.inWorld = false;
}

void Impl::addStandalone(ColliderState& cs) {
    // Always taken out and added again: the shape may be freed by cook below, and a new kind or
    // layer only takes effect on newly formed pairs.
    removeStandalone(cs);
    Collider& c = *cs.collider;
    if (!cs.object) {
        cs.object = std::make_unique<btCollisionObject>();
        cs.object->setUserPointer(&cs.proxy);
    }
    bool moving = c.shapeType() == ColliderShape::Mover;
    // A mesh that came from a dynamic body may still be a hull. Cooking it with convexNeeded false
    // lets it use its triangles again.
    if (cs.shapeDirty || cs.cookedScale != c.object().lossyScale() || cs.cookedConvex) cook(cs, false);
    if (!cs.shape) return;
    cs.object->setCollisionShape(cs.shape.get());
    int flags = 0;
    if (c.shapeType() == ColliderShape::Mover) {
        cs.proxy.kind = ProxyKind::Mover;
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    } else if (c.isTrigger()) {
        cs.proxy.kind = ProxyKind::Trigger;
        // Contacts are still found, which is how overlaps are noticed, but the solver does not
        // push on them.
        flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT;
        moving = true;
    } else {
        cs.proxy.kind = ProxyKind::Static;
        flags = btCollisionObject::CF_STATIC_OBJECT;
    }
    cs.object->setCollisionFlags(flags);
    cs.object->setFriction(c.friction());
    cs.object->setRestitution(c.bounciness());
    // Bullet skips pairs in which both objects are asleep. Keeping triggers and movers awake means
    // a body resting inside one goes on being reported.
    if (moving) cs.object->setActivationState(DISABLE_DEACTIVATION);
    cs.proxy.layer = c.object().layer();
    cs.proxy.dynamic = false;
    // Null for scenery. For a trigger on a body it marks the pair as able to move and rules out
    // that body's own colliders.
    cs.proxy.body = cs.body;
    btTransform t = standaloneTransform(cs);
    cs.object->setWorldTransform(t);
    cs.object->setInterpolationWorldTransform(t);
    dynamics.addCollisionObject(cs.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    cs.inWorld = true;
    cs.seenPose = c.object().poseVersion();
}

void Impl::resolve(ColliderState& cs) {
    // Cleared first, so that a change arriving during the work below can queue the collider again.
    cs.needsResolve = false;
    Collider& c = *cs.collider;
    BodyState* body = findBody(c.object());
    bool standalone = c.isTrigger() || c.shapeType() == ColliderShape::Mover || !body;
    // The old body's shape still uses this collider's shape, which addStandalone may free, so that
    // body is rebuilt without it at once.
    if (cs.solidOnBody && (standalone || cs.body != body)) {
        BodyState* old = cs.body;
        old->colliders.erase(std::remove(old->colliders.begin(), old->colliders.end(), &cs), old->colliders.end());
        cs.solidOnBody = false;
        cs.body = nullptr;
        rebuildBody(*old, false);
    }
    if (standalone) {
        // A mover moves itself and belongs to no body, even when it sits below one in the
        // hierarchy.
        cs.body = c.shapeType() == ColliderShape::Mover ? nullptr : body;
        addStandalone(cs);
    } else {
        removeStandalone(cs);
        cs.object.reset();
        if (!cs.solidOnBody) {
            body->colliders.push_back(&cs);
            cs.body = body;
            cs.solidOnBody = true;
        }
        // The rebuild waits for syncBody, so several colliders joining in one sync cost a single
        // rebuild.
        body->shapeDirty = true;
    }
}

void Impl::syncStandalone(ColliderState& cs) {
    Collider& c = *cs.collider;
    SceneObject& o = c.object();
    // The usual exit for scenery: neither pose nor layer changed since the last look.
    if (o.poseVersion() == cs.seenPose && o.layer() == cs.proxy.layer) return;
    cs.seenPose = o.poseVersion();
    // A move may have been a reparent under (or away from) a body.
    if (c.shapeType() != ColliderShape::Mover && findBody(o) != cs.body) {
        markResolve(cs);
        return;
    }
    // Pairs already cached are not filtered again and shapes contain the scale, so both changes
    // need more than a new transform.
    if (o.layer() != cs.proxy.layer || cs.cookedScale != o.lossyScale()) {
        cs.shapeDirty = cs.shapeDirty || cs.cookedScale != o.lossyScale();
        addStandalone(cs);
        return;
    }
    if (!cs.inWorld) return;
    btTransform t = standaloneTransform(cs);
    cs.object->setWorldTransform(t);
    cs.object->setInterpolationWorldTransform(t);
    // Refreshes the bounding box now, so queries made before the next step find the object in its
    // new place.
    dynamics.updateSingleAabb(cs.object.get());
}

void Impl::syncBody(BodyState& b) {
    SceneObject& o = b.rb->object();
    for (auto* cs : b.colliders) {
        SceneObject& co = cs->collider->object();
        if (co.poseVersion() == cs->seenPose) continue;
        cs->seenPose = co.poseVersion();
        // Scale is part of the cooked shape, so a change means cooking. A changed offset only
        // needs the compound to be put together anew. A collider on the body's own object moves
        // with it and has no offset to check.
        if (cs->cookedScale != co.lossyScale()) {
            cs->shapeDirty = true;
            b.shapeDirty = true;
        } else if (&co != &o && !sameTransform(localOf(o, *cs->collider), cs->local)) {
            b.shapeDirty = true;
        }
        // The collider was moved out from under the body. It is queued, and sync settles it before
        // returning.
        if (&co != &o && !co.isChildOf(o)) markResolve(*cs);
    }
    if (b.shapeDirty || o.layer() != b.proxy.layer) {
        rebuildBody(b);
        return;
    }
    if (b.hasMoveTarget && b.rb->kinematic_) {
        btTransform t(toBt(b.moveRotation), toBt(b.movePosition + b.moveRotation * b.com));
        // Only the world transform is set. Bullet derives a kinematic body's velocity from the
        // distance to its interpolation transform, so what it touches is pushed or carried along.
        // The scene object follows in writeBack.
        b.body->setWorldTransform(t);
        b.seenPose = o.poseVersion();
        return;
    }
    // writeBack stores the version after its own writes, so a difference here means that other
    // code moved the object.
    if (o.poseVersion() == b.seenPose) return;
    b.seenPose = o.poseVersion();
    btTransform t = bodyTransformFromObject(b);
    b.body->setWorldTransform(t);
    if (!b.rb->kinematic_) {
        // Moved by code: a teleport that keeps the velocity.
        b.body->setInterpolationWorldTransform(t);
        b.body->activate(true);
    }
    b.lastGood = t;
    dynamics.updateSingleAabb(b.body.get());
}

void Impl::sync() {
    dirty = false;
    // The queue is swapped out before use, so colliders queued meanwhile land in the next round.
    // Four rounds bound the work.
    for (int guard = 0; guard < 4 && !pendingResolve.empty(); ++guard) {
        std::vector<ColliderState*> list;
        list.swap(pendingResolve);
        for (auto* cs : list) {
            if (cs->needsResolve) resolve(*cs);
        }
    }
    for (auto& b : bodies) syncBody(*b);
    for (auto& c : colliders) {
        // Solid colliders on bodies were handled by syncBody, and those waiting to be resolved
        // would be placed by outdated information.
        if (!c->solidOnBody && !c->needsResolve) syncStandalone(*c);
    }
    // Reparenting found above is settled at once rather than a step late.
    if (!pendingResolve.empty()) {
        std::vector<ColliderState*> list;
        list.swap(pendingResolve);
        for (auto* cs : list) {
            if (cs->needsResolve) resolve(*cs);
        }
        // Bodies that gained a collider just now were marked dirty and must have their new shape
        // before anyone queries.
        for (auto& b : bodies) {
            if (b->shapeDirty) rebuildBody(*b);
        }
    }
    // Queueing in the loops above set the flag again, but that work is done by now.
    dirty = false;
    if (world) {
        // Records the moment of this sync, so that ensureSynced can skip repeats within the same
        // frame or fixed step.
        syncedFrame = world->time().frameCount;
        syncedFixedTime = world->time().fixedTime;
        syncedInFixed = world->time().inFixedStep;
    }
    synced = true;
}

void Impl::ensureSynced() {
    if (!dirty && synced && world && world->time().frameCount == syncedFrame &&
        world->time().fixedTime == syncedFixedTime && world->time().inFixedStep == syncedInFixed)
        return;
    // Reached when something is dirty or the clock has moved on. syncTransforms calls sync
    // directly and skips this test.
    sync();
}

void Impl::refilterLayer(int layer) {
    // Pairs already in the cache are not filtered again: re-add what sits on the layer.
    for (auto& b : bodies) {
        // A negative layer selects everything. Marked bodies are rebuilt by the next sync and so
        // form their pairs anew.
        if (b->inWorld && (layer < 0 || b->proxy.layer == layer)) b->shapeDirty = true;
    }
    for (auto& c : colliders) {
        if (c->inWorld && (layer < 0 || c->proxy.layer == layer)) {
            c->proxy.layer = -1;  // forces a re-add on the next sync
            c->seenPose = 0;
        }
    }
    dirty = true;
}

// ---------------------------------------------------------------- the step

void Impl::writeBack() {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        // Sleeping bodies are most of a settled world: rule them out before touching the
        // component and its object, which are cold in the cache.
        if (!b.hasMoveTarget && !b.body->isActive()) continue;
        SceneObject& o = b.rb->object();
        if (b.rb->kinematic_) {
            if (b.hasMoveTarget) {
                b.hasMoveTarget = false;
                // The object takes the exact target, not a pose read back from Bullet, so no
                // rounding creeps in.
                o.setPositionAndRotation(b.movePosition, b.moveRotation);
                b.seenPose = o.poseVersion();
            }
            continue;
        }
        if (!b.body->isActive()) continue;
        btTransform t = b.body->getWorldTransform();
        if (!finiteTransform(t) || !std::isfinite(b.body->getLinearVelocity().length2()) ||
            !std::isfinite(b.body->getAngularVelocity().length2())) {
            Log::error("Rigidbody on {} left the finite world; put back where it last was", o.name);
            // The last finite pose is restored and all motion dropped, as a bad velocity would
            // ruin the pose again in the next step.
            t = b.lastGood;
            b.body->setWorldTransform(t);
            b.body->setInterpolationWorldTransform(t);
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
            b.body->clearForces();
        }
        b.lastGood = t;
        Quat q = fromBt(t.getRotation()).normalized();
        // Reverses bodyTransformFromObject: the turned centre of mass is subtracted to get back to
        // the object's origin.
        o.setPositionAndRotation(fromBt(t.getOrigin()) - q * b.com, q);
        b.seenPose = o.poseVersion();
        // Moving the object changes the poses of colliders below it. Recording them spares the
        // next syncBody from comparing their offsets.
        for (auto* cs : b.colliders) cs->seenPose = cs->collider->object().poseVersion();
    }
}

void Impl::step(float dt) {
    // Written as a negation so that NaN is turned away too.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    sync();
    // Saved before the solver changes it. deliver reports the approach speed from this value, not
    // what is left after the impact.
    for (auto& b : bodies) b->preVelocity = fromBt(b->body->getLinearVelocity());
    updateWheels(dt);
    // Zero substeps makes Bullet advance once by exactly dt, with no leftover time and no
    // interpolated poses.
    dynamics.stepSimulation(dt, 0, dt);
    writeBack();
    finishWheels(dt);
    collectContacts();
    dispatchEvents();
    // Queries later in this step see the poses just written.
    if (!dirty && world) {
        // A handler that changed colliders or bodies left the dirty flag set; the stamps are then
        // not renewed and the next query syncs.
        syncedFrame = world->time().frameCount;
        syncedFixedTime = world->time().fixedTime;
        syncedInFixed = world->time().inFixedStep;
    }
}

void Impl::collectContacts() {
    framePairs.clear();
    frameIndex.clear();
    framePoints.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const Proxy* p0 = proxyOf(m->getBody0());
        const Proxy* p1 = proxyOf(m->getBody1());
        if (!p0 || !p1) continue;
        // Most resting contacts have nobody listening on either side: skip them cheaply. Pairs
        // are only tracked while someone listens, so a listener added mid-contact hears an enter.
        {
            const btManifoldPoint& pt = m->getContactPoint(0);
            Collider* c0 = colliderOf(*p0, pt.m_index0);
            Collider* c1 = colliderOf(*p1, pt.m_index1);
            bool compound = (p0->kind == ProxyKind::Body && p0->body->childMap.size() > 1) ||
                            (p1->kind == ProxyKind::Body && p1->body->childMap.size() > 1);
            // The first point names only one child of a compound, while other points may belong to
            // children that do have a listener. Compounds therefore always go through the full
            // loop.
            if (!compound && c0 && c1 && c0->state_ && c1->state_ && !listens(*c0->state_) && !listens(*c1->state_))
                continue;
        }
        const bool predicted = dynamics.predicted(m);
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // The solver also acts on points still apart: those it predicts for a fast body
            // and those about to close within the step. Whichever it pushed on changed a path,
            // often with the shapes never meeting (a glance off an edge), so it is a touch.
            bool pushed = pt.getAppliedImpulse() > 0;
            // A predicted point counts only if it was pushed on. An ordinary one counts when its
            // gap is at most 0.01 or it was pushed on, so a gap of 0.02 with no impulse is
            // ignored.
            if (predicted ? !pushed : (pt.getDistance() > kTouchDistance && !pushed)) continue;
            btVector3 onB = pt.getPositionWorldOnB();
            btVector3 onA = pt.getPositionWorldOnA();
            int index1 = pt.m_index1;
            if (predicted) {
                // Bullet records the swept sphere's centre where it meets the surface; the
                // surface point lies one sweep radius back along the normal.
                const auto* fast = btRigidBody::upcast(m->getBody0());
                float reach = fast ? fast->getCcdSweptSphereRadius() : 0.0f;
                onB = onA = onB - pt.m_normalWorldOnB * reach;
                if (index1 < 0) index1 = childNearest(*m->getBody1(), onB);
            }
            Collider* c0 = colliderOf(*p0, pt.m_index0);
            Collider* c1 = colliderOf(*p1, index1);
            if (!c0 || !c1 || c0 == c1 || !c0->state_ || !c1->state_) continue;
            ColliderState* s0 = c0->state_;
            ColliderState* s1 = c1->state_;
            uint64_t key = pairKey(s0->id, s1->id);
            // Keyed by the two collider ids, so points from several manifolds of the same
            // colliders gather in one entry.
            auto [it, inserted] = frameIndex.try_emplace(key, framePairs.size());
            if (inserted) {
                FramePair fp;
                fp.key = key;
                fp.a = s0->id < s1->id ? s0 : s1;
                fp.b = s0->id < s1->id ? s1 : s0;
                fp.trigger = c0->isTrigger() || c1->isTrigger();
                framePairs.push_back(fp);
            }
            FramePair& fp = framePairs[it->second];
            // Trigger handlers receive only the other collider, so points are not kept for them.
            if (fp.trigger) continue;
            // Points are kept per pair in one run; a pair split over manifolds is rare enough
            // (compound children) that its later points are appended out of line.
            bool aIs0 = fp.a == s0;
            // Bullet's normal points towards its first object. It is turned to point towards side
            // A, the collider with the lower id, whichever place Bullet gave it.
            Vec3 normalOnA = fromBt(pt.m_normalWorldOnB) * (aIs0 ? 1.0f : -1.0f);
            ContactPoint cp;
            cp.point = fromBt((onA + onB) * 0.5f);
            cp.normal = normalOnA;
            // A gap the solver closed within the step is reported as touching.
            cp.separation = pushed ? std::min(pt.getDistance(), 0.0f) : pt.getDistance();
            cp.thisCollider = fp.a->collider;
            cp.otherCollider = fp.b->collider;
            fp.impulseOnA += normalOnA * pt.getAppliedImpulse();
            if (fp.pointCount == 0) fp.firstPoint = framePoints.size();
            // If pair P owns points 0 and 1 and pair Q then takes 2, another point for P copies
            // its run to 3 and 4 and adds the new one at 5. The old slots stay unused until the
            // next step.
            if (fp.firstPoint + fp.pointCount != framePoints.size()) {
                // Move this pair's run to the end so its points stay contiguous.
                size_t start = framePoints.size();
                for (size_t k = 0; k < fp.pointCount; ++k) framePoints.push_back(framePoints[fp.firstPoint + k]);
                fp.firstPoint = start;
            }
            framePoints.push_back(cp);
            ++fp.pointCount;
        }
    }

    // Pairs seen in this step receive the new stamp, and whatever keeps an older one has ended.
    ++stepStamp;
    events.clear();
    for (size_t i = 0; i < framePairs.size(); ++i) {
        FramePair& fp = framePairs[i];
        PairEvent e;
        e.key = fp.key;
        e.trigger = fp.trigger;
        e.a = Ref<Collider>(fp.a->collider);
        e.b = Ref<Collider>(fp.b->collider);
        e.frameIndex = i;
        auto it = pairs.find(fp.key);
        if (it != pairs.end() && it->second.trigger != fp.trigger) {
            // Became a trigger (or stopped being one): the old kind of overlap ends first.
            if (it->second.enteredA || it->second.enteredB) events.push_back(exitEvent(fp.key, it->second));
            pairs.erase(it);
            it = pairs.end();
        }
        if (it == pairs.end()) {
            PairState ps;
            ps.a = fp.a;
            ps.b = fp.b;
            ps.trigger = fp.trigger;
            ps.stamp = stepStamp;
            // Both entered flags start false. runEvents sets them as each side is told, so a side
            // that was never reached hears no exit.
            pairs.emplace(fp.key, ps);
            e.type = EventType::Enter;
        } else {
            it->second.stamp = stepStamp;
            e.type = EventType::Stay;
        }
        events.push_back(std::move(e));
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.stamp != stepStamp) {
            if (it->second.enteredA || it->second.enteredB) events.push_back(exitEvent(it->first, it->second));
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
}

void Impl::dispatchEvents() {
    std::vector<PairEvent> list;
    // The list is taken over first, so handlers cannot disturb the events being walked.
    list.swap(events);
    runEvents(list);
    if (events.empty()) events.swap(list);  // keep the capacity
}

void Impl::runEvents(std::vector<PairEvent>& list) {
    for (auto& e : list) {
        for (int side = 0; side < 2; ++side) {
            // Fetched again for each side, since the first side's handler may have destroyed
            // either collider.
            Collider* a = e.a.get();
            Collider* b = e.b.get();
            if (!a || !b) break;
            bool toA = side == 0;
            if (e.type == EventType::Exit) {
                // The pair has already been erased from the map, so the exit relies on the flags
                // copied into the event.
                if (toA ? e.sideA : e.sideB) deliver(EventType::Exit, e.trigger, toA ? *a : *b, toA ? *b : *a, toA, nullptr);
                continue;
            }
            // Looked up again for each side: the first side's handler may have ended the pair.
            auto it = pairs.find(e.key);
            if (it == pairs.end()) break;
            bool& entered = toA ? it->second.enteredA : it->second.enteredB;
            if (e.type == EventType::Enter) {
                if (entered) continue;
                // Set before the call: if the handler removes a collider, the exit it causes must
                // count this side as having entered.
                entered = true;
            } else if (!entered) {
                continue;
            }
            // Exit events carry no index, and the bounds test covers any event without frame data.
            const FramePair* fp = e.frameIndex < framePairs.size() ? &framePairs[e.frameIndex] : nullptr;
            deliver(e.type, e.trigger, toA ? *a : *b, toA ? *b : *a, toA, fp);
        }
    }
}

namespace {

// Calls the given function on each active component of the collider's object, then of its body's
// object if that is a different one. Both are held by reference because a handler may destroy
// them.
template <class F>
void sendToSide(Collider& self, F&& call) {
    SceneObject& o = self.object();
    Rigidbody* rb = self.attachedRigidbody();
    SceneObject* bodyObject = rb ? &rb->object() : nullptr;
    Ref<SceneObject> first = o.ref();
    Ref<SceneObject> second = bodyObject && bodyObject != &o ? bodyObject->ref() : Ref<SceneObject>();
    for (Ref<SceneObject>* target : {&first, &second}) {
        // Walks by index and reads the list afresh each time, because a handler may add or remove
        // components on the way.
        for (size_t i = 0;; ++i) {
            SceneObject* t = target->get();
            if (!t || i >= t->components().size()) break;
            Component* c = t->components()[i].get();
            if (c->isActiveAndEnabled() && !c->isDestroyed()) call(*c);
        }
    }
}

}  // namespace

void Impl::deliver(EventType type, bool trigger, Collider& self, Collider& other, bool selfIsA,
                   const FramePair* fp) {
    Ref<Collider> otherRef(&other);
    if (trigger) {
        sendToSide(self, [&](Component& c) {
            // An earlier handler may have destroyed the other collider; the remaining components
            // are then not called with it.
            if (!otherRef) return;
            switch (type) {
                case EventType::Enter: c.onTriggerEnter(other); break;
                case EventType::Stay: c.onTriggerStay(other); break;
                case EventType::Exit: c.onTriggerExit(other); break;
            }
        });
        return;
    }
    // A handler can cause further deliveries, for instance by removing a collider. Each nesting
    // level has its own Contact, and as these are held by pointer, growing the list does not move
    // one in use.
    if (int(contactScratch.size()) <= contactDepth) contactScratch.push_back(std::make_unique<Contact>());
    Contact& contact = *contactScratch[size_t(contactDepth)];
    ++contactDepth;
    contact.collider = &other;
    contact.object = &other.object();
    contact.rigidbody = other.attachedRigidbody();
    contact.thisCollider = &self;
    contact.points.clear();
    contact.impulse = Vec3{};
    if (fp) {
        for (size_t k = 0; k < fp->pointCount; ++k) {
            ContactPoint cp = framePoints[fp->firstPoint + k];
            // Points are stored from side A's view. For side B the normal is turned round and the
            // colliders trade places, so every listener sees itself as thisCollider.
            if (!selfIsA) {
                cp.normal = -cp.normal;
                std::swap(cp.thisCollider, cp.otherCollider);
            }
            contact.points.push_back(cp);
        }
        contact.impulse = selfIsA ? fp->impulseOnA : -fp->impulseOnA;
    }
    Vec3 vs = self.state_ && self.state_->body ? self.state_->body->preVelocity : Vec3{};
    Vec3 vo = other.state_ && other.state_->body ? other.state_->body->preVelocity : Vec3{};
    // Linear velocities from before the step, with zero for a collider that has no body. Self at
    // (3, 0, 0) and other at (-1, 0, 0) give (4, 0, 0).
    contact.relativeVelocity = vs - vo;
    sendToSide(self, [&](Component& c) {
        switch (type) {
            case EventType::Enter: c.onContactEnter(contact); break;
            case EventType::Stay: c.onContactStay(contact); break;
            case EventType::Exit: c.onContactExit(contact); break;
        }
    });
    --contactDepth;
}

}  // namespace physics_detail

// ---------------------------------------------------------------- PhysicsService

using physics_detail::Impl;

PhysicsService::PhysicsService() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsService::~PhysicsService() = default;

void PhysicsService::fixedStep(World& world, float dt) {
    impl_->attachWorld(world);
    // The world being stepped replaces whichever one registration attached first.
    impl_->world = &world;
    impl_->step(dt);
}

Vec3 PhysicsService::gravity() const { return impl_->gravity; }

void PhysicsService::setGravity(Vec3 g) {
    if (!g.isFinite()) {
        Log::warning("Ignored a non-finite gravity");
        return;
    }
    impl_->gravity = g;
    impl_->dynamics.setGravity(physics_detail::toBt(g));
    // Mass is updated because it also sets each body's own gravity, leaving it zero for bodies
    // that opt out. Sleeping bodies are woken, or they would hang where they are after the change.
    for (auto& b : impl_->bodies) {
        if (b->inWorld) impl_->updateMass(*b);
        b->body->activate(true);
    }
}

void PhysicsService::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::warning("setLayerCollision: layer {} or {} is out of range 0..31", a, b);
        return;
    }
    // Leaves early when nothing changes, which spares every body on these layers a rebuild.
    if (layersCollide(a, b) == collide) return;
    if (collide) {
        // Both halves are written, so that layersCollide gives the same answer in either order. If
        // a equals b, both lines set the same bit.
        impl_->matrix[a] |= 1u << b;
        impl_->matrix[b] |= 1u << a;
    } else {
        impl_->matrix[a] &= ~(1u << b);
        impl_->matrix[b] &= ~(1u << a);
    }
    // Takes effect at the next sync, when objects on these layers are added again.
    impl_->refilterLayer(a);
    if (b != a) impl_->refilterLayer(b);
}

bool PhysicsService::layersCollide(int a, int b) const { return impl_->layersCollide(a, b); }

// Runs in full even when this frame was already synced, for callers that have just moved objects
// and want to query them.
void PhysicsService::syncTransforms() { impl_->sync(); }

size_t PhysicsService::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsService::colliderCount() const { return impl_->colliders.size(); }

// ---------------------------------------------------------------- statistics

void PhysicsService::endFrame(World& world) { world.frameStats().bodies = static_cast<int>(bodyCount()); }

}  // namespace engine
