#pragma once
// The campaign's own missile-firing enemy, the twin of Ironrunner::EnemyAI: the same patrol,
// firing, launcher turning and falling apart. The player's projectiles look up EnemyAI only, so
// a CharacterAI takes damage only where a scene wires its GetDamage to something.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

#include <cstdint>
#include <vector>

namespace engine {
class NavAgent;
}

namespace Campaign {

class CharacterAI : public engine::Component {
public:
    int32_t Health = 100;
    float Range = 200;
    float Firing_Interval = 5;
    float LastFiring_Time = 0;
    engine::ObjectTemplate EnemyMissile;
    engine::Ref<engine::SceneObject> Firing_Point;
    engine::Ref<engine::SceneObject> MissileLauncher;
    bool isExploded = false;
    engine::Ref<engine::SceneObject> SpritePointer;
    engine::Ref<engine::Collider> MainCollider;
    std::vector<engine::Ref<engine::Collider>> colliders;
    std::vector<engine::Ref<engine::SceneObject>> PatrollingPoints;
    bool isPatrolling = false;
    engine::Ref<engine::SceneObject> target;
    float LastTimeDecision = -31;
    float DecisionPeriod = 30;
    engine::Ref<engine::NavAgent> agent;
    float Accuracy = 5;

    void start() override;
    void update() override;

    void FireProcess();
    void FollowProcess();
    void GetDamage(int Damage);
};

// Opt-in wiring for a scene that wants its CharacterAI hurt by the player's fire: a bullet or a
// player missile striking this object passes its damage on to the CharacterAI here. Blasts
// that only reach the soldier (a missile exploding beside him) do not count.
class CharacterHitRelay : public engine::Component {
public:
    void onContactEnter(const engine::Contact& contact) override;
};

}  // namespace Campaign
