#pragma once
// Per-wheel slide effects the driving model calls: a puff of tyre smoke, the skid sound and a
// skid mark that stays on the road for a while after the slide.

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
class AudioSource;
class ParticleEffect;
class WheelCollider;
}  // namespace engine

namespace Ironrunner {

class WheelEffects : public engine::Component {
public:
    // Collects finished skid marks; shared by every wheel.
    static inline engine::Ref<engine::SceneObject> skidTrailsDetachedParent;
    engine::ObjectTemplate skidTrailPf;
    engine::Ref<engine::ParticleEffect> skidParticles;
    float _skidTrailOffset = 0.1f;

    // Read-only accessors.
    bool IsSkidding() const { return isSkidding_; }
    bool IsPlayingAudio() const { return isPlayingAudio_; }

    engine::Ref<engine::AudioSource> _audioSource;
    engine::Ref<engine::SceneObject> _skidTrail;
    engine::Ref<engine::WheelCollider> _wheelCollider;

    void start() override;

    void EmitTireSmoke();
    void PlayAudio();
    void StopAudio();
    void EndSkidTrail();
    engine::Routine StartSkidTrail();

private:
    bool isSkidding_ = false;
    bool isPlayingAudio_ = false;
};

}  // namespace Ironrunner
