#pragma once
// The bat-swinging enemy: walks its patrol circuit on the navigation mesh, runs at the car when
// it comes near and swings at it when close. The swing animation switches the bat's hit volume
// on and off through EnableBatCollider.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace engine {
class Animator;
class AudioSource;
class NavAgent;
}  // namespace engine

namespace Campaign {

class Enemy : public engine::Component {
public:
    enum class State : int32_t { Patrolling = 0, Chasing = 1, Attacking = 2 };

    std::vector<engine::Ref<engine::SceneObject>> patrolPoints;
    float patrolSpeed = 2;
    float chaseSpeed = 4;
    float detectionRange = 10;
    float attackRange = 2;
    float attackCooldown = 1.5f;
    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::NavAgent> agent;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Collider> batCollider;
    int32_t currentPointIndex = 0;
    float lastAttackTime = -std::numeric_limits<float>::infinity();
    State currentState = State::Patrolling;
    engine::Ref<engine::AudioSource> audio;
    // Measure the ranges to the nearest point of the car's box colliders instead of its origin:
    // a car is longer than a bat's reach, so from its nose or tail the origin is never in range.
    bool rangesToCarBody = false;

    // Stopping distance while chasing (kept when the chase gives up, until the next point).
    static constexpr float kChaseStoppingDistance = 1.5f;
    // A patrol point counts as reached this close (along the path).
    static constexpr float kPointReachedDistance = 0.5f;

    static void registerOperations(engine::OperationTableBuilder<Enemy>& ops);

    void awake() override;
    void start() override;
    void update() override;

    void SetAnimation(const std::string& state);
    void SwitchState(State newState);
    void Patrol();
    void ChasePlayer();
    void AttackPlayer();
    // "on" / "off" from the swing's animation events; any other text does nothing.
    void EnableBatCollider(std::string state);

private:
    // Position of the patrol point at `index`; false for an empty circuit or a missing point.
    bool patrolPoint(int32_t index, engine::Vec3& position);
    void warnEmptyCircuit();
    float distanceTo(const engine::SceneObject& car) const;

    bool warnedEmptyCircuit_ = false;
};

}  // namespace Campaign
