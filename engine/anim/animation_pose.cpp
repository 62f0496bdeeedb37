/*
 * Blends sampled clips into one pose for an object tree, and finds the clip events that a step of
 * play time passed. Each frame runs begin, then accumulate for every clip in play, then apply. The
 * sums live in channels, which clips share when they animate the same property of the same object.
 * A clip is matched to channels when first accumulated, and a new channel records its rest values
 * at that moment. The event search is separate and keeps no state.
 */
#include "engine/anim/animation_pose.h"

#include "engine/core/animatable.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The result maps track index to channel index and is worked out once per clip, so a clip's track
// list must not change after its first binding. An unordered_map does not move its elements as it
// grows, so the returned reference stays valid.
const std::vector<int>& PoseChannels::bind(const AnimationClipRef& clip) {
    auto it = bindings_.find(clip.get());
    if (it != bindings_.end()) return it->second.channels;
    std::vector<int> map;
    map.reserve(clip->tracks().size());
    for (const auto& track : clip->tracks()) map.push_back(channelFor(*clip, track));
    return bindings_.emplace(clip.get(), Binding{clip, std::move(map)}).first->second.channels;
}

// Tracks of different clips share a channel when kind, path and property all match, which lets
// their weighted values add up. An existing channel is returned untouched, rest values included.
int PoseChannels::channelFor(const AnimationClip& clip, const AnimationTrack& track) {
    for (size_t i = 0; i < channels_.size(); ++i) {
        const auto& c = channels_[i];
        if (c.kind == track.kind && c.path == track.path && c.property == track.property) return int(i);
    }
    Channel c;
    c.kind = track.kind;
    c.path = track.path;
    c.property = track.property;
    // An empty path animates the root itself. When no child matches, the channel is still stored,
    // without a target, so the clip's track indices stay aligned.
    SceneObject* target = track.path.empty() ? root_ : root_->findChild(track.path);
    if (!target) {
        Log::warning("Animation clip '{}' on {}: no child '{}'; its track does nothing", clip.name(), root_->name,
                     track.path);
    } else {
        c.target = target->ref();
        c.restPosition = target->localPosition();
        c.restRotation = target->localRotation();
        c.restScale = target->localScale();
        if (track.kind == TrackKind::Float || track.kind == TrackKind::Color) {
            for (const auto& comp : target->components()) {
                if (auto* a = dynamic_cast<Animatable*>(comp.get())) c.animatables.emplace_back(comp.get(), a);
            }
        }
    }
    channels_.push_back(std::move(c));
    return int(channels_.size()) - 1;
}

void PoseChannels::begin() {
    for (auto& c : channels_) {
        c.weight = 0;
        c.firstRotation = c.restRotation;
        c.sum = {};
        // -1 lies below every weight accumulate lets through, so the frame's first active track is
        // taken however small its weight.
        c.activeWeight = -1;
    }
}

void PoseChannels::accumulate(const AnimationClipRef& clip, float t, float weight) {
    if (!clip || !(weight > 0)) return;
    // Binding can grow channels_, so it has to come before the loop takes references into that
    // vector.
    const auto& map = bind(clip);
    const auto& tracks = clip->tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        Channel& c = channels_[size_t(map[i])];
        if (!c.target) continue;
        const AnimationTrack& track = tracks[i];
        auto v = track.sample(t);
        switch (track.kind) {
            case TrackKind::Position: {
                Vec3 p{v[0], v[1], v[2]};
                if (track.relative) p = c.restPosition + c.restRotation * p;
                v = {p.x, p.y, p.z, 0};
                break;
            }
            case TrackKind::Rotation: {
                Quat q{v[0], v[1], v[2], v[3]};
                if (track.relative) q = c.restRotation * q;
                // A quaternion and its negative are the same rotation but would cancel out in a
                // sum. The frame's first rotation sets the sign, and later ones are flipped to
                // match it.
                if (c.weight <= 0) c.firstRotation = q;
                if (Quat::dot(q, c.firstRotation) < 0) q = {-q.x, -q.y, -q.z, -q.w};
                v = {q.x, q.y, q.z, q.w};
                break;
            }
            case TrackKind::Scale: {
                Vec3 s{v[0], v[1], v[2]};
                if (track.relative) s = Vec3::scale(c.restScale, s);
                v = {s.x, s.y, s.z, 0};
                break;
            }
            case TrackKind::Active:
                // Flags cannot be averaged, so the heaviest clip decides: with weights 0.3 and 0.7
                // the second one's value is kept. On a tie the clip accumulated first stays.
                if (weight > c.activeWeight) {
                    c.activeWeight = weight;
                    c.activeValue = v[0] > 0.5f;
                }
                break;
            case TrackKind::Float:
            case TrackKind::Color:
                break;
        }
        for (int k = 0; k < 4; ++k) c.sum[size_t(k)] += weight * v[size_t(k)];
        c.weight += weight;
    }
}

void PoseChannels::apply(bool fillRest) {
    for (auto& c : channels_) {
        if (c.weight <= 0 && !fillRest) continue;
        SceneObject* o = c.target.get();
        if (!o) continue;
        auto s = c.sum;
        float w = c.weight;
        if (w <= 0) {
            // Nothing of this frame moves it: an animator puts it back at rest.
            // Writing only what differs keeps a resting limb (and all below it) clean.
            if (c.kind == TrackKind::Position && o->localPosition() != c.restPosition)
                o->setLocalPosition(c.restPosition);
            if (c.kind == TrackKind::Rotation && o->localRotation() != c.restRotation)
                o->setLocalRotation(c.restRotation);
            if (c.kind == TrackKind::Scale && o->localScale() != c.restScale) o->setLocalScale(c.restScale);
            continue;
        }
        // The missing weight is made up from the rest value: x = 4 at weight 0.5 over a rest x of
        // 0 gives 2. Without fillRest, the division below turns the same sum back into 4.
        if (fillRest && w < 1) {
            std::array<float, 4> rest{};
            bool fill = true;
            switch (c.kind) {
                case TrackKind::Position:
                    rest = {c.restPosition.x, c.restPosition.y, c.restPosition.z, 0};
                    break;
                case TrackKind::Scale:
                    rest = {c.restScale.x, c.restScale.y, c.restScale.z, 0};
                    break;
                case TrackKind::Rotation: {
                    Quat q = c.restRotation;
                    if (Quat::dot(q, c.firstRotation) < 0) q = {-q.x, -q.y, -q.z, -q.w};
                    rest = {q.x, q.y, q.z, q.w};
                    break;
                }
                default:
                    fill = false;
                    break;
            }
            if (fill) {
                for (int k = 0; k < 4; ++k) s[size_t(k)] += (1 - w) * rest[size_t(k)];
                w = 1;
            }
        }
        for (float& x : s) x /= w;
        switch (c.kind) {
            case TrackKind::Position:
                if (Vec3 p{s[0], s[1], s[2]}; o->localPosition() != p) o->setLocalPosition(p);
                break;
            case TrackKind::Rotation:
                if (Quat q = Quat{s[0], s[1], s[2], s[3]}.normalized(); o->localRotation() != q) o->setLocalRotation(q);
                break;
            case TrackKind::Scale:
                if (Vec3 sc{s[0], s[1], s[2]}; o->localScale() != sc) o->setLocalScale(sc);
                break;
            case TrackKind::Active:
                if (o->activeSelf() != c.activeValue) o->setActive(c.activeValue);
                break;
            case TrackKind::Float:
            case TrackKind::Color: {
                bool taken = false;
                for (auto& [ref, a] : c.animatables) {
                    // The Animatable pointer is raw, so it is used only while the Ref paired with
                    // it still holds the component.
                    if (!ref) continue;
                    taken |= c.kind == TrackKind::Float ? a->setAnimatedFloat(c.property, s[0])
                                                        : a->setAnimatedColor(c.property, {s[0], s[1], s[2], s[3]});
                }
                if (!taken && !c.warnedProperty) {
                    Log::warning("Animation on {}: nothing on '{}' takes the property '{}'", root_->name, o->name,
                                 c.property);
                    c.warnedProperty = true;
                }
                break;
            }
        }
    }
}

namespace {

// One monotonic stretch of clip time from s to e; `reachesEnd` when the stretch ends on a clip
// end (or a turn), where an event sitting exactly there belongs to this stretch.
void firePiece(const AnimationClip& clip, float s, float e, bool reachesEnd,
               const std::function<void(const AnimationEvent&)>& fire) {
    // The start counts and the end does not: an event at 0.5 is skipped by a step from 0.2 to 0.5
    // and fired by the next one, which starts there. Playing backward mirrors this.
    for (const auto& ev : clip.events()) {
        float t = ev.time;
        bool hit =
            s <= e ? (t >= s && (t < e || (reachesEnd && t == e))) : (t <= s && (t > e || (reachesEnd && t == e)));
        if (hit) fire(ev);
    }
}

}  // namespace

void forEachCrossedEvent(const AnimationClip& clip, double from, double to, WrapMode wrap,
                         const std::function<void(const AnimationEvent&)>& fire) {
    if (clip.events().empty() || from == to) return;
    double len = clip.length();
    if (len <= 0) return;
    bool pingPong = wrap == WrapMode::PingPong;
    // These modes have a single pass, so both times are clamped to the clip. The end is included
    // once play time reaches it, because later steps beyond it clamp to an empty stretch.
    if (wrap != WrapMode::Loop && !pingPong) {
        float a = float(std::clamp(from, 0.0, len));
        float b = float(std::clamp(to, 0.0, len));
        if (a == b) return;  // standing at an end: nothing more to cross
        bool reachesEnd = (to > from && to >= len) || (to < from && to <= 0);
        firePiece(clip, a, b, reachesEnd, fire);
        return;
    }
    // Split the unbounded stretch at every multiple of the length: one piece per pass.
    bool forward = to > from;
    double pos = from;
    // With a length of 2, going from 1.5 to 4.5 gives the pieces 1.5 to 2, 0 to 2 and 0 to 0.5.
    // One call walks at most 64 pieces.
    for (int guard = 0; guard < 64 && (forward ? pos < to : pos > to); ++guard) {
        // On an exact multiple, forward play takes the pass above and backward play the one below,
        // so the position can move on: at 4 with length 2, backward picks k = 1, spanning 2 to 4.
        double k = forward ? std::floor(pos / len) : std::ceil(pos / len) - 1;
        double lo = k * len, hi = (k + 1) * len;
        double next = forward ? std::min(to, hi) : std::max(to, lo);
        bool boundary = forward ? next >= hi : next <= lo;
        float s = float(pos - lo), e = float(next - lo);
        // Odd passes run mirrored: with length 2, 0.5 to 1.5 becomes 1.5 to 0.5. Comparing with 0
        // also catches negative odd passes, whose remainder is -1.
        if (pingPong && (long long)k % 2 != 0) {
            s = float(len) - s;
            e = float(len) - e;
        }
        firePiece(clip, s, e, boundary, fire);
        pos = next;
    }
}

}  // namespace engine
