#pragma once
// Animators: a small table of states per character (idle, walk, run, attack, talk), driven by
// boolean, float and trigger parameters, with cross-fades between states and clip events that
// call operations on the animator's object.
//
//   auto c = std::make_shared<AnimatorController>();
//   c->addBool("Walk").addTrigger("Attack");
//   c->addState("Idle", idle).addState("Walk", walk).addState("Attack", swing);
//   c->addTransition("Idle", "Walk", {AnimatorCondition::isTrue("Walk")});
//   c->addAnyStateTransition("Attack", {AnimatorCondition::trigger("Attack")}, 0.1f);
//   c->addTransition("Attack", "Idle", {}, 0.2f, 1.0f);  // when the swing has played through

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_pose.h"
#include "engine/core/object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AnimationService;

enum class AnimatorParameterType { Bool, Float, Trigger };

struct AnimatorCondition {
    enum class Mode { IsTrue, IsFalse, Greater, Less, Trigger };
    Mode mode = Mode::IsTrue;
    std::string parameter;
    float threshold = 0;

    static AnimatorCondition isTrue(std::string p) { return {Mode::IsTrue, std::move(p), 0}; }
    static AnimatorCondition isFalse(std::string p) { return {Mode::IsFalse, std::move(p), 0}; }
    static AnimatorCondition greater(std::string p, float v) { return {Mode::Greater, std::move(p), v}; }
    static AnimatorCondition less(std::string p, float v) { return {Mode::Less, std::move(p), v}; }
    static AnimatorCondition trigger(std::string p) { return {Mode::Trigger, std::move(p), 0}; }
};

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.15f;         // cross-fade seconds
    std::optional<float> exitTime;  // normalised time of `from` before which it cannot leave
    bool canTransitionToSelf = false;
};

// A state plays one clip, or blends several by a float parameter (a 1D blend: each motion
// has a threshold, and a value between two thresholds mixes the two).
struct AnimatorMotion {
    float threshold = 0;
    AnimationClipRef clip;
};

struct AnimatorStateDef {
    std::string name;
    AnimationClipRef clip;
    float speed = 1;
    std::string blendParameter;
    std::vector<AnimatorMotion> motions;
};

class AnimatorController {
public:
    AnimatorController& addBool(std::string name, bool value = false);
    AnimatorController& addFloat(std::string name, float value = 0);
    AnimatorController& addTrigger(std::string name);
    // The first state added is the default.
    AnimatorController& addState(std::string name, AnimationClipRef clip, float speed = 1);
    AnimatorController& addBlendState(std::string name, std::string parameter, std::vector<AnimatorMotion> motions,
                                      float speed = 1);
    // Transitions name states added before them.
    AnimatorController& addTransition(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                                      float duration = 0.15f, std::optional<float> exitTime = std::nullopt);
    AnimatorController& addAnyStateTransition(std::string to, std::vector<AnimatorCondition> conditions,
                                              float duration = 0.15f, bool canTransitionToSelf = false);
    AnimatorController& setDefaultState(std::string name);

    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float value;
    };
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorStateDef>& states() const { return states_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    int stateIndex(std::string_view name) const;
    int defaultState() const { return defaultState_; }

private:
    std::vector<Parameter> parameters_;
    std::vector<AnimatorStateDef> states_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = 0;
};

using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

class Animator : public Component {
public:
    explicit Animator(AnimatorControllerRef controller = {});
    ~Animator() override;

    void onEnable() override;
    void onDisable() override;

    void setController(AnimatorControllerRef controller);
    const AnimatorControllerRef& controller() const { return controller_; }

    // Unknown parameters or a parameter of another type log a warning once and change nothing.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    // Stays set until a transition uses it (each use consumes it) or resetTrigger.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;

    // Jumps to a state (at a normalised time) or cross-fades to it.
    void play(std::string_view state, float normalizedTime = 0);
    void crossFade(std::string_view state, float seconds);

    const std::string& currentState() const;
    bool isInState(std::string_view state) const { return currentState() == state; }
    // Normalised time of the current state: 1 per pass through its clip, counting on.
    float normalizedTime() const { return current_.normalized; }
    bool isInTransition() const { return next_.state >= 0; }
    const std::string& nextState() const;

    // Multiplies every state's speed.
    float speed = 1;

private:
    friend class AnimationService;
    struct Playing {
        int state = -1;
        float normalized = 0;
    };
    AnimationService* service();
    int parameterIndex(std::string_view name, AnimatorParameterType type) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void startTransition(const AnimatorTransition& t);
    void evaluateTransitions();
    float stateLength(int state) const;
    void advanceState(Playing& p, float dt, float weight);
    void accumulateState(const Playing& p, float weight);
    void tick(float dt);

    AnimatorControllerRef controller_;
    std::vector<float> values_;
    Playing current_;
    Playing next_;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    std::unique_ptr<PoseChannels> pose_;
    AnimationService* service_ = nullptr;
    bool registered_ = false;
    bool warnedNoService_ = false;
    mutable std::vector<std::string> warnedParameters_;
};

}  // namespace engine
