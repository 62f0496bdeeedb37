#pragma once
// What clip players and animators share: the animated values of one object tree (channels),
// weighted blending of several clips into them, and finding the events a step of play time
// crossed.

#include "engine/anim/animation_clip.h"
#include "engine/core/object.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {

class Animatable;

class PoseChannels {
public:
    explicit PoseChannels(SceneObject& root) : root_(&root) {}

    // Starts a new pose: nothing weighted yet.
    void begin();
    // Adds `clip` sampled at clip time `t` with `weight`.
    void accumulate(const AnimationClipRef& clip, float t, float weight);
    // Writes every weighted channel. With `fillRest` (animators), transform channels whose
    // weights sum below 1 are blended with the pose the object had when first animated, and
    // those no clip of this frame moves go back to it.
    void apply(bool fillRest);
    size_t channelCount() const { return channels_.size(); }

private:
    struct Channel {
        // What every frame reads and writes comes first, so that it shares cache lines.
        TrackKind kind = TrackKind::Position;
        float weight = 0;  // accumulator
        std::array<float, 4> sum{};
        Quat firstRotation{};
        Quat restRotation{};
        Vec3 restPosition{};
        Vec3 restScale{1, 1, 1};
        Ref<SceneObject> target;
        bool activeValue = false;
        float activeWeight = -1;
        bool warnedProperty = false;
        std::string path;
        std::string property;
        std::vector<std::pair<Ref<Component>, Animatable*>> animatables;
    };

    struct Binding {
        AnimationClipRef clip;  // held, so the key cannot be reused by another clip
        std::vector<int> channels;
    };
    const std::vector<int>& bind(const AnimationClipRef& clip);
    int channelFor(const AnimationClip& clip, const AnimationTrack& track);

    SceneObject* root_;
    std::vector<Channel> channels_;
    std::unordered_map<const AnimationClip*, Binding> bindings_;
};

// Calls `fire` for each event of `clip` crossed moving from play time `from` to `to` (either
// direction; unbounded times, so under Loop and PingPong the events fire once per pass).
void forEachCrossedEvent(const AnimationClip& clip, double from, double to, WrapMode wrap,
                         const std::function<void(const AnimationEvent&)>& fire);

}  // namespace engine
