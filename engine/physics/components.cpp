/*
 * Passes calls on colliders, rigid bodies and wheels to the physics service's Impl, after checking
 * the input and storing settings in the component. Collider setters end in shapeChanged, while
 * body setters either update Bullet at once or mark the body dirty for the next sync. Enabling
 * registers a component, and disabling or destroying it takes it out; a null state_ means there is
 * nothing in the physics world to update. Until its first build a rigid body keeps velocities and
 * pending forces in the component, afterwards Bullet holds them, and live() picks the side. Once
 * live, a kinematic body ignores forces and velocities and moves through a stored target.
 */
#include "engine/core/log.h"
#include "engine/physics/internal.h"

namespace engine {

using physics_detail::fromBt;
using physics_detail::toBt;

namespace {

// Returns null when the world has no physics service, so callers must test the result. `warned` is
// the caller's own flag, which limits the log to one line per component however often it is
// enabled.
PhysicsService* findService(Component& c, bool& warned, const char* what) {
    auto* s = c.world().service<PhysicsService>();
    if (!s && !warned) {
        warned = true;
        Log::warning("{} on {} has no physics service in its world; it does nothing", what, c.object().name);
    }
    return s;
}

// Used as a guard before a value reaches Bullet: a single NaN or infinity there would spread
// through the solver's arithmetic to whatever the body touches.
bool checkFinite(Vec3 v, const char* what, const SceneObject& o) {
    if (v.isFinite()) return true;
    Log::warning("Ignored a non-finite {} on {}", what, o.name);
    return false;
}

// Zero, negative, infinite and NaN values all give `fallback`. The setters pass the current value
// for it, so a radius of -1 on a collider holding 0.5 leaves 0.5.
float positiveOr(float v, float fallback, const char* what, const SceneObject* o) {
    if (std::isfinite(v) && v > 0) return v;
    Log::warning("{} of {} on {} must be positive; keeping {}", what, v, o ? o->name : std::string("a new component"),
                 fallback);
    return fallback;
}

}  // namespace

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
    // Handles a collider destroyed while it still has state; otherwise Impl would keep pointing at
    // a dead component.
    if (service_ && state_) service_->impl().removeCollider(*this);
}

void Collider::onEnable() {
    // The pointer is kept once found, since the disable, destroy and change calls all go through
    // it. When none is found, the next enable looks again.
    if (!service_) service_ = findService(*this, warnedNoService_, "A collider");
    if (service_) service_->impl().addCollider(*this);
}

void Collider::onDisable() {
    if (service_) service_->impl().removeCollider(*this);
}

void Collider::onDestroy() {
    if (service_) service_->impl().removeCollider(*this);
}

// Without a service nothing has been built yet, and the new values simply wait in the component's
// fields.
void Collider::shapeChanged() {
    if (service_) service_->impl().colliderChanged(*this);
}

void Collider::setTrigger(bool trigger) {
    if (shapeType() == ColliderShape::Mover && trigger) {
        Log::warning("A character mover cannot be a trigger ({})", object().name);
        return;
    }
    // Setting the same value again returns here and spares a rebuild.
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    shapeChanged();
}

void Collider::setCenter(Vec3 center) {
    if (!center.isFinite()) {
        Log::warning("Ignored a non-finite collider centre");
        return;
    }
    center_ = center;
    shapeChanged();
}

void Collider::setFriction(float friction) {
    // The finite test has to come first: std::max(0.0f, NaN) yields 0, which would turn a bad
    // value into a frictionless surface. Negative values become 0, and there is no upper limit.
    friction_ = std::isfinite(friction) ? std::max(0.0f, friction) : friction_;
    shapeChanged();
}

void Collider::setBounciness(float bounciness) {
    // std::clamp hands NaN back unchanged, hence the separate test. A value of 1.5 is stored as 1
    // and -0.2 as 0.
    bounciness_ = std::isfinite(bounciness) ? std::clamp(bounciness, 0.0f, 1.0f) : bounciness_;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (state_ && state_->body) return state_->body->rb;
    // The collider has not been matched to its body yet, so the body is looked up from the object
    // and the answer need not wait for the next sync. A mover gets null here even below a rigid
    // body.
    if (state_ && state_->needsResolve && service_) {
        auto* b = service_->impl().findBody(object());
        return b && shapeType() != ColliderShape::Mover ? b->rb : nullptr;
    }
    return nullptr;
}

bool Collider::worldBounds(Vec3& min, Vec3& max) const {
    if (!state_ || !service_) return false;
    // Pending shape and body changes are applied first, so the bounds match the current settings.
    // The sync may change state_, so it is tested again before use.
    service_->impl().ensureSynced();
    if (!state_) return false;
    btVector3 lo, hi;
    if (state_->inWorld) {
        state_->object->getCollisionShape()->getAabb(state_->object->getWorldTransform(), lo, hi);
    } else if (state_->solidOnBody && state_->body && state_->shape) {
        // Here the bounds come from the body's transform. Bullet places a body at its centre of
        // mass, so the shift by -com returns to the body's origin before `local` places the shape.
        // With com (0, 1, 0), the centre of mass at world (0, 5, 0), no rotation and an identity
        // `local`, the shape's origin is (0, 4, 0).
        btTransform com(btQuaternion::getIdentity(), toBt(-state_->body->com));
        state_->shape->getAabb(state_->body->body->getWorldTransform() * com * state_->local, lo, hi);
    } else {
        return false;
    }
    min = fromBt(lo);
    max = fromBt(hi);
    return true;
}

void BoxCollider::setSize(Vec3 size) {
    if (!size.isFinite() || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        Log::warning("Box collider size ({}, {}, {}) must be positive and finite; keeping the old size", size.x, size.y,
                     size.z);
        // A non-finite size is refused whole, but otherwise each bad axis alone keeps its old
        // length: (2, 0, 3) set over (1, 1, 1) gives (2, 1, 3).
        if (!size.isFinite()) return;
        size = {size.x > 0 ? size.x : size_.x, size.y > 0 ? size.y : size_.y, size.z > 0 ? size.z : size_.z};
    }
    size_ = size;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    radius_ = positiveOr(radius, radius_, "Sphere radius", nullptr);
    shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = positiveOr(radius, radius_, "Capsule radius", nullptr);
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    height_ = positiveOr(height, height_, "Capsule height", nullptr);
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::warning("Capsule direction {} must be 0, 1 or 2", axis);
        return;
    }
    direction_ = axis;
    shapeChanged();
}

void MeshCollider::setMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}

// Wraps the arrays in a new mesh that no other collider shares yet, then goes through the
// shared-pointer overload, so the rebuild is requested once.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    auto m = std::make_shared<CollisionMesh>();
    m->vertices = std::move(vertices);
    m->indices = std::move(indices);
    setMesh(std::move(m));
}

void MeshCollider::setConvex(bool convex) {
    convex_ = convex;
    shapeChanged();
}

void CharacterMover::setRadius(float radius) {
    radius_ = positiveOr(radius, radius_, "Mover radius", nullptr);
    shapeChanged();
}

void CharacterMover::setHeight(float height) {
    height_ = positiveOr(height, height_, "Mover height", nullptr);
    shapeChanged();
}

// The early returns leave grounded_, flags_ and velocity_ untouched, so isGrounded() and
// collisionFlags() go on reporting the earlier state after a refused move.
uint32_t CharacterMover::move(Vec3 displacement) {
    if (!isActiveAndEnabled() || !service()) return MoverFlags::None;
    if (!displacement.isFinite()) {
        Log::warning("CharacterMover on {} ignored a non-finite move", object().name);
        return MoverFlags::None;
    }
    return service()->impl().moveCharacter(*this, displacement);
}

// ---------------------------------------------------------------- Rigidbody

Rigidbody::~Rigidbody() {
    if (service_ && state_) service_->impl().removeBody(*this);
}

void Rigidbody::onEnable() {
    if (!service_) service_ = findService(*this, warnedNoService_, "A rigidbody");
    if (service_) service_->impl().addBody(*this);
}

void Rigidbody::onDisable() {
    if (service_) service_->impl().removeBody(*this);
}

void Rigidbody::onDestroy() {
    if (service_) service_->impl().removeBody(*this);
}

void Rigidbody::setMass(float mass) {
    mass_ = positiveOr(mass, mass_, "Mass", nullptr);
    // Only state_ is tested before service_ is used, here and in the setters below: the code
    // relies on state_ being set only while service_ is.
    if (state_) service_->impl().updateMass(*state_);
}

void Rigidbody::setDrag(float drag) {
    drag_ = std::isfinite(drag) ? std::max(0.0f, drag) : drag_;
    if (state_) service_->impl().applyBodyFlags(*state_);
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = std::isfinite(drag) ? std::max(0.0f, drag) : angularDrag_;
    if (state_) service_->impl().applyBodyFlags(*state_);
}

namespace {
// Registered and built: Bullet holds the motion. Before the first build the component does.
bool live(const physics_detail::BodyState* s) { return s && !s->firstBuild; }
}  // namespace

Vec3 Rigidbody::velocity() const { return live(state_) ? fromBt(state_->body->getLinearVelocity()) : velocity_; }

// Before the first build the value is stored even for a kinematic body; once live, a kinematic
// body ignores it.
void Rigidbody::setVelocity(Vec3 v) {
    if (!checkFinite(v, "velocity", object())) return;
    if (!live(state_)) {
        velocity_ = v;
        return;
    }
    if (kinematic_) return;
    state_->body->setLinearVelocity(toBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, which would then stay where it is.
    // A zero velocity leaves it asleep.
    if (v.lengthSquared() > 0) state_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    return live(state_) ? fromBt(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 v) {
    if (!checkFinite(v, "angular velocity", object())) return;
    if (!live(state_)) {
        angularVelocity_ = v;
        return;
    }
    if (kinematic_) return;
    state_->body->setAngularVelocity(toBt(v));
    if (v.lengthSquared() > 0) state_->body->activate(true);
}

// Adds the spin's share, angular velocity × offset from the centre of mass: turning at (0, 2, 0),
// a point 1 m along x gains (0, 0, -2). Bullet's "local point" is likewise an offset in world
// axes, so the body's rotation is not undone.
Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
    if (!live(state_)) return velocity_ + Vec3::cross(angularVelocity_, p - worldCenterOfMass());
    return fromBt(state_->body->getVelocityInLocalPoint(toBt(p) - state_->body->getCenterOfMassPosition()));
}

// A centre set by hand wins. Otherwise it depends on the shapes, so this getter may run a sync to
// bring them up to date, and must test state_ again afterwards.
Vec3 Rigidbody::centerOfMass() const {
    if (comSet_) return com_;
    if (state_ && service_) {
        auto& impl = service_->impl();
        if (state_->shapeDirty || !impl.pendingResolve.empty()) impl.sync();
        if (state_) return state_->com;
    }
    return com_;
}

void Rigidbody::setCenterOfMass(Vec3 p) {
    if (!checkFinite(p, "centre of mass", object())) return;
    com_ = p;
    comSet_ = true;
    if (state_) {
        // Shapes on a body are placed relative to its centre of mass (see worldBounds), so moving
        // the centre calls for a rebuild and not just a new number.
        state_->shapeDirty = true;
        service_->impl().dirty = true;
    }
}

void Rigidbody::resetCenterOfMass() {
    comSet_ = false;
    com_ = Vec3{};
    if (state_) {
        state_->shapeDirty = true;
        service_->impl().dirty = true;
    }
}

Vec3 Rigidbody::worldCenterOfMass() const {
    // Bullet's position is used only while the built shape is current. Otherwise the point is
    // worked out from the object's position and rotation, without its scale.
    if (state_ && !state_->shapeDirty && state_->inWorld) return fromBt(state_->body->getCenterOfMassPosition());
    return object().position() + object().rotation() * centerOfMass();
}

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    if (state_) {
        if (kinematic) {
            // Written straight to Bullet because setVelocity would return early: kinematic_ is
            // already true. The old speed is not restored when the body becomes dynamic again.
            state_->body->setLinearVelocity(btVector3(0, 0, 0));
            state_->body->setAngularVelocity(btVector3(0, 0, 0));
        }
        // Solid meshes become hulls (or back), and the solver's view of the body changes.
        for (auto* cs : state_->colliders) cs->shapeDirty = true;
        state_->shapeDirty = true;
        service_->impl().dirty = true;
    }
}

void Rigidbody::setUseGravity(bool useGravity) {
    if (useGravity_ == useGravity) return;
    useGravity_ = useGravity;
    if (state_) {
        service_->impl().applyBodyFlags(*state_);
        service_->impl().updateMass(*state_);
        // A sleeping body would otherwise hang in place after gravity is switched on.
        state_->body->activate(true);
    }
}

void Rigidbody::setConstraints(uint32_t constraints) {
    constraints_ = constraints & RigidbodyConstraints::FreezeAll;
    if (state_) service_->impl().applyBodyFlags(*state_);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (!checkFinite(force, "force", object())) return;
    // Bullet has no built body yet, so the four modes are reduced to two sums, one of forces and
    // one of impulses, using the mass at the time of the call. A velocity change of 3 m/s on 2 kg
    // waits as an impulse of 6.
    if (!live(state_)) {
        switch (mode) {
            case ForceMode::Force: pendingForce_ += force; break;
            case ForceMode::Acceleration: pendingForce_ += force * mass_; break;
            case ForceMode::Impulse: pendingImpulse_ += force; break;
            case ForceMode::VelocityChange: pendingImpulse_ += force * mass_; break;
        }
        return;
    }
    if (kinematic_) return;
    btRigidBody& b = *state_->body;
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(toBt(force)); break;
        case ForceMode::Acceleration: b.applyCentralForce(toBt(force * mass_)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(toBt(force)); break;
        case ForceMode::VelocityChange: b.applyCentralImpulse(toBt(force * mass_)); break;
    }
    if (force.lengthSquared() > 0) b.activate(true);
}

void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) { addForce(object().rotation() * force, mode); }

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (!checkFinite(force, "force", object()) || !checkFinite(position, "force position", object())) return;
    // Before the first build only the push is kept and its turning effect is dropped, as the
    // offset from the centre of mass is not stored. For a live kinematic body addForce does
    // nothing.
    if (!live(state_) || kinematic_) {
        addForce(force, mode);
        return;
    }
    btRigidBody& b = *state_->body;
    btVector3 rel = toBt(position) - b.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b.applyForce(toBt(force), rel); break;
        case ForceMode::Acceleration: b.applyForce(toBt(force * mass_), rel); break;
        case ForceMode::Impulse: b.applyImpulse(toBt(force), rel); break;
        case ForceMode::VelocityChange: b.applyImpulse(toBt(force * mass_), rel); break;
    }
    if (force.lengthSquared() > 0) b.activate(true);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    if (!checkFinite(torque, "torque", object())) return;
    if (!live(state_)) {
        // Without a shape the inertia is not known yet: both kinds wait for the first build.
        if (mode == ForceMode::Force || mode == ForceMode::Acceleration) pendingTorque_ += torque;
        else pendingAngularImpulse_ += torque;
        return;
    }
    if (kinematic_) return;
    btRigidBody& b = *state_->body;
    btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force: b.applyTorque(t); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
        case ForceMode::Acceleration: {
            // Despite its name this holds the inverse inertia, while the wanted torque is inertia
            // times acceleration. With 0.5 on an axis the inertia is 2, so an acceleration of 3
            // needs a torque of 6.
            btMatrix3x3 inertia = b.getInvInertiaTensorWorld();
            // Inverse of the inverse, guarded: a frozen axis has no inertia to speak of.
            btScalar det = inertia.determinant();
            if (std::fabs(det) > 1e-12f) b.applyTorque(inertia.inverse() * t);
            break;
        }
        case ForceMode::VelocityChange:
            // The angular factor is multiplied in per axis because setAngularVelocity does not
            // apply it; without it a frozen axis would start to turn.
            b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor());
            break;
    }
    if (torque.lengthSquared() > 0) b.activate(true);
}

void Rigidbody::addRelativeTorque(Vec3 torque, ForceMode mode) { addTorque(object().rotation() * torque, mode); }

void Rigidbody::addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
    if (!std::isfinite(force) || !center.isFinite() || !std::isfinite(radius) || !std::isfinite(upwardsModifier)) {
        Log::warning("Ignored an explosion with non-finite values on {}", object().name);
        return;
    }
    if (radius < 0) {
        Log::warning("Explosion radius {} is negative; using its size", radius);
        radius = -radius;
    }
    Vec3 com = worldCenterOfMass();
    float distance = Vec3::distance(com, center);
    float falloff = 1;
    if (radius > 0) {
        if (distance > radius) return;
        // Falls off linearly from full force at the centre to nothing at the radius: force 100,
        // radius 10 and distance 4 give 60. A radius of 0 skips this and applies full force at any
        // distance.
        falloff = 1 - distance / radius;
    }
    // Lowering the source tilts the push upwards but leaves the falloff alone, which was measured
    // from the real centre. A body 3 m along x with a modifier of 4 is pushed along (0.6, 0.8, 0).
    Vec3 from = center - Vec3::up() * upwardsModifier;
    Vec3 dir = (com - from).normalized();
    // The body sits exactly on the lowered source, which gives no direction, so it is thrown
    // straight up.
    if (dir.lengthSquared() == 0) dir = Vec3::up();
    addForce(dir * (force * falloff), mode);
}

bool Rigidbody::isSleeping() const {
    return state_ && state_->inWorld && !kinematic_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    if (!state_ || kinematic_) return;
    // Velocities are cleared so that the body wakes at rest instead of resuming its old motion.
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
    state_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (state_ && !kinematic_) state_->body->activate(true);
}

Vec3 Rigidbody::position() const { return object().position(); }
Quat Rigidbody::rotation() const { return object().rotation(); }

void Rigidbody::movePosition(Vec3 p) {
    if (!checkFinite(p, "position", object())) return;
    if (state_ && kinematic_) {
        // The target is a full pose, so the first call fills the other half with the current
        // rotation. If moveRotation has already set a target, its rotation is kept and both take
        // effect together.
        if (!state_->hasMoveTarget) state_->moveRotation = object().rotation();
        state_->hasMoveTarget = true;
        state_->movePosition = p;
        return;
    }
    object().setPosition(p);
}

void Rigidbody::moveRotation(Quat q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        Log::warning("Ignored a non-finite rotation on {}", object().name);
        return;
    }
    if (state_ && kinematic_) {
        if (!state_->hasMoveTarget) state_->movePosition = object().position();
        state_->hasMoveTarget = true;
        state_->moveRotation = q.normalized();
        return;
    }
    object().setRotation(q);
}

// ---------------------------------------------------------------- WheelCollider

void WheelCollider::onEnable() {
    if (auto* s = findService(*this, warnedNoService_, "A wheel collider")) s->impl().addWheel(*this);
}

void WheelCollider::onDisable() {
    // Looks the service up directly, so a wheel in a world without physics logs nothing when
    // disabled.
    if (auto* s = world().service<PhysicsService>()) s->impl().removeWheel(*this);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    if (Rigidbody* rb = body_.get()) return rb;
    return object().getComponentInParent<Rigidbody>();
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) {
        // Cleared so that a caller reusing one WheelHit does not read the previous contact.
        hit = {};
        return false;
    }
    hit = hit_;
    hit.collider = hitCollider_.get();
    return true;
}

// Radians per second to turns per minute, sign kept: 10 rad/s is about 95.5 rpm.
float WheelCollider::rpm() const { return omega_ * 60.0f / (2.0f * kPi); }

float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::fabs(slip);
    float k = std::isfinite(stiffness) ? std::max(0.0f, stiffness) : 1.0f;
    if (!std::isfinite(s)) return asymptoteValue * k;
    if (s <= extremumSlip) return extremumValue * k;
    // The second test keeps the division below from a zero or negative span; such a curve drops in
    // one step from peak to sliding value.
    if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue * k;
    float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    // Smooth fall from the peak to the sliding value.
    float h = t * t * (3 - 2 * t);
    return (extremumValue + (asymptoteValue - extremumValue) * h) * k;
}

}  // namespace engine
