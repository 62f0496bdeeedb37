#pragma once
// Animation clips made in code: key-framed tracks on an object or its children (by path, "" for
// the object itself) and events that call an operation by name at a clip time.
//
//   auto clip = std::make_shared<AnimationClip>("DrawerOpen");
//   clip->position("", {{0, {0, 0, 0}}, {0.5f, {0, 0, 0.35f}}}, Interpolation::Smooth, true);
//   clip->event(0.5f, "DrawerStopped");

#include "engine/core/math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class Interpolation { Linear, Smooth, Step };

// What happens past the end: Once stops (the last pose stays), Loop repeats, PingPong goes back
// and forth, ClampForever holds the end and keeps playing.
enum class WrapMode { Once, Loop, PingPong, ClampForever };

enum class TrackKind { Position, Rotation, Scale, Active, Float, Color };

template <class T>
struct Key {
    float time;
    T value;
};

struct AnimationTrack {
    std::string path;
    TrackKind kind = TrackKind::Position;
    std::string property;  // Float and Color tracks: the Animatable property name
    Interpolation interpolation = Interpolation::Linear;
    // Relative transform tracks apply on top of the pose the object had when first animated:
    // positions are offsets in the object's own rest orientation, rotations turn from the rest
    // rotation and scales multiply it. Clips made that way fit any placement.
    bool relative = false;
    std::vector<float> times;
    std::vector<std::array<float, 4>> values;  // xyz(w), rgba, or x

    std::array<float, 4> sample(float t) const;

private:
    // Rotation tracks: per key segment, what spherical interpolation needs that does not
    // depend on where in the segment it samples (the angle, its sine and cosine, the side).
    struct Arc {
        float theta = 0, sinTheta = 0, cosTheta = 1, sign = 1;
        bool linear = true;
    };
    mutable std::vector<Arc> arcs_;
    const Arc& arc(size_t segment) const;
};

struct AnimationEvent {
    float time = 0;
    std::string operation;
    std::string argument;
    bool hasArgument = false;
};

class AnimationClip {
public:
    explicit AnimationClip(std::string name, WrapMode wrap = WrapMode::Once);

    const std::string& name() const { return name_; }
    // The last key or event time unless set.
    float length() const { return length_; }
    void setLength(float seconds);
    WrapMode wrapMode() const { return wrap_; }
    void setWrapMode(WrapMode wrap) { wrap_ = wrap; }

    AnimationClip& position(std::string path, std::vector<Key<Vec3>> keys, Interpolation i = Interpolation::Linear,
                            bool relative = false);
    AnimationClip& rotation(std::string path, std::vector<Key<Quat>> keys, Interpolation i = Interpolation::Linear,
                            bool relative = false);
    // Euler keys (degrees) turned into rotations; each segment takes the shortest way.
    AnimationClip& eulerRotation(std::string path, std::vector<Key<Vec3>> keys, Interpolation i = Interpolation::Linear,
                                 bool relative = false);
    AnimationClip& scale(std::string path, std::vector<Key<Vec3>> keys, Interpolation i = Interpolation::Linear,
                         bool relative = false);
    // Always stepped: the flag changes at each key.
    AnimationClip& active(std::string path, std::vector<Key<bool>> keys);
    AnimationClip& floatProperty(std::string path, std::string property, std::vector<Key<float>> keys,
                                 Interpolation i = Interpolation::Linear);
    AnimationClip& colorProperty(std::string path, std::string property, std::vector<Key<Color>> keys,
                                 Interpolation i = Interpolation::Linear);

    AnimationClip& event(float time, std::string operation);
    AnimationClip& event(float time, std::string operation, std::string argument);

    const std::vector<AnimationTrack>& tracks() const { return tracks_; }
    // Sorted by time.
    const std::vector<AnimationEvent>& events() const { return events_; }

private:
    AnimationClip& addTrack(AnimationTrack track);
    AnimationClip& addEvent(AnimationEvent event);
    void grow(float time);

    std::string name_;
    WrapMode wrap_;
    float length_ = 0;
    bool lengthSet_ = false;
    std::vector<AnimationTrack> tracks_;
    std::vector<AnimationEvent> events_;
};

using AnimationClipRef = std::shared_ptr<const AnimationClip>;

// Where a clip of `length` stands at unbounded play time `t` under `wrap` (Once and
// ClampForever clamp to the ends).
float wrapClipTime(float t, float length, WrapMode wrap);

}  // namespace engine
