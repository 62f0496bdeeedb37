/*
 * Plays named clips on one object and blends those in progress into a single pose. Each clip sits
 * in states_ with its own clock, speed, weight and fade; play, crossFade and stop only change that
 * state. The animation service then drives advance, which moves fades and clocks, queues the
 * events passed and applies the pose. The service is looked up on first need and kept, and a
 * player joins it when enabled or when a clip starts.
 */
#include "engine/anim/animation_player.h"

#include "engine/anim/animation_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationPlayer::~AnimationPlayer() {
    // No method of this class sets registered_; the service, as a friend, has to keep it current
    // for this check to work.
    if (registered_ && service_) service_->removePlayer(*this);
}

AnimationService* AnimationPlayer::service() {
    // While no service is found, each call looks again, but the warning is logged once per player.
    if (!service_) {
        service_ = world().service<AnimationService>();
        if (!service_ && !warnedNoService_) {
            Log::warning("Animation player on {} has no animation service; it stays still", object().name);
            warnedNoService_ = true;
        }
    }
    return service_;
}

void AnimationPlayer::onEnable() {
    if (AnimationService* s = service()) s->addPlayer(*this);
    // play adds the player to the service a second time, so addPlayer has to accept repeats.
    if (playAutomatically && !defaultClip_.empty()) play();
}

void AnimationPlayer::onDisable() {
    // Uses the stored pointer rather than service(), so disabling a player that never found a
    // service neither searches nor warns.
    if (service_) service_->removePlayer(*this);
}

void AnimationPlayer::addClip(AnimationClipRef clip, std::string name) {
    if (!clip) {
        Log::warning("Animation player on {}: no clip to add", object().name);
        return;
    }
    // The name and wrap mode must be read before the clip is moved into the state below.
    if (name.empty()) name = clip->name();
    AnimationState s;
    s.name = name;
    s.wrapMode = clip->wrapMode();
    s.clip = std::move(clip);
    // Adding under an existing name replaces the whole state, so time, speed and weight return to
    // their defaults and a playing clip stops.
    if (AnimationState* existing = find(name)) {
        *existing = std::move(s);
    } else {
        // May reallocate the list, so pointers obtained from state() must not be kept across
        // addClip.
        states_.push_back(std::move(s));
    }
    if (defaultClip_.empty()) defaultClip_ = name;
}

void AnimationPlayer::setDefaultClip(std::string_view name) {
    if (!find(name)) {
        Log::warning("Animation player on {} has no clip '{}'", object().name, name);
        return;
    }
    defaultClip_ = std::string(name);
}

AnimationState* AnimationPlayer::find(std::string_view name) {
    for (auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const AnimationState* AnimationPlayer::find(std::string_view name) const {
    for (const auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Logs an unknown name, unlike find, which hasClip and isPlaying use so that merely asking stays
// quiet.
AnimationState* AnimationPlayer::state(std::string_view name) {
    AnimationState* s = find(name);
    if (!s) Log::warning("Animation player on {} has no clip '{}'", object().name, name);
    return s;
}

const AnimationState* AnimationPlayer::state(std::string_view name) const {
    const AnimationState* s = find(name);
    if (!s) Log::warning("Animation player on {} has no clip '{}'", object().name, name);
    return s;
}

bool AnimationPlayer::play() {
    if (defaultClip_.empty()) {
        Log::warning("Animation player on {} has no clips", object().name);
        return false;
    }
    return play(defaultClip_);
}

bool AnimationPlayer::play(std::string_view name) {
    AnimationState* s = state(name);
    if (!s) return false;
    for (auto& other : states_) {
        if (&other != s && other.playing) {
            other.playing = false;
            other.time = 0;
        }
    }
    // Without this, a stopped clip at time 0 with negative speed would finish on its first step.
    // With length 2 and speed -1 it starts at 2 and runs down.
    if (!s->playing && s->speed < 0 && s->time <= 0) s->time = s->length();
    s->playing = true;
    // Cancels any fade left by crossFade, which advance would otherwise carry on with.
    s->weight = 1;
    s->fadeRate = 0;
    // While disabled, the state is still marked as playing, and onEnable adds the player later.
    if (AnimationService* svc = service(); svc && isActiveAndEnabled()) svc->addPlayer(*this);
    return true;
}

bool AnimationPlayer::crossFade(std::string_view name, float seconds) {
    // Written as a negation so that NaN, as well as zero and negative durations, switches at once
    // instead of reaching the division.
    if (!(seconds > 0)) return play(name);
    AnimationState* s = state(name);
    if (!s) return false;
    // Covers the full weight range in the given time: 0.25 seconds gives 4 per second. A clip
    // already at half weight needs only half as long.
    float rate = 1.0f / seconds;
    for (auto& other : states_) {
        if (&other == s || !other.playing) continue;
        other.fadeTarget = 0;
        other.fadeRate = rate;
    }
    if (!s->playing) {
        if (s->speed < 0 && s->time <= 0) s->time = s->length();
        s->playing = true;
        // Only a clip that was stopped starts from nothing; one caught while fading out rises from
        // its present weight, without a jump.
        s->weight = 0;
    }
    s->fadeTarget = 1;
    s->fadeRate = rate;
    if (AnimationService* svc = service(); svc && isActiveAndEnabled()) svc->addPlayer(*this);
    return true;
}

void AnimationPlayer::stop() {
    for (auto& s : states_) {
        s.playing = false;
        s.time = 0;
    }
}

void AnimationPlayer::stop(std::string_view name) {
    if (AnimationState* s = state(name)) {
        s->playing = false;
        s->time = 0;
    }
}

bool AnimationPlayer::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing; });
}

bool AnimationPlayer::isPlaying(std::string_view name) const {
    const AnimationState* s = find(name);
    return s && s->playing;
}

float AnimationPlayer::time(std::string_view name) const {
    const AnimationState* s = state(name);
    return s ? s->time : 0.0f;
}

void AnimationPlayer::setTime(std::string_view name, float seconds) {
    if (!std::isfinite(seconds)) {
        Log::warning("Animation player on {}: time {} ignored", object().name, seconds);
        return;
    }
    // The time is stored unwrapped, and events between the old and new time are not queued, since
    // only advance looks for them.
    if (AnimationState* s = state(name)) s->time = seconds;
}

float AnimationPlayer::speed(std::string_view name) const {
    const AnimationState* s = state(name);
    return s ? s->speed : 0.0f;
}

void AnimationPlayer::setSpeed(std::string_view name, float value) {
    if (!std::isfinite(value)) {
        Log::warning("Animation player on {}: speed {} ignored", object().name, value);
        return;
    }
    if (AnimationState* s = state(name)) s->speed = value;
}

float AnimationPlayer::length(std::string_view name) const {
    const AnimationState* s = state(name);
    return s ? s->length() : 0.0f;
}

// Blends at the current clocks without moving time, fades or events.
void AnimationPlayer::sample() {
    if (!pose_) pose_ = std::make_unique<PoseChannels>(object());
    pose_->begin();
    for (const auto& s : states_) {
        if (s.playing && s.clip) pose_->accumulate(s.clip, wrapClipTime(s.time, s.length(), s.wrapMode), s.weight);
    }
    pose_->apply(false);
}

void AnimationPlayer::advance(float dt) {
    if (!pose_) pose_ = std::make_unique<PoseChannels>(object());
    bool any = false;
    pose_->begin();
    for (auto& s : states_) {
        if (!s.playing || !s.clip) continue;
        any = true;
        if (s.fadeRate > 0) {
            // min and max stop exactly on the target, so the equality test below ends the fade. At
            // rate 4 and dt 0.1, weight 1 goes to 0.6, 0.2, then 0.
            s.weight = s.fadeTarget > s.weight ? std::min(s.fadeTarget, s.weight + s.fadeRate * dt)
                                               : std::max(s.fadeTarget, s.weight - s.fadeRate * dt);
            if (s.weight == s.fadeTarget) s.fadeRate = 0;
            // A clip that has faded out is stopped and rewound before it can add events or pose in
            // this step.
            if (s.weight <= 0 && s.fadeTarget <= 0) {
                s.playing = false;
                s.time = 0;
                continue;
            }
        }
        float len = s.length();
        float from = s.time;
        float to = from + dt * s.speed;
        if (service_) {
            // The end time is passed unwrapped so that a crossing of the clip's end shows: with
            // length 2, from 1.9 to 2.1 rather than to 0.1.
            forEachCrossedEvent(*s.clip, from, to, s.wrapMode,
                                [&](const AnimationEvent& e) { service_->queueEvent(object(), e); });
        }
        bool finished = false;
        float at = to;
        switch (s.wrapMode) {
            case WrapMode::Once:
                // The direction is checked too, so a clip starting backwards from its end does not
                // finish there, and one at speed 0 never finishes.
                if (to >= len && s.speed > 0) {
                    at = len;
                    finished = true;
                } else if (to <= 0 && s.speed < 0) {
                    at = 0;
                    finished = true;
                }
                s.time = at;
                break;
            case WrapMode::Loop:
                s.time = wrapClipTime(to, len, WrapMode::Loop);
                at = s.time;
                break;
            case WrapMode::PingPong:
                // Time is kept over the whole there-and-back period so the direction is not lost:
                // with length 2, 3 is stored while the pose is taken at 1.
                s.time = len > 0 ? std::fmod(to, 2 * len) : 0;
                if (s.time < 0) s.time += 2 * len;
                at = wrapClipTime(s.time, len, WrapMode::PingPong);
                break;
            case WrapMode::ClampForever:
                // Only the pose time is clamped. After a change to negative speed, the clock first
                // runs back through the excess before the pose moves.
                s.time = to;
                at = std::clamp(to, 0.0f, len);
                break;
        }
        // Comes before the finish handling so that the closing step still contributes the end
        // pose.
        pose_->accumulate(s.clip, at, s.weight);
        if (finished) {
            // The last pose stays; the clip rewinds for the next play.
            s.playing = false;
            s.time = 0;
        }
    }
    // With nothing playing no pose is written, so other code can move the object freely.
    if (any) pose_->apply(false);
}

}  // namespace engine
