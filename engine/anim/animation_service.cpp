/*
 * Keeps the lists of registered players and animators, runs them once per frame and then delivers
 * the events queued for objects. The registered_ flag on each component mirrors whether it is
 * listed, so repeated add or remove calls do nothing. Delivery comes last, so receivers run after
 * the whole frame has been posed.
 */
#include "engine/anim/animation_service.h"

#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <algorithm>

namespace engine {

// Clearing both fields keeps a component that outlives the service from calling back into it.
AnimationService::~AnimationService() {
    for (auto* p : players_) {
        p->registered_ = false;
        p->service_ = nullptr;
    }
    for (auto* a : animators_) {
        a->registered_ = false;
        a->service_ = nullptr;
    }
}

void AnimationService::addPlayer(AnimationPlayer& p) {
    if (p.registered_) return;
    p.registered_ = true;
    players_.push_back(&p);
}

void AnimationService::removePlayer(AnimationPlayer& p) {
    if (!p.registered_) return;
    p.registered_ = false;
    players_.erase(std::remove(players_.begin(), players_.end(), &p), players_.end());
}

void AnimationService::addAnimator(Animator& a) {
    if (a.registered_) return;
    a.registered_ = true;
    animators_.push_back(&a);
}

void AnimationService::removeAnimator(Animator& a) {
    if (!a.registered_) return;
    a.registered_ = false;
    animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end());
}

void AnimationService::queueEvent(SceneObject& target, const AnimationEvent& event) {
    pending_.push_back({target.ref(), event});
}

void AnimationService::afterUpdate(World& world) {
    float dt = world.time().deltaTime;
    // An active-flag track may switch off an object whose player or animator then leaves the
    // list, so the frame works through a copy and skips whoever left.
    std::vector<AnimationPlayer*> players = players_;
    for (auto* p : players) {
        if (p->registered_) p->advance(dt);
    }
    // Copied after the players have run, so an animator registered by their work still ticks this
    // frame.
    std::vector<Animator*> animators = animators_;
    for (auto* a : animators) {
        if (a->registered_) a->tick(dt);
    }
    deliverEvents();
}

void AnimationService::deliverEvents() {
    // Receivers may start other clips (and so queue more events): those wait for the next frame.
    std::vector<Pending> batch;
    batch.swap(pending_);
    for (auto& p : batch) {
        SceneObject* o = p.target.get();
        if (!o) continue;
        const AnimationEvent& e = p.event;
        // Receivers can change the component list, so the calls go through a separate list of
        // refs, each checked again just before use.
        std::vector<Ref<Component>> targets;
        for (const auto& c : o->components()) {
            if (!c->isDestroyed()) targets.emplace_back(c.get(), c->lifetime());
        }
        int received = 0;
        for (auto& t : targets) {
            Component* c = t.get();
            if (!c || !c->operations()) continue;
            const OperationTable& ops = *c->operations();
            // The string form is chosen if the event has an argument or no plain operation has
            // that name. With both forms and no argument, the plain one is called.
            if (const auto* withString = ops.findWithString(e.operation);
                withString && (e.hasArgument || !ops.find(e.operation))) {
                (*withString)(*c, e.argument);
                ++received;
            } else if (const auto* plain = ops.find(e.operation)) {
                (*plain)(*c);
                ++received;
            }
        }
        if (received == 0) {
            std::string key = o->name + "/" + e.operation;
            // The key joins object name and operation, so objects with the same name share one
            // warning.
            if (warned_.insert(key).second) {
                Log::warning("Animation event {} on {} has no receiver", e.operation, o->name);
            }
        }
    }
}

}  // namespace engine
