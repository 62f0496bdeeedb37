/*
 * Simulates particles on the CPU and works out the axes of their quads. An enabled effect
 * registers with the RenderService, which calls simulate() on it after the world's update. Each
 * step ages and moves the living particles, then adds the burst and the steady rate through
 * emitOne(), which enforces the particle cap. play() and stop() set the state that the next step
 * reads, while emit() adds particles at once, playing or not.
 */
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/effects.h"
#include "engine/render/render_service.h"

namespace engine {

void ParticleEffect::awake() {
    // Each effect gets its own stream so effects do not disturb the game's seeded randomness.
    static uint32_t counter = 0;
    rng_ = 0x9e3779b9u ^ (++counter * 0x85ebca6bu);
    // The shifts in random01() map 0 to 0, so a zero state would repeat forever.
    if (rng_ == 0) rng_ = 1;
    if (playOnAwake) play();
}

void ParticleEffect::onEnable() {
    service_ = world().service<RenderService>();
    if (service_) {
        service_->addEffect(*this);
    } else {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::warning("ParticleEffect on '{}': the world has no RenderService; it will not be simulated",
                         object().name);
        }
    }
}

void ParticleEffect::onDisable() {
    if (service_) service_->removeEffect(*this);
    service_ = nullptr;
}

void ParticleEffect::play() {
    // A call while playing changes nothing. A finished effect starts a new cycle, burst included,
    // and keeps the particles still alive.
    if (playing_) return;
    playing_ = true;
    cycleTime_ = 0;
    burstDone_ = false;
    emitAccumulator_ = 0;
}

void ParticleEffect::stop(bool clearParticles) {
    // Particles left alive go on moving and ageing, since simulate() updates them whether or not
    // the effect is playing.
    playing_ = false;
    if (clearParticles) particles_.clear();
}

void ParticleEffect::emit(int count) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) emitOne();
}

float ParticleEffect::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

float ParticleEffect::randomIn(FloatRange r) { return r.min + (r.max - r.min) * random01(); }

void ParticleEffect::emitOne() {
    if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
    Particle p;
    Vec3 localPos{0, 0, 0};
    Vec3 localDir{0, 0, 1};
    switch (shape) {
        case EmitterShape::Cone: {
            float a = random01() * 2 * kPi;
            // The square root spreads points evenly over the disc: half the radius encloses a
            // quarter of the area, and 0.25 maps to 0.5.
            float r = std::sqrt(random01());
            Vec3 onDisc{std::cos(a) * r, std::sin(a) * r, 0};
            localPos = onDisc * shapeRadius;
            float spread = std::tan(mathf::clamp(shapeAngle, 0.0f, 89.0f) * kDegToRad);
            // The tilt grows from 0 on the axis to the clamped shapeAngle at the rim. It uses the
            // unit disc, so a shapeRadius of 0 still sprays a full cone.
            localDir = Vec3{onDisc.x * spread, onDisc.y * spread, 1}.normalized();
            break;
        }
        case EmitterShape::Sphere: {
            Vec3 d{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
            d = d.lengthSquared() > kEpsilon ? d.normalized() : Vec3::up();
            localPos = d * shapeRadius;
            localDir = d;
            break;
        }
        case EmitterShape::Box:
            localPos = {(random01() - 0.5f) * shapeBox.x, (random01() - 0.5f) * shapeBox.y,
                        (random01() - 0.5f) * shapeBox.z};
            break;
    }
    float speed = randomIn(startSpeed);
    if (space == SimulationSpace::World) {
        Vec3 s = object().lossyScale();
        // World particles are placed once, so moving the object later leaves them behind. Its
        // scale stretches the start position but not the speed.
        p.position = object().position() + object().rotation() * Vec3::scale(localPos, s);
        p.velocity = object().rotation() * localDir * speed;
    } else {
        p.position = localPos;
        p.velocity = localDir * speed;
    }
    p.lifetime = std::max(randomIn(startLifetime), 1e-3f);
    p.size = std::max(randomIn(startSize), 0.0f);
    p.rotation = randomIn(startRotation);
    particles_.push_back(p);
}

void ParticleEffect::simulate(float dt, float density) {
    // Written as a negation so that NaN becomes 0 as well.
    if (!(dt >= 0)) dt = 0;
    density = mathf::clamp01(density);
    // Age and move the living particles first so new ones start at age 0 this frame.
    Vec3 g{0, -9.81f * gravity, 0};
    if (space == SimulationSpace::Local) g = object().rotation().inverse() * g;
    // Floored at 0 so that strong drag stops a particle instead of reversing it: drag 20 at dt 0.1
    // would give -1.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);

    if (playing_) {
        if (!burstDone_) {
            burstDone_ = true;
            // A burst keeps at least one particle at low density: 2 * 0.2 rounds to 0 and is
            // raised to 1.
            int n = burstCount > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<float>(burstCount) * density)))
                                   : 0;
            emit(n);
        }
        // The fraction carries over: at full density, rate 6 and dt 0.25 add 1.5, so one step
        // emits 1 and the next 2.
        emitAccumulator_ += std::max(rateOverTime, 0.0f) * density * dt;
        int n = static_cast<int>(emitAccumulator_);
        emitAccumulator_ -= static_cast<float>(n);
        emit(n);
        cycleTime_ += dt;
        if (cycleTime_ >= std::max(duration, 1e-3f)) {
            if (looping) {
                // Keeps the overshoot so that cycles do not drift; the next burst comes with the
                // following step.
                cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
                burstDone_ = false;
            } else {
                playing_ = false;
            }
        }
    }
    if (destroyWhenFinished && !isAlive()) world().destroy(object());
}

ParticleQuad ParticleQuadAxes(Vec3 velocity, float size, float rotationDegrees, float lengthScale, Vec3 camRight,
                              Vec3 camUp, Vec3 viewDirection) {
    const float half = size * 0.5f;
    const float speed = velocity.length();
    if (lengthScale > 0 && speed > 1e-4f) {
        const Vec3 along = velocity / speed;
        Vec3 across = Vec3::cross(along, viewDirection);
        // Seen end-on a streak has no width of its own: fall back on the view's right axis.
        across = across.lengthSquared() > 1e-8f ? across.normalized() : camRight;
        // Size 0.2, speed 10 and lengthScale 0.1 give a half length of 0.1 + 0.5 = 0.6, while the
        // width stays 0.2.
        return {across * half, along * (half + speed * lengthScale * 0.5f)};
    }
    const float a = rotationDegrees * kDegToRad;
    return {(camRight * std::cos(a) + camUp * std::sin(a)) * half, (camUp * std::cos(a) - camRight * std::sin(a)) * half};
}

}  // namespace engine
