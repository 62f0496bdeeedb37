/*
 * Keeps a townsperson moving in a loop: SetTargetAndWalk pauses and picks a point, walkTo sends
 * the agent there, and update() notices the arrival and starts the routine again. `target` and
 * `hasPath` are shared by wandering and going home, while `isGoingHome` decides whether an arrival
 * means another walk or switching the object off. Being spoken to halts the agent for kTalkPause
 * seconds.
 */
#include "game/kestrelway/town/civilian_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "game/kestrelway/town/city_points_manager.h"
#include "game/kestrelway/town/speech_manager.h"

namespace Kestrelway {

void CivilianController::registerOperations(engine::OperationTableBuilder<CivilianController>& ops) {
    ops.add("SpeakwithHero", &CivilianController::SpeakwithHero);
    ops.add("GoSomewhere", &CivilianController::GoSomewhere);
    ops.add("OutFromHome", &CivilianController::OutFromHome);
}

float CivilianController::now() const { return static_cast<float>(world().time().time); }

void CivilianController::onEnable() {
    agent = engine::Ref<engine::NavAgent>(object().getComponent<engine::NavAgent>());
    animator = engine::Ref<engine::Animator>(object().getComponent<engine::Animator>());
    StartWalking();
}

void CivilianController::StartWalking() {
    if (object().activeInHierarchy()) startRoutine(SetTargetAndWalk());
}

void CivilianController::start() {
    CityPointsManager* points = CityPointsManager::Instance.get();
    std::optional<engine::Vec3> at = points ? points->GetRandomSpawnPoint() : std::nullopt;
    if (!at) {
        warnNoPoints("spawn");
        return;
    }
    engine::NavAgent* a = agent.get();
    // The agent is off during the jump, so it is not steering the object while its position is
    // being set.
    if (a) a->setEnabled(false);
    object().setPosition(*at);
    if (a) a->setEnabled(true);
}

void CivilianController::warnNoPoints(const char* what) {
    // One flag serves both kinds of point: after a warning about spawn points, a lack of target
    // points is no longer logged.
    if (warnedNoPoints_) return;
    warnedNoPoints_ = true;
    engine::Log::warning("CivilianController {}: the town has no {} points; it stays where it stands", Name, what);
}

void CivilianController::walkTo(engine::SceneObject& point, float minSpeed, float maxSpeed) {
    target = point.ref();
    if (engine::NavAgent* a = agent.get()) {
        a->speed = engine::Random::range(minSpeed, maxSpeed);
        a->setStopped(false);
        a->setDestination(point.position());
    }
    // Arms the arrival test in update(), which clears it again on arrival.
    hasPath = true;
}

engine::Routine CivilianController::SetTargetAndWalk() {
    if (!object().activeInHierarchy()) co_return;
    // Someone going home skips the pause and the random choice and heads for the stored target
    // again.
    if (!isGoingHome) {
        if (engine::NavAgent* a = agent.get()) a->setStopped(true);
        // Whole seconds from 3 to 9, as the integer range leaves out its upper bound.
        co_await engine::WaitSeconds{static_cast<float>(engine::Random::range(3, 10))};
        if (engine::NavAgent* a = agent.get()) a->setStopped(false);
        // Sent home during the pause: the door stays the goal, or it would vanish in the street.
        if (isGoingHome) {
            if (engine::SceneObject* door = target.get()) walkTo(*door, 1.5f, 1.75f);
            co_return;
        }
        CityPointsManager* points = CityPointsManager::Instance.get();
        engine::SceneObject* next = points ? points->GetRandomTargetPoint() : nullptr;
        if (!next) {
            // Nowhere to go: idle on the spot rather than walk to the world's origin.
            if (engine::NavAgent* a = agent.get()) a->setStopped(true);
            warnNoPoints("target");
            co_return;
        }
        target = next->ref();
    }
    engine::SceneObject* goal = target.get();
    if (!goal) co_return;
    walkTo(*goal, 1.1f, 1.2f);
}

bool CivilianController::IsTalking() const { return now() - LastTimeSpeking < kTalkPause; }

// While talking, the agent is stopped anew each frame and arrival is not looked at. Nothing here
// releases the stop when the pause ends; that is left to SetTargetAndWalk and walkTo, for instance
// after the hero leaves the trigger.
void CivilianController::update() {
    engine::NavAgent* a = agent.get();
    if (engine::Animator* anim = animator.get()) anim->setFloat("Speed", a ? a->velocity().length() : 0.0f);

    const float t = now();
    if (t - LastTimeSpeking < kTalkPause) {
        if (a) a->setStopped(true);
        if (engine::SceneObject* hero = hero_.find(world())) {
            engine::Vec3 look = hero->position() - object().position();
            look.y = 0;  // people turn on their feet, they do not lean
            // With the hero on the same spot there is no direction to normalise, so the facing is
            // left alone.
            if (look.lengthSquared() > 1e-6f) {
                const engine::Quat facing = engine::Quat::lookRotation(look.normalized());
                // Covers a share of the remaining angle, so the turn slows as it nears the hero: a
                // frame of 0.02 s turns 4 percent of what is left.
                object().setRotation(engine::Quat::slerp(object().rotation(), facing, 2 * world().time().deltaTime));
            }
        }
        return;
    }

    engine::SceneObject* goal = target.get();
    // The agent halts right at its stopping distance, so arrival allows a hand's breadth more;
    // height is left out, as the walkway may sit a little above or below the point.
    engine::Vec3 toGoal = goal ? goal->position() - object().position() : engine::Vec3{};
    toGoal.y = 0;
    // With a stopping distance of 0.5, anything nearer than 0.8 on the ground counts as arrived.
    // Two arrivals are more than half a second apart.
    if (hasPath && a && goal && a->hasPath() && t - lastCheckTime > 0.5f &&
        toGoal.length() < a->stoppingDistance + kArrivalSlack) {
        lastCheckTime = t;
        // Cleared before the routine starts; otherwise the test would pass again during its pause
        // and start further routines.
        hasPath = false;
        if (!isGoingHome) {
            StartWalking();
        } else {
            a->setStopped(true);
            // The hero must not be left aiming at someone who has gone indoors.
            const TownHooks& h = HooksOr(hooks);
            if (engine::SceneObject* aimed = h.HeroInteractable();
                aimed && (aimed == &object() || aimed->isChildOf(object()))) {
                h.ClearHeroInteractable();
            }
            object().setActive(false);
        }
    }
}

void CivilianController::SpeakwithHero() {
    LastTimeSpeking = now();
    if (engine::NavAgent* a = agent.get()) a->setStopped(true);
    // Gives 0 or 1, so the trigger is "Talk0" or "Talk1".
    const int gesture = engine::Random::range(0, 2);
    if (engine::Animator* anim = animator.get()) anim->setTrigger("Talk" + std::to_string(gesture));
    if (Conversations.empty()) return;  // a nod, no words
    const std::string& line = Conversations[static_cast<size_t>(engine::Random::range(0, int(Conversations.size())))];
    if (SpeechManager* speech = SpeechManager::instance.get()) {
        speech->Show_Speach(line, Name, &object());
    } else {
        engine::Log::warning("CivilianController {}: no speech bubble in the scene", Name);
    }
}

void CivilianController::GoSomewhere() {
    CityPointsManager* points = CityPointsManager::Instance.get();
    engine::SceneObject* next = points ? points->GetRandomTargetPoint() : nullptr;
    if (!next) {
        warnNoPoints("target");
        return;
    }
    walkTo(*next, 1.1f, 1.2f);
}

void CivilianController::GoToHome(engine::SceneObject* homeDoor) {
    // Drops the old walk first, so that reaching a wander point is not taken for reaching the
    // door; walkTo arms the test again. The flag also tells a routine still in its pause to keep
    // the door as its goal.
    hasPath = false;
    isGoingHome = true;
    SetTargetAndWalkToHome(homeDoor);
}

void CivilianController::SetTargetAndWalkToHome(engine::SceneObject* home) {
    if (!object().activeInHierarchy() || !home) return;
    walkTo(*home, 1.5f, 1.75f);
}

void CivilianController::OutFromHome() {
    object().setActive(true);
    // Both are cleared before StartWalking, so the new routine wanders from here after its usual
    // pause instead of making for the door again.
    isGoingHome = false;
    hasPath = false;
    StartWalking();
}

void CivilianController::onTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.object();
    // The collider may sit on a child of the hero, so the root's tag is tried as well.
    if (o.compareTag(kPlayerTag) || o.root().compareTag(kPlayerTag)) StartWalking();
}

}  // namespace Kestrelway
