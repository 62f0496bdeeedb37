/*
 * Plays a controller's states on an object, fading between them and queueing their events. The
 * controller is built through chained calls that refer to states by name, so states must be added
 * before the transitions that use them. Each animator keeps its own parameter values and its
 * position in a current and a next state. A tick picks a transition, moves the fade and the
 * positions forward, then sums the weighted clips into a pose and applies it. Positions are
 * normalized, 1 being one full pass, and are not wrapped.
 */
#include "engine/anim/animator.h"

#include "engine/anim/animation_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- controller

AnimatorController& AnimatorController::addBool(std::string name, bool value) {
    parameters_.push_back({std::move(name), AnimatorParameterType::Bool, value ? 1.0f : 0.0f});
    return *this;
}

AnimatorController& AnimatorController::addFloat(std::string name, float value) {
    parameters_.push_back({std::move(name), AnimatorParameterType::Float, value});
    return *this;
}

AnimatorController& AnimatorController::addTrigger(std::string name) {
    parameters_.push_back({std::move(name), AnimatorParameterType::Trigger, 0});
    return *this;
}

// A state without a clip is still added, so transitions can name it; its length is 0 and its
// position does not advance.
AnimatorController& AnimatorController::addState(std::string name, AnimationClipRef clip, float speed) {
    if (!clip) Log::warning("Animator state '{}' has no clip; it holds still", name);
    states_.push_back({std::move(name), std::move(clip), speed, {}, {}});
    return *this;
}

AnimatorController& AnimatorController::addBlendState(std::string name, std::string parameter,
                                                      std::vector<AnimatorMotion> motions, float speed) {
    // Later code dereferences each motion's clip without a check, so null ones must go here.
    motions.erase(std::remove_if(motions.begin(), motions.end(), [](const AnimatorMotion& m) { return !m.clip; }),
                  motions.end());
    // blendWeights needs ascending thresholds; the stable sort keeps equal ones in the order
    // given.
    std::stable_sort(motions.begin(), motions.end(),
                     [](const AnimatorMotion& a, const AnimatorMotion& b) { return a.threshold < b.threshold; });
    if (motions.empty()) Log::warning("Animator blend state '{}' has no clips; it holds still", name);
    states_.push_back({std::move(name), nullptr, speed, std::move(parameter), std::move(motions)});
    return *this;
}

AnimatorController& AnimatorController::addTransition(std::string from, std::string to,
                                                      std::vector<AnimatorCondition> conditions, float duration,
                                                      std::optional<float> exitTime) {
    // An empty `from` stands for any state. Checking both names here lets startTransition use the
    // index it looks up without testing it.
    if ((!from.empty() && stateIndex(from) < 0) || stateIndex(to) < 0) {
        Log::warning("Animator transition {} -> {} names a state not added yet; dropped", from.empty() ? "any" : from,
                     to);
        return *this;
    }
    transitions_.push_back(
        {std::move(from), std::move(to), std::move(conditions), std::max(0.0f, duration), exitTime, false});
    return *this;
}

AnimatorController& AnimatorController::addAnyStateTransition(std::string to, std::vector<AnimatorCondition> conditions,
                                                              float duration, bool canTransitionToSelf) {
    // addTransition may drop the request, and back() would then be an unrelated transition or not
    // exist at all; comparing sizes tells the cases apart.
    size_t before = transitions_.size();
    addTransition({}, std::move(to), std::move(conditions), duration);
    if (transitions_.size() > before) transitions_.back().canTransitionToSelf = canTransitionToSelf;
    return *this;
}

AnimatorController& AnimatorController::setDefaultState(std::string name) {
    int i = stateIndex(name);
    if (i < 0) {
        Log::warning("Animator has no state '{}' to start in", name);
    } else {
        defaultState_ = i;
    }
    return *this;
}

int AnimatorController::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) return int(i);
    }
    return -1;
}

// ---------------------------------------------------------------- animator

namespace {

const std::string kNoState;

// Weights of a 1D blend at `value`: the two motions around it, or the nearest at either end.
void blendWeights(const AnimatorStateDef& def, float value, std::vector<std::pair<size_t, float>>& out) {
    out.clear();
    const auto& m = def.motions;
    if (m.empty()) return;
    if (value <= m.front().threshold || m.size() == 1) {
        out.push_back({0, 1});
        return;
    }
    if (value >= m.back().threshold) {
        out.push_back({m.size() - 1, 1});
        return;
    }
    // With thresholds 0, 2 and 6, a value of 3 falls in the second gap: u = (3 - 2) / 4 = 0.25, so
    // motion 1 gets 0.75 and motion 2 gets 0.25.
    for (size_t i = 0; i + 1 < m.size(); ++i) {
        if (value <= m[i + 1].threshold) {
            float span = m[i + 1].threshold - m[i].threshold;
            float u = span > 0 ? (value - m[i].threshold) / span : 1.0f;
            out.push_back({i, 1 - u});
            out.push_back({i + 1, u});
            return;
        }
    }
}

// Every mode but Loop is treated as Once, PingPong included.
WrapMode stateWrap(const AnimationClip& c) { return c.wrapMode() == WrapMode::Loop ? WrapMode::Loop : WrapMode::Once; }

// `values` runs parallel to the controller's parameters. A missing or non-float parameter reads as
// 0.
float blendValue(const AnimatorStateDef& def, const std::vector<float>& values, const AnimatorController& c) {
    const auto& ps = c.parameters();
    for (size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].name == def.blendParameter && ps[i].type == AnimatorParameterType::Float) return values[i];
    }
    return 0;
}

}  // namespace

Animator::Animator(AnimatorControllerRef controller) { setController(std::move(controller)); }

Animator::~Animator() {
    if (registered_ && service_) service_->removeAnimator(*this);
}

AnimationService* Animator::service() {
    if (!service_) {
        service_ = world().service<AnimationService>();
        if (!service_ && !warnedNoService_) {
            Log::warning("Animator on {} has no animation service; it stays still", object().name);
            warnedNoService_ = true;
        }
    }
    return service_;
}

void Animator::onEnable() {
    if (AnimationService* s = service()) s->addAnimator(*this);
}

void Animator::onDisable() {
    if (service_) service_->removeAnimator(*this);
}

void Animator::setController(AnimatorControllerRef controller) {
    controller_ = std::move(controller);
    values_.clear();
    current_ = {};
    next_ = {};
    if (!controller_) return;
    // values_ is indexed by parameter position from here on, so the controller's parameter list
    // must be complete before this call. pose_ is kept, so transform channels from an earlier
    // controller go back to rest when nothing drives them.
    for (const auto& p : controller_->parameters()) values_.push_back(p.value);
    if (!controller_->states().empty()) current_ = {controller_->defaultState(), 0};
}

// Name and type must both match. Values are stored as floats, with bools and triggers held as 0 or
// 1. The warning comes once per name, whichever kind was asked for.
int Animator::parameterIndex(std::string_view name, AnimatorParameterType type) const {
    if (controller_) {
        const auto& ps = controller_->parameters();
        for (size_t i = 0; i < ps.size(); ++i) {
            if (ps[i].name == name && ps[i].type == type) return int(i);
        }
    }
    std::string key(name);
    if (std::find(warnedParameters_.begin(), warnedParameters_.end(), key) == warnedParameters_.end()) {
        warnedParameters_.push_back(key);
        Log::warning("Animator on {} has no parameter '{}' of that kind", object().name, name);
    }
    return -1;
}

void Animator::setBool(std::string_view name, bool value) {
    if (int i = parameterIndex(name, AnimatorParameterType::Bool); i >= 0) values_[size_t(i)] = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[size_t(i)] != 0;
}
void Animator::setFloat(std::string_view name, float value) {
    // NaN or infinity would spread through the blend weights into the pose.
    if (!std::isfinite(value)) {
        Log::warning("Animator on {}: {} = {} ignored", object().name, name, value);
        return;
    }
    if (int i = parameterIndex(name, AnimatorParameterType::Float); i >= 0) values_[size_t(i)] = value;
}
float Animator::getFloat(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[size_t(i)] : 0.0f;
}
void Animator::setTrigger(std::string_view name) {
    if (int i = parameterIndex(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 1;
}
void Animator::resetTrigger(std::string_view name) {
    if (int i = parameterIndex(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 0;
}
bool Animator::isTriggerSet(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Trigger);
    return i >= 0 && values_[size_t(i)] != 0;
}

void Animator::play(std::string_view state, float normalizedTime) {
    int i = controller_ ? controller_->stateIndex(state) : -1;
    if (i < 0) {
        Log::warning("Animator on {} has no state '{}'", object().name, state);
        return;
    }
    current_ = {i, std::isfinite(normalizedTime) ? normalizedTime : 0.0f};
    // Cuts off a fade in progress, so the new state shows at full weight.
    next_ = {};
    if (AnimationService* s = service(); s && isActiveAndEnabled()) s->addAnimator(*this);
}

void Animator::crossFade(std::string_view state, float seconds) {
    int i = controller_ ? controller_->stateIndex(state) : -1;
    if (i < 0) {
        Log::warning("Animator on {} has no state '{}'", object().name, state);
        return;
    }
    if (!(seconds > 0)) {
        play(state);
        return;
    }
    // A fade already under way loses its target: the new one starts from zero and blends from
    // current_ again.
    next_ = {i, 0};
    fadeElapsed_ = 0;
    fadeDuration_ = seconds;
}

const std::string& Animator::currentState() const {
    return controller_ && current_.state >= 0 ? controller_->states()[size_t(current_.state)].name : kNoState;
}

const std::string& Animator::nextState() const {
    return controller_ && next_.state >= 0 ? controller_->states()[size_t(next_.state)].name : kNoState;
}

// All conditions must hold, so a transition with none and no exit time is taken at the first
// chance. A parameter the controller lacks makes it fail.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    const auto& ps = controller_->parameters();
    for (const auto& c : t.conditions) {
        int idx = -1;
        for (size_t i = 0; i < ps.size(); ++i) {
            if (ps[i].name == c.parameter) idx = int(i);
        }
        if (idx < 0) return false;
        float v = values_[size_t(idx)];
        switch (c.mode) {
            case AnimatorCondition::Mode::IsTrue:
            case AnimatorCondition::Mode::Trigger:
                if (v == 0) return false;
                break;
            case AnimatorCondition::Mode::IsFalse:
                if (v != 0) return false;
                break;
            case AnimatorCondition::Mode::Greater:
                if (!(v > c.threshold)) return false;
                break;
            case AnimatorCondition::Mode::Less:
                if (!(v < c.threshold)) return false;
                break;
        }
    }
    // Positions are not wrapped, so an exit time of 0.9 on a looping clip holds from 0.9 onward,
    // not just near the end of each pass.
    if (t.exitTime && current_.normalized < *t.exitTime) return false;
    return true;
}

void Animator::startTransition(const AnimatorTransition& t) {
    const auto& ps = controller_->parameters();
    for (const auto& c : t.conditions) {
        // Triggers are cleared only when a transition is taken, so checking conditions does not
        // use them up and a set trigger can wait for a later frame.
        if (c.mode != AnimatorCondition::Mode::Trigger) continue;
        for (size_t i = 0; i < ps.size(); ++i) {
            if (ps[i].name == c.parameter) values_[i] = 0;  // used up
        }
    }
    int target = controller_->stateIndex(t.to);
    if (t.duration <= 0) {
        current_ = {target, 0};
        next_ = {};
        return;
    }
    next_ = {target, 0};
    fadeElapsed_ = 0;
    fadeDuration_ = t.duration;
}

void Animator::evaluateTransitions() {
    // Nothing is evaluated during a fade, so a trigger set meanwhile waits for its end.
    if (isInTransition()) return;
    const std::string& here = currentState();
    // Any-state transitions take precedence over those of the current state; within each group the
    // first added wins.
    for (const auto& t : controller_->transitions()) {
        if (!t.from.empty()) continue;
        if (t.to == here && !t.canTransitionToSelf) continue;
        if (conditionsHold(t)) {
            startTransition(t);
            return;
        }
    }
    for (const auto& t : controller_->transitions()) {
        if (t.from == here && conditionsHold(t)) {
            startTransition(t);
            return;
        }
    }
}

float Animator::stateLength(int state) const {
    const auto& def = controller_->states()[size_t(state)];
    if (def.clip) return def.clip->length();
    std::vector<std::pair<size_t, float>> w;
    blendWeights(def, blendValue(def, values_, *controller_), w);
    float len = 0;
    // A blend's length is the weighted mean of its clips: 1 s at 0.75 and 2 s at 0.25 make 1.25 s.
    // Its motions share one normalized position and so stay in step.
    for (auto [i, wi] : w) len += wi * def.motions[i].clip->length();
    return len;
}

void Animator::advanceState(Playing& p, float dt, float weight) {
    const auto& def = controller_->states()[size_t(p.state)];
    float len = stateLength(p.state);
    if (len <= 0) return;
    float before = p.normalized;
    // dt 0.1 with speeds 1 and 2 over a length of 0.8 moves the position by 0.25; a negative speed
    // product runs it backward.
    p.normalized += dt * speed * def.speed / len;
    // The position moves even at weight 0, but a state that does not show queues no events.
    if (weight <= 0 || !service_) return;
    // Events come from the clip that dominates the state.
    const AnimationClip* clip = def.clip.get();
    if (!clip && !def.motions.empty()) {
        std::vector<std::pair<size_t, float>> w;
        blendWeights(def, blendValue(def, values_, *controller_), w);
        auto best = std::max_element(w.begin(), w.end(), [](auto& a, auto& b) { return a.second < b.second; });
        if (best != w.end()) clip = def.motions[best->first].clip.get();
    }
    if (!clip) return;
    float clen = clip->length();
    // The range uses this clip's own length, not the blended one, since event times are in clip
    // time. From 0.5 to 0.75 on a 2 s clip it covers 1 to 1.5.
    forEachCrossedEvent(*clip, double(before) * clen, double(p.normalized) * clen, stateWrap(*clip),
                        [&](const AnimationEvent& e) { service_->queueEvent(object(), e); });
}

void Animator::accumulateState(const Playing& p, float weight) {
    // Outside a fade, tick passes next_ with weight 0, which ends here before its state is used as
    // an index.
    if (p.state < 0 || weight <= 0) return;
    const auto& def = controller_->states()[size_t(p.state)];
    auto add = [&](const AnimationClipRef& clip, float w) {
        float t = wrapClipTime(p.normalized * clip->length(), clip->length(), stateWrap(*clip));
        pose_->accumulate(clip, t, w);
    };
    if (def.clip) {
        add(def.clip, weight);
        return;
    }
    std::vector<std::pair<size_t, float>> w;
    blendWeights(def, blendValue(def, values_, *controller_), w);
    for (auto [i, wi] : w) add(def.motions[i].clip, weight * wi);
}

void Animator::tick(float dt) {
    if (!controller_ || controller_->states().empty() || current_.state < 0) return;
    if (!pose_) pose_ = std::make_unique<PoseChannels>(object());
    // Runs before the positions move, so a state entered now is advanced and posed in this same
    // tick.
    evaluateTransitions();
    float w = 0;
    if (isInTransition()) {
        fadeElapsed_ += dt;
        // A fade's first tick already counts: 0.25 s with dt 0.05 starts at weight 0.2.
        w = std::min(1.0f, fadeElapsed_ / fadeDuration_);
    }
    advanceState(current_, dt, 1 - w);
    if (isInTransition()) advanceState(next_, dt, w);
    pose_->begin();
    accumulateState(current_, 1 - w);
    accumulateState(next_, w);
    // Transform channels weighted below 1, as when one state of a fade has no clip or lacks the
    // track, are filled up with rest values.
    pose_->apply(true);
    // The swap waits until after apply, so the fade's last frame already shows the next state at
    // full weight.
    if (isInTransition() && w >= 1) {
        current_ = next_;
        next_ = {};
    }
}

}  // namespace engine
