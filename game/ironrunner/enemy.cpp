/*
 * Runs a three-state enemy that patrols, chases and attacks according to its distance to the car.
 * Each frame update measures that distance, runs the current state's handler and only then tests
 * for a change, so a new state's handler first runs on the next frame. SwitchState does the
 * one-time work of entering a state, while the handlers steer the agent and trigger the swings.
 * The bat's collider is switched separately, by name, through EnableBatCollider. Without a car
 * found in start, update does nothing.
 */
#include "game/ironrunner/enemy.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "game/ironrunner/bat.h"

#include <algorithm>

namespace Campaign {

void Enemy::registerOperations(engine::OperationTableBuilder<Enemy>& ops) {
    ops.addWithString("EnableBatCollider", &Enemy::EnableBatCollider);
}

// Any of these components may be absent; the references are then empty, which is why each use
// tests them again.
void Enemy::awake() {
    agent = engine::Ref<engine::NavAgent>(object().getComponent<engine::NavAgent>());
    animator = engine::Ref<engine::Animator>(object().getComponent<engine::Animator>());
    audio = engine::Ref<engine::AudioSource>(object().getComponent<engine::AudioSource>());
}

void Enemy::start() {
    // The bat hurts only during a swing, whether or not there is anyone to swing at.
    if (engine::Collider* bat = batCollider.get()) bat->setEnabled(false);
    engine::SceneObject* car = world().findWithTag("Car");
    if (!car) {
        // Nothing to hunt: the enemy stays where the level put it.
        engine::Log::warning("Enemy '{}': no object tagged \"Car\" in the scene; it stands still", object().name);
        return;
    }
    player = engine::Ref<engine::SceneObject>(car);
    if (engine::NavAgent* a = agent.get()) {
        a->speed = patrolSpeed;
        engine::Vec3 point;
        if (patrolPoint(currentPointIndex, point)) a->setDestination(point);
        a->stoppingDistance = 0;
    }
    SetAnimation("Walk");
}

// A car at 1.5 units takes a patrolling enemy to Chasing on one frame and to Attacking on the
// next, never straight to the swing. Entering a range tests <= and leaving it tests >, so a car
// exactly on the limit does not make the state flip back and forth.
void Enemy::update() {
    engine::SceneObject* car = player.get();
    if (!car) return;
    float d = distanceTo(*car);
    switch (currentState) {
        case State::Patrolling:
            Patrol();
            if (d <= detectionRange) {
                SwitchState(State::Chasing);
                if (engine::AudioSource* a = audio.get()) a->play();
            } else if (engine::AudioSource* a = audio.get()) {
                // Also silences the sound started at detection, once a chase has been given up and
                // patrolling resumes.
                a->stop();
            }
            break;
        case State::Chasing:
            ChasePlayer();
            if (d <= attackRange) {
                SwitchState(State::Attacking);
            } else if (d > detectionRange) {
                SwitchState(State::Patrolling);
            }
            break;
        case State::Attacking:
            AttackPlayer();
            if (d > attackRange) SwitchState(State::Chasing);
            break;
    }
}

// Any name other than "Walk" or "Run" clears both flags; that is how "Idle" works, without a flag
// of its own.
void Enemy::SetAnimation(const std::string& state) {
    engine::Animator* a = animator.get();
    if (!a) return;
    a->setBool("Walk", state == "Walk");
    a->setBool("Run", state == "Run");
}

void Enemy::SwitchState(State newState) {
    currentState = newState;
    engine::NavAgent* a = agent.get();
    switch (newState) {
        case State::Attacking:
            SetAnimation("Idle");
            break;
        case State::Chasing:
            if (a) a->speed = chaseSpeed;
            SetAnimation("Run");
            break;
        case State::Patrolling:
            if (a) {
                a->speed = patrolSpeed;
                engine::Vec3 point;
                // currentPointIndex is unchanged by a chase, so the enemy heads back to the point
                // it was walking to before.
                if (patrolPoint(currentPointIndex, point)) a->setDestination(point);
            }
            SetAnimation("Walk");
            break;
    }
}

void Enemy::Patrol() {
    engine::NavAgent* a = agent.get();
    // While a path is pending, the remaining distance can't be relied on for the new destination,
    // so waiting here keeps points from being skipped. The negated comparison also rejects a NaN
    // distance.
    if (!a || a->pathPending() || !(a->remainingDistance() < kPointReachedDistance)) return;
    if (patrolPoints.empty()) {
        warnEmptyCircuit();
        return;
    }
    // Wraps around: with three points, index 2 is followed by 0. The empty circuit has to return
    // first, or this would be a modulo by zero.
    currentPointIndex = (currentPointIndex + 1) % int32_t(patrolPoints.size());
    a->speed = patrolSpeed;
    a->stoppingDistance = 0;
    engine::Vec3 point;
    if (patrolPoint(currentPointIndex, point)) a->setDestination(point);
}

void Enemy::ChasePlayer() {
    engine::NavAgent* a = agent.get();
    engine::SceneObject* car = player.get();
    if (!a || !car) return;
    a->speed = chaseSpeed;
    a->stoppingDistance = kChaseStoppingDistance;
    // Set anew on each chasing frame because the car moves.
    a->setDestination(car->position());
}

void Enemy::AttackPlayer() {
    engine::SceneObject* car = player.get();
    // Drops the chase's path so the agent doesn't keep walking while the enemy turns and swings.
    if (engine::NavAgent* a = agent.get()) a->resetPath();
    if (car) {
        // Upright: only the heading turns toward the car.
        engine::Vec3 toCar = car->position() - object().position();
        toCar.y = 0;
        if (toCar.lengthSquared() > 1e-8f) object().setRotation(engine::Quat::lookRotation(toCar));
    }
    float now = float(world().time().time);
    // lastAttackTime starts at minus infinity, so the first swing comes at once; later ones wait
    // until more than attackCooldown has passed, 1.5 s by default.
    if (now - lastAttackTime > attackCooldown) {
        if (engine::Animator* anim = animator.get()) anim->setTrigger("Attack");
        lastAttackTime = now;
    }
}

void Enemy::EnableBatCollider(std::string state) {
    engine::Collider* bat = batCollider.get();
    if (!bat) return;
    if (state == "on") {
        // The swing begins before the collider comes on, so the Bat is told of it ahead of any
        // contact. The Bat is looked up on the collider's own object.
        if (Bat* swing = bat->object().getComponent<Bat>()) swing->BeginSwing();
        bat->setEnabled(true);
    } else if (state == "off") {
        bat->setEnabled(false);
    }
}

float Enemy::distanceTo(const engine::SceneObject& car) const {
    const engine::Vec3 from = object().position();
    float best = engine::Vec3::distance(from, car.position());
    if (!rangesToCarBody) return best;
    // From the enemy's waist, so a body standing on the road is as near as its side panels.
    const engine::Vec3 local = car.inverseTransformPoint(from + engine::Vec3{0, 0.9f, 0});
    bool any = false;
    for (const engine::BoxCollider* box : car.getComponents<engine::BoxCollider>()) {
        if (box->isTrigger() || !box->enabled()) continue;
        const engine::Vec3 half = box->size() * 0.5f, c = box->center();
        const engine::Vec3 nearest{std::clamp(local.x, c.x - half.x, c.x + half.x),
                                   std::clamp(local.y, c.y - half.y, c.y + half.y),
                                   std::clamp(local.z, c.z - half.z, c.z + half.z)};
        const float d = engine::Vec3::distance(local, nearest);
        // The first solid box replaces the distance to the origin instead of competing with it;
        // that distance remains only when no enabled, non-trigger box exists.
        best = any ? std::min(best, d) : d;
        any = true;
    }
    return best;
}

// On false, position is left untouched, so callers set no destination and the agent keeps the one
// it had.
bool Enemy::patrolPoint(int32_t index, engine::Vec3& position) {
    if (patrolPoints.empty()) {
        warnEmptyCircuit();
        return false;
    }
    if (index < 0 || size_t(index) >= patrolPoints.size()) return false;
    const engine::SceneObject* point = patrolPoints[size_t(index)].get();
    if (!point) return false;
    position = point->position();
    return true;
}

void Enemy::warnEmptyCircuit() {
    // Patrol can come here on every frame, so the flag limits the log to one line per enemy.
    if (warnedEmptyCircuit_) return;
    warnedEmptyCircuit_ = true;
    engine::Log::warning("Enemy '{}' has no patrol points; it stands where it is", object().name);
}

}  // namespace Campaign
