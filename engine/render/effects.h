#pragma once
// Particle effects (smoke, rain, sparks, explosions, muzzle flashes) and trails (skid marks,
// missile smoke). Both are simulated on game time after the frame's updates, also without a
// window, so gameplay can read their state in tests and headless runs.

#include "engine/core/object.h"
#include "engine/render/material.h"

#include <cstdint>
#include <vector>

namespace engine {

class RenderService;

struct FloatRange {
    float min = 1, max = 1;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

enum class SimulationSpace {
    Local,  // particles move with the effect's object
    World,  // particles stay where they were emitted
};

enum class EmitterShape {
    Cone,    // from a disc of `shapeRadius` along the object's forward axis, spread by `shapeAngle`
    Sphere,  // outwards from a sphere of `shapeRadius`
    Box,     // anywhere in `shapeBox`, moving along the forward axis (rain)
};

struct Particle {
    Vec3 position;  // in the simulation space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float rotation = 0;  // degrees, in the view plane
};

class ParticleEffect : public Component {
public:
    // What one cycle of the effect does.
    float duration = 1;  // seconds of one cycle
    bool looping = true;
    bool playOnAwake = true;
    FloatRange startLifetime{1};
    FloatRange startSpeed{2};
    FloatRange startSize{0.5f};
    FloatRange startRotation{0, 0};
    Color startColor = Color::white();
    // Colour and size over the particle's life: start values times these at the end.
    Color endColor = Color(1, 1, 1, 0);
    float endSize = 1;
    float gravity = 0;  // times 9.81 m/s² downwards
    float drag = 0;     // share of the speed lost per second
    float rateOverTime = 10;  // particles per second while playing
    int burstCount = 0;       // emitted at once at the start of each cycle
    EmitterShape shape = EmitterShape::Cone;
    float shapeAngle = 25;    // degrees
    float shapeRadius = 0;
    Vec3 shapeBox{1, 1, 1};
    SimulationSpace space = SimulationSpace::Local;
    int maxParticles = 1000;
    ImageRef texture;  // none: a soft round dot
    BlendMode blend = BlendMode::Transparent;
    // Destroy the object once stopped and every particle has died (one-shot explosions).
    bool destroyWhenFinished = false;
    // Above 0: each particle is drawn stretched along its motion, this many seconds of travel
    // long on top of its size (rain streaks, sparks); 0 draws round billboards.
    float lengthScale = 0;

    void play();
    // Stops emitting; living particles play out unless `clearParticles`.
    void stop(bool clearParticles = false);
    bool isPlaying() const { return playing_; }
    // True while playing or while particles are alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    // Emits `count` particles now, whether playing or not (not scaled by quality).
    void emit(int count);
    void clear() { particles_.clear(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return cycleTime_; }

    // Advances by `dt` seconds of game time; `density` (0..1) thins continuous and burst
    // emission for low quality levels. Called by the renderer after the updates.
    void simulate(float dt, float density);
    // Particle colour and size at a given age share (0..1).
    Color colorAt(float lifeShare) const { return Color::lerp(startColor, startColor * endColor, lifeShare); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void emitOne();
    float randomIn(FloatRange r);
    float random01();

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool burstDone_ = false;
    float cycleTime_ = 0;
    float emitAccumulator_ = 0;
    uint32_t rng_ = 0x9e3779b9u;
    RenderService* service_ = nullptr;
};

// The half-axes of a particle's quad (`right` across, `up` along): a billboard turned by
// `rotationDegrees`, or with `lengthScale` > 0 and some motion, a streak along `velocity` seen
// from `viewDirection` (camera to particle). `size` is the particle's full size.
struct ParticleQuad {
    Vec3 right;
    Vec3 up;
};
ParticleQuad ParticleQuadAxes(Vec3 velocity, float size, float rotationDegrees, float lengthScale, Vec3 camRight,
                              Vec3 camUp, Vec3 viewDirection);

enum class TrailAlignment {
    FaceCamera,  // a ribbon turned towards the viewer (smoke, tracers)
    Flat,        // lying in the object's xz plane when laid (skid marks on the road)
};

struct TrailPoint {
    Vec3 position;
    Vec3 side;    // the object's right axis when laid
    Vec3 normal;  // the object's up axis when laid
    double time = 0;
};

class Trail : public Component {
public:
    float time = 5;  // seconds each point stays where it was laid
    float startWidth = 0.3f;  // at the newest point
    float endWidth = 0.3f;    // at the oldest point
    Color startColor = Color::white();
    Color endColor = Color::white();
    float minVertexDistance = 0.1f;
    bool emitting = true;
    TrailAlignment alignment = TrailAlignment::FaceCamera;
    ImageRef texture;
    BlendMode blend = BlendMode::Transparent;

    const std::vector<TrailPoint>& points() const { return points_; }
    int pointCount() const { return static_cast<int>(points_.size()); }
    void clear() { points_.clear(); }

    // Drops points older than `time` and lays a new one where the object is, if emitting.
    void simulate(double now);

    void onEnable() override;
    void onDisable() override;

private:
    std::vector<TrailPoint> points_;
    RenderService* service_ = nullptr;
};

}  // namespace engine
