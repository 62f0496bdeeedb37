/*
 * Lays the smoke, the sound and the skid mark of one wheel. The first EmitTireSmoke call of a
 * slide also starts the routine that hangs a trail under the wheel, and isSkidding_ keeps later
 * calls from starting another until EndSkidTrail clears it. EndSkidTrail then moves the trail to a
 * parent shared by all wheels and has it destroyed ten seconds later.
 */
#include "game/ironrunner/wheel_effects.h"

#include "engine/audio/audio.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/effects.h"

namespace Ironrunner {

namespace {

constexpr float kFinishedTrailLifetime = 10;

// Made on first use, and made again if the shared Ref no longer finds it.
engine::SceneObject& detachedParent(engine::World& world) {
    if (engine::SceneObject* p = WheelEffects::skidTrailsDetachedParent.get()) return *p;
    engine::SceneObject& p = world.createObject("SkidTrails - Detached");
    WheelEffects::skidTrailsDetachedParent = engine::Ref<engine::SceneObject>(p);
    return p;
}

}  // namespace

void WheelEffects::start() {
    if (auto* p = skidParticles.get()) p->stop();
    _wheelCollider = engine::Ref<engine::WheelCollider>(object().getComponent<engine::WheelCollider>());
    _audioSource = engine::Ref<engine::AudioSource>(object().getComponent<engine::AudioSource>());
    isPlayingAudio_ = false;
    detachedParent(world());
}

// Without a wheel collider the radius counts as zero, so the smoke comes from the wheel's centre.
void WheelEffects::EmitTireSmoke() {
    float radius = _wheelCollider ? _wheelCollider->radius : 0.0f;
    if (auto* p = skidParticles.get()) {
        p->object().setPosition(object().position() - object().up() * radius);
        p->emit(1);
    }
    if (!isSkidding_) startRoutine(StartSkidTrail());
}

engine::Routine WheelEffects::StartSkidTrail() {
    // Set before the template check, so a wheel without a trail template does not start this
    // routine again on every smoke call.
    isSkidding_ = true;
    if (!skidTrailPf) co_return;  // no template: smoke and sound only
    engine::SceneObject& trail = world().instantiate(skidTrailPf);
    engine::Ref<engine::SceneObject> laid(trail);
    _skidTrail = laid;
    // Instantiation is immediate here, so the trail is attached in the same frame it is made.
    if (!laid) co_return;
    float radius = _wheelCollider ? _wheelCollider->radius : 0.0f;
    laid->setParent(&object(), false);
    laid->setLocalPosition({0, -(radius + _skidTrailOffset), 0});
}

void WheelEffects::EndSkidTrail() {
    if (!isSkidding_) return;
    isSkidding_ = false;
    engine::SceneObject* trail = _skidTrail.get();
    if (!trail) return;
    // The mark stays where it was laid instead of following the wheel.
    trail->setParent(&detachedParent(world()), true);
    world().destroy(*trail, kFinishedTrailLifetime);
}

void WheelEffects::PlayAudio() {
    if (auto* s = _audioSource.get()) s->play();
    // The flag is set even when the wheel has no audio source.
    isPlayingAudio_ = true;
}

void WheelEffects::StopAudio() {
    if (auto* s = _audioSource.get()) s->stop();
    isPlayingAudio_ = false;
}

}  // namespace Ironrunner
