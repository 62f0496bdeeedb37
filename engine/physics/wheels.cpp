// Raycast wheels. Each step: cast the suspension ray, push the body up with spring, damper and
// its share of the weight, then work out the tyre force. A tyre that can hold its contact patch
// still (the force needed to stop the patch sliding is within its grip) does so exactly, which
// keeps a braked car parked on a slope; one that cannot slides, and the friction curve past its
// peak takes grip away, so spinning, locked and drifting tyres grip less.

#include "engine/core/log.h"
#include "engine/physics/internal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace physics_detail {

namespace {

constexpr float kSlipSpeedFloor = 1.0f;  // m/s; see the slip units in wheel_collider.h
// At a radius of 0.5 m this is a surface speed of 300 m/s.
constexpr float kMaxOmega = 600.0f;      // rad/s
constexpr float kMaxBrakeTorque = 1e9f;  // the game asks for "infinite" hand brakes
// Four wheels each cancelling their own sideways patch motion over-correct the body's roll
// together; taking half of it per step converges without ringing. Along the wheel the spin
// inertia dominates and the full correction is stable.
constexpr float kSideRelaxation = 0.5f;

// Finds the nearest ground for one wheel. The wheel's own body is passed over, since its hull
// could otherwise stop the ray.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    const Impl* impl = nullptr;
    const BodyState* self = nullptr;
    int layer = 0;
    int index = -1;
    WheelRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        const Proxy* px = proxyOf(static_cast<btCollisionObject*>(p->m_clientObject));
        if (!px || px->empty || px->kind == ProxyKind::Trigger) return false;
        if (px->body && px->body == self) return false;
        return impl->layersCollide(layer, px->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Compared before the base call lowers m_closestHitFraction, or the index would never be
        // stored.
        if (r.m_hitFraction < m_closestHitFraction)
            index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Non-finite values give the fallback and set `bad`. Finite ones are clamped, but only those below
// `lo` set it: with limits 0.01..100, -1 becomes 0.01 and is flagged, 500 becomes 100 silently.
// `bad` is never cleared here, so one flag can collect several calls.
float sanitize(float v, float fallback, float lo, float hi, bool& bad) {
    if (!std::isfinite(v)) {
        bad = true;
        return fallback;
    }
    if (v < lo || v > hi) bad = bad || v < lo;
    return std::clamp(v, lo, hi);
}

// Mass the contact point offers along `dir`, shared between the body's grounded wheels.
float pointMass(const btRigidBody& body, const btVector3& rel, const btVector3& dir, int shares) {
    // The inverse mass at a point is 1/m plus what the body's rotation yields there. A push
    // straight through the centre of mass of a 1200 kg body shared by four wheels gives 300 kg;
    // farther off centre it is less. A body with no inverse mass gives 0, hence no tyre force.
    btVector3 rxd = rel.cross(dir);
    float k = body.getInvMass() + rxd.dot(body.getInvInertiaTensorWorld() * rxd);
    return k > 1e-9f ? 1.0f / k / float(std::max(1, shares)) : 0.0f;
}

// Spins a wheel that has no ground force on it. Damping is capped at removing all spin and the
// brake stops at zero, so neither can reverse the wheel: with a brake step of 5 rad/s, 8 becomes 3
// and 3 becomes 0.
void integrateFree(WheelCollider& w, float motor, float brake, float inertia, float dt, float& omega) {
    omega += motor / inertia * dt;
    omega -= omega * std::min(1.0f, w.wheelDampingRate * dt / inertia);
    float db = brake / inertia * dt;
    if (std::fabs(omega) <= db) omega = 0;
    else omega -= std::copysign(db, omega);
}

}  // namespace

// Runs in two passes because the second divides each body's mass by wheel counts that are complete
// only after every ray is cast. Forces are accumulated on the Bullet bodies, so this has to run
// before the world steps and finishWheels after it. wheelScratch matches `wheels` by index, so the
// list must not change in between.
void Impl::updateWheels(float dt) {
    if (wheels.empty()) return;
    for (auto& b : bodies) b->wheelCount = b->groundedWheels = 0;
    wheelScratch.assign(wheels.size(), WheelScratch{});

    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider& w = *wheels[i];
        Rigidbody* rb = w.body_.get();
        // The body is looked up again when the cached one is gone or has no physics state.
        if (!rb || !rb->state_) {
            rb = w.object().getComponentInParent<Rigidbody>();
            w.body_ = rb ? Ref<Rigidbody>(rb) : Ref<Rigidbody>();
        }
        BodyState* b = rb ? rb->state_ : nullptr;
        WheelScratch& s = wheelScratch[i];
        s.body = b && b->inWorld ? b : nullptr;
        w.grounded_ = false;
        if (!s.body) continue;
        ++b->wheelCount;

        bool bad = false;
        // The cleaned values are written back to the public fields, unlike the torques and steer
        // angle below, which are cleaned into locals.
        w.radius = sanitize(w.radius, 0.5f, 0.01f, 100.0f, bad);
        w.suspensionDistance = sanitize(w.suspensionDistance, 0.3f, 0.0f, 100.0f, bad);
        w.mass = sanitize(w.mass, 20.0f, 0.01f, 1e6f, bad);
        if (bad && !w.warnedBadInput_) {
            w.warnedBadInput_ = true;
            Log::warning("Wheel collider on {} has a bad radius, suspension distance or mass; clamped", w.object().name);
        }
        SceneObject& o = w.object();
        Vec3 up = o.up();
        Vec3 origin = o.position() + o.rotation() * w.center;
        float len = w.suspensionDistance + w.radius;
        btVector3 from = toBt(origin), to = toBt(origin - up * len);
        WheelRay ray(from, to);
        // The default ray against boxes is off by centimetres, which a stiff spring turns into noise.
        ray.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        ray.impl = this;
        ray.self = b;
        ray.layer = o.layer();
        dynamics.rayTest(from, to, ray);
        if (!ray.hasHit()) continue;
        w.grounded_ = true;
        // Metres from the wheel origin to the ground. With 0.3 m of travel and a 0.5 m radius the
        // ray is 0.8 m long; a fraction of 0.75 gives 0.6 m, which is a compression of 0.2 m.
        w.hitDistance_ = ray.m_closestHitFraction * len;
        s.ground = ray.m_collisionObject;
        s.point = fromBt(ray.m_hitPointWorld);
        s.normal = fromBt(ray.m_hitNormalWorld.normalized());
        const Proxy* gp = proxyOf(s.ground);
        Collider* gc = gp ? colliderOf(*gp, ray.index) : nullptr;
        w.hitCollider_ = gc ? Ref<Collider>(gc) : Ref<Collider>();
        ++b->groundedWheels;
    }

    Vec3 g = gravity;
    float gMag = g.length();
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider& w = *wheels[i];
        WheelScratch& s = wheelScratch[i];
        bool bad = false;
        float motor = sanitize(w.motorTorque, 0, -1e9f, 1e9f, bad);
        float brake = sanitize(std::fabs(w.brakeTorque), 0, 0, kMaxBrakeTorque, bad);
        float steer = sanitize(w.steerAngle, 0, -180, 180, bad);
        if (bad && !w.warnedBadInput_) {
            w.warnedBadInput_ = true;
            Log::warning("Wheel collider on {} got a non-finite torque or steer angle; using 0", w.object().name);
        }
        float r = w.radius;
        // Inertia of a solid disc: 20 kg at 0.5 m gives 2.5 kg m². The floor keeps the divisions
        // below finite.
        float inertia = std::max(0.5f * w.mass * r * r, 1e-3f);
        float omega = std::isfinite(w.omega_) ? w.omega_ : 0;

        BodyState* b = s.body;
        // A kinematic body cannot be pushed, so its wheels spin freely and report being off the
        // ground even when the ray hit.
        if (!w.grounded_ || !b || b->rb->kinematic_) {
            integrateFree(w, motor, brake, inertia, dt, omega);
            w.omega_ = std::clamp(omega, -kMaxOmega, kMaxOmega);
            w.compression_ = w.lastCompression_ = 0;
            w.hit_ = {};
            w.grounded_ = false;
            continue;
        }

        btRigidBody& body = *b->body;
        SceneObject& o = w.object();
        Rigidbody& rb = *b->rb;
        float massBody = rb.mass_;
        int shares = std::max(1, b->groundedWheels);
        float sd = w.suspensionDistance;

        // Contact frame.
        Vec3 n = s.normal;
        Quat steerRot = o.rotation() * Quat::angleAxis(steer, Vec3::up());
        Vec3 fwd = Vec3::projectOnPlane(steerRot * Vec3::forward(), n).normalized();
        // The forward axis vanishes in the projection when it points along the normal; the up axis
        // then lies in the ground plane and replaces it.
        if (fwd.lengthSquared() == 0) fwd = Vec3::projectOnPlane(o.rotation() * Vec3::up(), n).normalized();
        Vec3 side = Vec3::cross(n, fwd);

        btVector3 com = body.getCenterOfMassPosition();
        btVector3 rel = toBt(s.point) - com;
        Vec3 v = fromBt(body.getVelocityInLocalPoint(rel));
        const Proxy* gp = proxyOf(s.ground);
        // Speeds are taken relative to a dynamic ground body, so a car resting on a moving one
        // does not read as sliding. Other ground counts as still.
        BodyState* groundBody = gp && gp->kind == ProxyKind::Body && gp->dynamic ? gp->body : nullptr;
        if (groundBody) {
            btRigidBody& gb = *groundBody->body;
            v -= fromBt(gb.getVelocityInLocalPoint(toBt(s.point) - gb.getCenterOfMassPosition()));
        }
        float vLong = Vec3::dot(v, fwd);
        float vLat = Vec3::dot(v, side);

        // Suspension.
        float compression = std::clamp(sd + r - w.hitDistance_, 0.0f, sd);
        // From the patch's own motion rather than a difference of positions, so a landing
        // does not read as an infinitely fast compression.
        float compressionSpeed = -Vec3::dot(v, o.up());
        w.lastCompression_ = compression;
        w.compression_ = compression;
        float sprung = massBody / float(std::max(1, b->wheelCount));
        float weight = rb.useGravity_ ? sprung * gMag : 0.0f;
        float spring = std::isfinite(w.suspensionSpring.spring) ? std::max(0.0f, w.suspensionSpring.spring) : 0.0f;
        float damper = std::isfinite(w.suspensionSpring.damper) ? std::max(0.0f, w.suspensionSpring.damper) : 0.0f;
        float target = std::isfinite(w.suspensionSpring.targetPosition)
                           ? std::clamp(w.suspensionSpring.targetPosition, 0.0f, 1.0f)
                           : 0.5f;
        // Carrying the weight separately lets the wheel rest at its target without sag. For 1200
        // kg on four wheels at 9.81 m/s² with the default spring, weight is 2943 N; a still wheel
        // compressed 0.2 m, 0.05 m past its target, adds 1750 N for a load of 4693 N.
        float load = weight + spring * (compression - target * sd) + damper * compressionSpeed;
        // The ground cannot pull, so the load never drops below zero; the upper bound limits the
        // kick of a hard landing.
        load = std::clamp(load, 0.0f, sprung * std::max(gMag, 1.0f) * 20.0f + spring * sd * 2.0f);


        // Wheel spin from the drive and the brake.
        omega += motor / inertia * dt;
        omega -= omega * std::min(1.0f, w.wheelDampingRate * dt / inertia);
        float brakeStep = brake / inertia * dt;
        bool locked = false;
        // The brake can stop the wheel within this step, so it is held at zero. With 500 N m, an
        // inertia of 2.5 and a step of 0.02 s the limit is 4 rad/s.
        if (brake > 0 && std::fabs(omega) <= brakeStep) {
            omega = 0;
            locked = true;
        } else if (brake > 0) {
            omega -= std::copysign(brakeStep, omega);
        }

        float mLong = pointMass(body, rel, toBt(fwd), shares);
        float mLat = pointMass(body, rel, toBt(side), shares);
        float mShare = rb.useGravity_ ? massBody / float(shares) : 0.0f;
        float gLong = Vec3::dot(g, fwd), gLat = Vec3::dot(g, side);

        float patch = omega * r - vLong;  // how fast the tread slides over the ground
        // A locked wheel has to stop its share of the body, while a turning one can change its own
        // spin instead. With 300 kg, 0.5 m and an inertia of 2.5, a turning wheel offers just 1 /
        // (1/300 + 0.1), about 9.7 kg.
        float mRoll = locked ? mLong : 1.0f / (1.0f / std::max(mLong, 1e-6f) + r * r / inertia);
        // The force that would stop the patch sliding in one step. The gravity term cancels the
        // pull downhill, which would otherwise make a parked car creep.
        float fxNeeded = mRoll * patch / dt - (locked ? mShare * gLong : 0.0f);
        float fyNeeded = -kSideRelaxation * mLat * vLat / dt - mShare * gLat;

        float slipF = patch / std::max({std::fabs(vLong), std::fabs(omega * r), kSlipSpeedFloor});
        float slipS = vLat / std::max(std::sqrt(vLong * vLong + vLat * vLat), kSlipSpeedFloor);
        const WheelFrictionCurve& cf = w.forwardFriction;
        const WheelFrictionCurve& cs = w.sidewaysFriction;
        float exF = std::max(cf.extremumSlip, 1e-3f), exS = std::max(cs.extremumSlip, 1e-3f);
        // Each slip is measured against its own peak, and the two share one budget. Forward 0.3 of
        // 0.4 and sideways 0.2 of 0.2 give 0.75 and 1, together 1.25: both curves are then read
        // past their peak, at 0.5 and 0.25.
        float combined = std::sqrt((slipF / exF) * (slipF / exF) + (slipS / exS) * (slipS / exS));
        float muF = combined <= 1 ? cf.evaluate(0) : cf.evaluate(combined * exF);
        float muS = combined <= 1 ? cs.evaluate(0) : cs.evaluate(combined * exS);
        muF = std::isfinite(muF) ? std::max(0.0f, muF) : 0.0f;
        muS = std::isfinite(muS) ? std::max(0.0f, muS) : 0.0f;

        float fx = std::clamp(fxNeeded, -muF * load, muF * load);
        float fy = std::clamp(fyNeeded, -muS * load, muS * load);
        float total = std::sqrt(fx * fx + fy * fy);
        float limit = std::max(muF, muS) * load;
        // Limits the two forces together. With 3000 N of grip and 3000 N wanted each way the total
        // is 4243 N, so each is cut to about 2121 N.
        if (total > limit && total > 0) {
            fx *= limit / total;
            fy *= limit / total;
        }
        // The ground turns the wheel back with the force actually applied, so a tyre beyond its
        // grip keeps spinning or sliding.
        if (!locked) omega -= fx * r / inertia * dt;
        w.omega_ = std::clamp(std::isfinite(omega) ? omega : 0.0f, -kMaxOmega, kMaxOmega);

        Vec3 force = n * load + fwd * fx + side * fy;
        // A non-finite force would spoil the body's velocity and pose for good, so it is dropped
        // before it reaches Bullet.
        if (!force.isFinite()) continue;
        Vec3 at = s.point + o.up() * w.forceAppPointDistance;
        body.applyForce(toBt(force), toBt(at) - com);
        body.activate(true);
        if (groundBody) {
            btRigidBody& gb = *groundBody->body;
            // The reaction acts at the contact point itself, not at the raised point used for the
            // car.
            gb.applyForce(toBt(-force), toBt(s.point) - gb.getCenterOfMassPosition());
            gb.activate(true);
        }
        // The slips stay 0 here until finishWheels fills them in.
        w.hit_ = {};
        w.hit_.point = s.point;
        w.hit_.normal = n;
        w.hit_.forwardDir = fwd;
        w.hit_.sidewaysDir = side;
        w.hit_.force = load;
    }
}

void Impl::finishWheels(float dt) {
    for (size_t i = 0; i < wheels.size() && i < wheelScratch.size(); ++i) {
        WheelCollider& w = *wheels[i];
        // Done before the ground check so airborne wheels turn too. At 10 rad/s a 0.02 s step adds
        // about 11.5 degrees; wrapping keeps the angle small enough for float precision.
        w.spinDegrees_ = mathf::wrapAngle360(w.spinDegrees_ + w.omega_ * dt * kRadToDeg);
        BodyState* b = wheelScratch[i].body;
        if (!w.grounded_ || !b) continue;
        // Slips are reported for the motion the step produced, not the one it started with.
        btRigidBody& body = *b->body;
        Vec3 v = fromBt(body.getVelocityInLocalPoint(toBt(w.hit_.point) - body.getCenterOfMassPosition()));
        const Proxy* gp = proxyOf(wheelScratch[i].ground);
        if (gp && gp->kind == ProxyKind::Body && gp->dynamic && gp->body) {
            btRigidBody& gb = *gp->body->body;
            v -= fromBt(gb.getVelocityInLocalPoint(toBt(w.hit_.point) - gb.getCenterOfMassPosition()));
        }
        float vLong = Vec3::dot(v, w.hit_.forwardDir);
        float vLat = Vec3::dot(v, w.hit_.sidewaysDir);
        float surface = w.omega_ * w.radius;
        // A surface speed of 12 over ground passing at 10 gives 2/12, about 0.17; a locked wheel
        // at 10 gives -1. The floor of 1 m/s keeps a 0.1 m/s creep at 0.1 instead of full slip.
        w.hit_.forwardSlip = (surface - vLong) / std::max({std::fabs(vLong), std::fabs(surface), kSlipSpeedFloor});
        w.hit_.sidewaysSlip = vLat / std::max(std::sqrt(vLong * vLong + vLat * vLat), kSlipSpeedFloor);
    }
}

}  // namespace physics_detail

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const SceneObject& o = object();
    Vec3 up = o.up();
    Vec3 origin = o.position() + o.rotation() * center;
    float sd = std::max(0.0f, std::isfinite(suspensionDistance) ? suspensionDistance : 0.0f);
    // With the ground 0.6 m away and a 0.5 m radius the wheel hangs 0.1 m below its origin; in the
    // air it drops by the full travel.
    float extension = grounded_ ? std::clamp(hitDistance_ - radius, 0.0f, sd) : sd;
    position = origin - up * extension;
    float steer = std::isfinite(steerAngle) ? steerAngle : 0.0f;
    // Read from the right: spin about the axle, then steer, then the object's rotation. Swapping
    // the first two would leave the axle unsteered.
    rotation = (o.rotation() * Quat::angleAxis(steer, Vec3::up()) * Quat::angleAxis(spinDegrees_, Vec3::right()))
                   .normalized();
}

}  // namespace engine
