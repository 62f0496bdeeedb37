#pragma once
// Samples every enabled clip player and animator once per frame on game time (after update,
// routines and timers), then delivers the animation events they crossed.

#include "engine/anim/animation_clip.h"
#include "engine/core/ref.h"
#include "engine/core/service.h"

#include <set>
#include <string>
#include <vector>

namespace engine {

class AnimationPlayer;
class Animator;
class SceneObject;

class AnimationService : public Service {
public:
    AnimationService() = default;
    ~AnimationService() override;
    AnimationService(const AnimationService&) = delete;
    AnimationService& operator=(const AnimationService&) = delete;

    int order() const override { return -10; }
    FramePhase phase() const override { return FramePhase::Animation; }
    void afterUpdate(World& world) override;

    const std::vector<AnimationPlayer*>& players() const { return players_; }
    const std::vector<Animator*>& animators() const { return animators_; }

    // Used by the components.
    void addPlayer(AnimationPlayer& p);
    void removePlayer(AnimationPlayer& p);
    void addAnimator(Animator& a);
    void removeAnimator(Animator& a);
    // Calls the event's operation on every component of `target` that has it: string
    // operations get the event's argument, plain ones are called without it. Queued while
    // sampling, delivered when the frame's sampling is done.
    void queueEvent(SceneObject& target, const AnimationEvent& event);

private:
    void deliverEvents();

    struct Pending {
        Ref<SceneObject> target;
        AnimationEvent event;
    };
    std::vector<AnimationPlayer*> players_;
    std::vector<Animator*> animators_;
    std::vector<Pending> pending_;
    std::set<std::string> warned_;
};

}  // namespace engine
