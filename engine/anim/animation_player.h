#pragma once
// A clip player: named clips on one object, played on game time by the animation service.
//
//   door.play("Custom_Animation_DoorLeft_Open");                 // swings open
//   door.setTime(name, door.length(name)); door.setSpeed(name, -1); door.play(name);  // and shut

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_pose.h"
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationService;

struct AnimationState {
    std::string name;
    AnimationClipRef clip;
    WrapMode wrapMode = WrapMode::Once;
    float time = 0;  // seconds into the clip (Loop and PingPong wrap it, ClampForever keeps counting)
    float speed = 1;
    float weight = 1;
    bool playing = false;
    float fadeTarget = 1;
    float fadeRate = 0;  // weight per second towards fadeTarget
    float length() const { return clip ? clip->length() : 0.0f; }
};

class AnimationPlayer : public Component {
public:
    AnimationPlayer() = default;
    ~AnimationPlayer() override;

    void onEnable() override;
    void onDisable() override;

    // The first clip added becomes the default. The name defaults to the clip's own.
    void addClip(AnimationClipRef clip, std::string name = {});
    bool hasClip(std::string_view name) const { return find(name) != nullptr; }
    void setDefaultClip(std::string_view name);
    const std::string& defaultClip() const { return defaultClip_; }
    size_t clipCount() const { return states_.size(); }

    // Plays the clip and stops the others. A clip already playing is not rewound; a stopped
    // one starts from its time, or from its end when its speed is negative and its time is 0.
    // False (logged) for an unknown name.
    bool play();
    bool play(std::string_view name);
    // Fades `name` in and the others out over `seconds`.
    bool crossFade(std::string_view name, float seconds);
    // Stops and rewinds to 0; the pose stays where it is.
    void stop();
    void stop(std::string_view name);

    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;

    // Per clip; an unknown name logs and reads 0.
    AnimationState* state(std::string_view name);
    const AnimationState* state(std::string_view name) const;
    float time(std::string_view name) const;
    void setTime(std::string_view name, float seconds);
    float speed(std::string_view name) const;
    void setSpeed(std::string_view name, float speed);
    float length(std::string_view name) const;
    // The same on the default clip.
    float time() const { return time(defaultClip_); }
    void setTime(float seconds) { setTime(defaultClip_, seconds); }
    float speed() const { return speed(defaultClip_); }
    void setSpeed(float s) { setSpeed(defaultClip_, s); }
    float length() const { return length(defaultClip_); }

    // Plays the default clip whenever enabled.
    bool playAutomatically = false;

    // Writes the current pose of the playing clips now (the service does it every frame).
    void sample();

private:
    friend class AnimationService;
    AnimationState* find(std::string_view name);
    const AnimationState* find(std::string_view name) const;
    AnimationService* service();
    void advance(float dt);

    std::vector<AnimationState> states_;
    std::string defaultClip_;
    std::unique_ptr<PoseChannels> pose_;
    AnimationService* service_ = nullptr;
    bool registered_ = false;
    bool warnedNoService_ = false;
};

}  // namespace engine
