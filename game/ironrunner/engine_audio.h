#pragma once
// The car's engine sound, following the driving model's revs and throttle: one looping clip
// whose pitch follows the revs, or four loops (low/high revs, on/off throttle) cross-faded.

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "game/ironrunner/types.h"

namespace engine {
class AudioSource;
}

namespace Ironrunner {

class CarController;

class EngineAudio : public engine::Component {
public:
    EngineAudioOptions engineSoundStyle = EngineAudioOptions::FourChannel;
    engine::AudioClipRef lowAccelClip;
    engine::AudioClipRef lowDecelClip;
    engine::AudioClipRef highAccelClip;
    engine::AudioClipRef highDecelClip;
    float pitchMultiplier = 1;
    float _lowPitchMin = 1;
    float _lowPitchMax = 6;
    float _highPitchMultiplier = 0.25f;
    float _maxRolloffDistance = 500;
    float _dopplerLevel = 1;
    bool _useDoppler = true;
    engine::Ref<engine::AudioSource> _lowAccel;
    engine::Ref<engine::AudioSource> _lowDecel;
    engine::Ref<engine::AudioSource> _highAccel;
    engine::Ref<engine::AudioSource> _highDecel;
    bool _soundStarted = false;
    engine::Ref<CarController> _carController;

    void update() override;

    // Sets the sources' pitch, volume and Doppler for these revs and this throttle (0..1 each);
    // the per-frame step feeds it from the car.
    void UpdateSources(float revs, float accelInput);

    void StartSound();
    void StopSound();
    engine::AudioSource* SetupEngineAudioSource(const engine::AudioClipRef& clip);
    static float UnclampedLerp(float from, float to, float value) { return (1 - value) * from + value * to; }
};

}  // namespace Ironrunner
