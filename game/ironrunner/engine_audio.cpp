/*
 * Drives the engine loops from the car's revs and throttle. The first update() creates the looping
 * sources silent on this object, and each later one reads the car and hands its values to
 * UpdateSources, which sets pitch, volume and Doppler. In the four-loop style each volume is the
 * product of a rev weight and a throttle weight, so the loops fade into one another without being
 * restarted.
 */
#include "game/ironrunner/engine_audio.h"

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "game/ironrunner/car_controller.h"

#include <algorithm>
#include <cmath>

namespace Ironrunner {

namespace {

// Lifts the middle of a fade while keeping 0 at 0 and 1 at 1: an input of 0.5 gives 0.75, so two
// crossing layers do not dip halfway.
float ease(float x) { return 1 - (1 - x) * (1 - x); }

void setDoppler(engine::AudioSource* s, float level) {
    if (s) s->setDopplerLevel(level);
}

}  // namespace

engine::AudioSource* EngineAudio::SetupEngineAudioSource(const engine::AudioClipRef& clip) {
    auto& source = object().addComponent<engine::AudioSource>();
    source.setClip(clip);
    // Silent until UpdateSources sets the first real volume, since play() below starts the loop at
    // once.
    source.setVolume(0);
    source.setLoop(true);
    // Each loop starts somewhere else in its clip so the four layers never beat in phase.
    float length = clip ? clip->length() : 0.0f;
    source.setTime(length > 0 ? engine::Random::range(0.0f, length) : 0.0f);
    source.play();
    source.setMinDistance(5);
    source.setMaxDistance(_maxRolloffDistance);
    source.setDopplerLevel(0);
    return &source;
}

void EngineAudio::StartSound() {
    _carController = engine::Ref<CarController>(object().getComponent<CarController>());
    // Built in both styles, because the single-loop style plays this source alone.
    _highAccel = engine::Ref<engine::AudioSource>(SetupEngineAudioSource(highAccelClip));
    if (engineSoundStyle == EngineAudioOptions::FourChannel) {
        _lowAccel = engine::Ref<engine::AudioSource>(SetupEngineAudioSource(lowAccelClip));
        _lowDecel = engine::Ref<engine::AudioSource>(SetupEngineAudioSource(lowDecelClip));
        _highDecel = engine::Ref<engine::AudioSource>(SetupEngineAudioSource(highDecelClip));
    }
    _soundStarted = true;
}

void EngineAudio::StopSound() { _soundStarted = false; }

void EngineAudio::update() {
    if (!_soundStarted) StartSound();
    if (!_soundStarted) return;
    CarController* car = _carController.get();
    if (!car) return;  // the car has exploded; its sources go with it

    UpdateSources(car->Revs(), car->AccelInput());
}

void EngineAudio::UpdateSources(float revs, float accelInput) {
    // The lerp may overshoot, so only the top is capped: with the defaults, revs of 0.5 give 3.5,
    // and revs of 1.2 give 7, cut to 6.
    float pitch = std::min(_lowPitchMax, UnclampedLerp(_lowPitchMin, _lowPitchMax, revs));
    float doppler = _useDoppler ? _dopplerLevel : 0.0f;

    if (engineSoundStyle == EngineAudioOptions::Simple) {
        if (auto* s = _highAccel.get()) {
            s->setPitch(pitch * pitchMultiplier * _highPitchMultiplier);
            s->setDopplerLevel(doppler);
            s->setVolume(1);
        }
        return;
    }

    engine::AudioSource* lowAccel = _lowAccel.get();
    engine::AudioSource* lowDecel = _lowDecel.get();
    engine::AudioSource* highAccel = _highAccel.get();
    engine::AudioSource* highDecel = _highDecel.get();
    if (lowAccel) lowAccel->setPitch(pitch * pitchMultiplier);
    if (lowDecel) lowDecel->setPitch(pitch * pitchMultiplier);
    if (highAccel) highAccel->setPitch(pitch * _highPitchMultiplier * pitchMultiplier);
    if (highDecel) highDecel->setPitch(pitch * _highPitchMultiplier * pitchMultiplier);

    // Reverse throttle loads the engine like forward throttle, so only the size of the input
    // counts.
    float accel = std::fabs(accelInput);
    // Low loops own revs up to 0.2 and high loops from 0.8. At 0.5 both raw weights are 0.5, eased
    // to 0.75, so full throttle plays both accel loops at 0.75 and both decel loops at 0.
    float lowRaw = 1 - std::clamp((revs - 0.2f) / 0.6f, 0.0f, 1.0f);
    float highRaw = 1 - lowRaw;
    float accW = ease(accel);
    float decW = ease(1 - accel);
    float lowW = ease(lowRaw);
    float highW = ease(highRaw);

    if (lowAccel) lowAccel->setVolume(lowW * accW);
    if (lowDecel) lowDecel->setVolume(lowW * decW);
    if (highAccel) highAccel->setVolume(highW * accW);
    if (highDecel) highDecel->setVolume(highW * decW);

    setDoppler(lowAccel, doppler);
    setDoppler(lowDecel, doppler);
    setDoppler(highAccel, doppler);
    setDoppler(highDecel, doppler);
}

}  // namespace Ironrunner
