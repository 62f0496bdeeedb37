/*
 * Builds key-framed clips and reads their values back at a given time. The typed builders pass
 * their keys through makeTrack, which sorts and filters them into a common four-float form, and
 * addTrack stores the result and stretches the clip's length. Events go through addEvent, which
 * keeps them sorted by time and stretches the length in the same way. For playback, wrapClipTime
 * maps unbounded play time into the clip, and AnimationTrack::sample interpolates between the two
 * keys around that time.
 */
#include "engine/anim/animation_clip.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Every value type becomes four floats so that one sampling routine serves all track kinds; slots
// a type does not use are 0.
std::array<float, 4> pack(Vec3 v) { return {v.x, v.y, v.z, 0}; }
std::array<float, 4> pack(Quat q) { return {q.x, q.y, q.z, q.w}; }
std::array<float, 4> pack(Color c) { return {c.r, c.g, c.b, c.a}; }
std::array<float, 4> pack(float f) { return {f, 0, 0, 0}; }
std::array<float, 4> pack(bool b) { return {b ? 1.0f : 0.0f, 0, 0, 0}; }

bool finite(const std::array<float, 4>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

template <class T>
AnimationTrack makeTrack(const std::string& clip, std::string path, TrackKind kind, std::vector<Key<T>> keys,
                         Interpolation interp, bool relative) {
    AnimationTrack t;
    t.path = std::move(path);
    t.kind = kind;
    t.interpolation = interp;
    t.relative = relative;
    // A stable sort keeps keys with equal times in the order given, so two keys at one time make a
    // jump from the first to the second.
    std::stable_sort(keys.begin(), keys.end(), [](const Key<T>& a, const Key<T>& b) { return a.time < b.time; });
    for (const auto& k : keys) {
        auto v = pack(k.value);
        if (!std::isfinite(k.time) || k.time < 0 || !finite(v)) {
            Log::warning("Animation clip '{}': a key at {} on '{}' is not a number and was dropped", clip, k.time,
                         t.path);
            continue;
        }
        t.times.push_back(k.time);
        t.values.push_back(v);
    }
    return t;
}

}  // namespace

std::array<float, 4> AnimationTrack::sample(float t) const {
    // addTrack refuses tracks without keys, so this covers a track filled in by other means.
    if (times.empty()) return {0, 0, 0, 0};
    if (t <= times.front() || times.size() == 1) return values.front();
    if (t >= times.back()) return values.back();
    // Finds the last key at or before t. With keys at 0, 0.5 and 1 and t = 0.5, upper_bound points
    // at index 2, so k is 1 and the segment starts exactly on its key.
    size_t k = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const auto& a = values[k];
    const auto& b = values[k + 1];
    float span = times[k + 1] - times[k];
    float u = span > 0 ? (t - times[k]) / span : 1.0f;
    // Active flags never blend, whatever interpolation the track carries; a key's value holds
    // until the next key.
    if (kind == TrackKind::Active || interpolation == Interpolation::Step) return a;
    // Eases in and out with zero slope at both keys: u = 0.25 becomes 0.15625, while 0.5 stays
    // 0.5.
    if (interpolation == Interpolation::Smooth) u = u * u * (3 - 2 * u);
    if (kind == TrackKind::Rotation) {
        // Quat::slerp, with the inverse cosine and one sine taken once per segment.
        const Arc& r = arc(k);
        u = std::clamp(u, 0.0f, 1.0f);
        float wa, wb;
        if (r.linear) {
            wa = 1 - u;
            wb = u;
        } else {
            float su = std::sin(u * r.theta), cu = std::cos(u * r.theta);
            // This is sin((1 - u) * theta) / sinTheta, expanded so that the sine and cosine of u *
            // theta are enough for both weights.
            wa = (r.sinTheta * cu - r.cosTheta * su) / r.sinTheta;
            wb = su / r.sinTheta;
        }
        // A quaternion and its negative are the same rotation, so flipping b's weight takes the
        // shorter way round.
        wb *= r.sign;
        Quat q = Quat{a[0] * wa + b[0] * wb, a[1] * wa + b[1] * wb, a[2] * wa + b[2] * wb, a[3] * wa + b[3] * wb}
                     .normalized();
        return {q.x, q.y, q.z, q.w};
    }
    return {a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u, a[3] + (b[3] - a[3]) * u};
}

// Builds the table for all segments on first use and again only when the number of keys changes.
// Values edited in place after a sample would therefore keep their old arcs.
const AnimationTrack::Arc& AnimationTrack::arc(size_t segment) const {
    if (arcs_.size() + 1 != values.size()) {
        arcs_.assign(values.size() > 0 ? values.size() - 1 : 0, Arc{});
        for (size_t i = 0; i < arcs_.size(); ++i) {
            const auto& a = values[i];
            const auto& b = values[i + 1];
            float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
            Arc& r = arcs_[i];
            if (d < 0) {
                r.sign = -1;
                d = -d;
            }
            // Above this dot product the quaternions are under about 1.8 degrees apart, and linear
            // weights avoid dividing by a tiny sine.
            r.linear = d > 0.9995f;
            if (!r.linear) {
                r.theta = std::acos(std::clamp(d, -1.0f, 1.0f));
                r.sinTheta = std::sin(r.theta);
                r.cosTheta = std::cos(r.theta);
            }
        }
    }
    return arcs_[segment];
}

AnimationClip::AnimationClip(std::string name, WrapMode wrap) : name_(std::move(name)), wrap_(wrap) {}

// An accepted length is final for growth: later keys and events no longer stretch the clip. A
// rejected one leaves the current length alone.
void AnimationClip::setLength(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        Log::warning("Animation clip '{}': length {} ignored", name_, seconds);
        return;
    }
    length_ = seconds;
    lengthSet_ = true;
}

void AnimationClip::grow(float time) {
    if (!lengthSet_) length_ = std::max(length_, time);
}

AnimationClip& AnimationClip::addTrack(AnimationTrack track) {
    // Also reached when makeTrack dropped every key.
    if (track.times.empty()) {
        Log::warning("Animation clip '{}': a track on '{}' has no keys", name_, track.path);
        return *this;
    }
    // The times are sorted, so the last is the largest; it has to be read before the track is
    // moved away.
    grow(track.times.back());
    tracks_.push_back(std::move(track));
    return *this;
}

AnimationClip& AnimationClip::position(std::string path, std::vector<Key<Vec3>> keys, Interpolation i, bool relative) {
    return addTrack(makeTrack(name_, std::move(path), TrackKind::Position, std::move(keys), i, relative));
}

AnimationClip& AnimationClip::rotation(std::string path, std::vector<Key<Quat>> keys, Interpolation i, bool relative) {
    // sample uses the dot product of two keys as the cosine of their angle, which holds only for
    // unit quaternions.
    for (auto& k : keys) k.value = k.value.normalized();
    return addTrack(makeTrack(name_, std::move(path), TrackKind::Rotation, std::move(keys), i, relative));
}

AnimationClip& AnimationClip::eulerRotation(std::string path, std::vector<Key<Vec3>> keys, Interpolation i,
                                            bool relative) {
    std::vector<Key<Quat>> q;
    q.reserve(keys.size());
    // Each key is converted on its own, so whole turns are lost: from 0 to 270 degrees about one
    // axis plays as 90 degrees the other way.
    for (const auto& k : keys) q.push_back({k.time, Quat::euler(k.value)});
    return rotation(std::move(path), std::move(q), i, relative);
}

AnimationClip& AnimationClip::scale(std::string path, std::vector<Key<Vec3>> keys, Interpolation i, bool relative) {
    return addTrack(makeTrack(name_, std::move(path), TrackKind::Scale, std::move(keys), i, relative));
}

AnimationClip& AnimationClip::active(std::string path, std::vector<Key<bool>> keys) {
    return addTrack(makeTrack(name_, std::move(path), TrackKind::Active, std::move(keys), Interpolation::Step, false));
}

AnimationClip& AnimationClip::floatProperty(std::string path, std::string property, std::vector<Key<float>> keys,
                                            Interpolation i) {
    auto t = makeTrack(name_, std::move(path), TrackKind::Float, std::move(keys), i, false);
    t.property = std::move(property);
    return addTrack(std::move(t));
}

AnimationClip& AnimationClip::colorProperty(std::string path, std::string property, std::vector<Key<Color>> keys,
                                            Interpolation i) {
    auto t = makeTrack(name_, std::move(path), TrackKind::Color, std::move(keys), i, false);
    t.property = std::move(property);
    return addTrack(std::move(t));
}

AnimationClip& AnimationClip::addEvent(AnimationEvent e) {
    if (!std::isfinite(e.time) || e.time < 0) {
        Log::warning("Animation clip '{}': event {} at {} dropped", name_, e.operation, e.time);
        return *this;
    }
    grow(e.time);
    // Inserting after events of equal time keeps those in the order they were added.
    auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events_.insert(at, std::move(e));
    return *this;
}

AnimationClip& AnimationClip::event(float time, std::string operation) {
    // The false flag tells an event without an argument from one whose argument is an empty
    // string.
    return addEvent({time, std::move(operation), {}, false});
}

AnimationClip& AnimationClip::event(float time, std::string operation, std::string argument) {
    return addEvent({time, std::move(operation), std::move(argument), true});
}

float wrapClipTime(float t, float length, WrapMode wrap) {
    // Also keeps the fmod calls below from dividing by zero.
    if (length <= 0) return 0;
    switch (wrap) {
        case WrapMode::Loop: {
            // fmod keeps the sign of t, so negative times are shifted up: with length 2, -0.5
            // becomes 1.5. A time of exactly 2 becomes 0.
            float r = std::fmod(t, length);
            return r < 0 ? r + length : r;
        }
        case WrapMode::PingPong: {
            // One period is the way there and back: with length 2, t = 3 lies on the way back and
            // gives 1.
            float period = 2 * length;
            float r = std::fmod(t, period);
            if (r < 0) r += period;
            return r <= length ? r : period - r;
        }
        case WrapMode::Once:
        case WrapMode::ClampForever:
            return std::clamp(t, 0.0f, length);
    }
    return 0;
}

}  // namespace engine
