#pragma once
// A missile-firing enemy: stands or patrols on the navigation mesh, turns its launcher toward the
// car and fires aimed missiles at it from beyond 30 m, and falls apart into physics pieces when
// killed.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"

#include <cstdint>
#include <vector>

namespace Ironrunner {

namespace shooter {

// The scene values and state every missile-firing enemy carries; the behaviour below works on
// them whichever component holds them.
struct Fields {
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
    // Created where the enemy dies, so the kill reads at range; unset, only the pieces fly.
    engine::ObjectTemplate deathBlast;
};

}  // namespace shooter

class EnemyAI : public engine::Component, public shooter::Fields {
public:

    void start() override;
    void update() override;

    void FireProcess();
    void FollowProcess();
    void GetDamage(int Damage);
};

// The shooter's behaviour, shared step for step by EnemyAI and the campaign's CharacterAI
// (which differ only in who may reach their damage entry point).
namespace shooter {

// An enemy never fires at a car closer than this.
inline constexpr float kMinimumFiringDistance = 30.0f;
inline constexpr float kMissileImpulse = 140.0f;
inline constexpr float kAimHeight = 1.5f;
inline constexpr float kAimSpreadBase = 10.0f;
inline constexpr float kPieceLifetime = 5.0f;
inline constexpr float kObjectLifetime = 6.0f;

// The car's object while it exists (not yet destroyed), else null.
engine::SceneObject* liveCar();
// The missile created at `firingPoint` with no rotation, turned to face `aim` and thrown
// forward; null without a template.
engine::SceneObject* launchMissile(engine::World& world, const engine::ObjectTemplate& missile,
                                   const engine::SceneObject& firingPoint, engine::Vec3 aim);
// The car's position lifted by the aim height, spread by ±(10 - accuracy) per axis.
engine::Vec3 aimPoint(engine::Vec3 car, float accuracy);
// The agent's stopping distance, 0 without an agent.
float stoppingDistance(const engine::NavAgent* agent);
void stopAgent(engine::NavAgent* agent);
void setDestination(engine::NavAgent* agent, engine::Vec3 destination);
engine::NavAgent* findAgent(engine::SceneObject& object);
// Every rigid body of the object and its children thrown apart, each piece removed later.
void burstIntoPieces(engine::World& world, engine::SceneObject& root);
// Off the radar, when there is one.
void removeFromRadar(engine::SceneObject& object);
int randomWhole(int minInclusive, int maxInclusive);
size_t randomIndex(size_t count);

template <class AI>
void Start(AI& ai) {
    ai.agent = engine::Ref<engine::NavAgent>(findAgent(ai.object()));
}

template <class AI>
void FireProcess(AI& ai) {
    engine::SceneObject* car = liveCar();
    if (!car) return;
    float now = float(ai.world().time().time);
    float distance = engine::Vec3::distance(ai.object().position(), car->position());
    if (!(now > ai.LastFiring_Time + ai.Firing_Interval) || !(distance > kMinimumFiringDistance)) return;
    ai.LastFiring_Time = now;
    const engine::SceneObject* point = ai.Firing_Point.get();
    if (!point) point = &ai.object();
    launchMissile(ai.world(), ai.EnemyMissile, *point, aimPoint(car->position(), ai.Accuracy));
}

template <class AI>
void FollowProcess(AI& ai) {
    engine::SceneObject* car = liveCar();
    engine::SceneObject* launcher = ai.MissileLauncher.get();
    if (!car || !launcher) return;
    engine::Vec3 toCar = car->position() - launcher->position();
    if (toCar.lengthSquared() < 1e-8f) return;
    engine::Quat look = engine::Quat::lookRotation(toCar);
    launcher->setRotation(engine::Quat::slerp(launcher->rotation(), look, ai.world().time().deltaTime));
}

template <class AI>
void Update(AI& ai) {
    engine::SceneObject& self = ai.object();
    if (engine::SceneObject* car = liveCar();
        car && ai.Health > 0 && engine::Vec3::distance(self.position(), car->position()) < ai.Range) {
        ai.FireProcess();
        ai.FollowProcess();
        return;
    }
    engine::NavAgent* agent = ai.agent.get();
    if (ai.isPatrolling && ai.target &&
        engine::Vec3::distance(self.position(), ai.target->position()) <= stoppingDistance(agent)) {
        ai.target = nullptr;
        stopAgent(agent);
    }
    float now = float(ai.world().time().time);
    if (now > ai.LastTimeDecision + ai.DecisionPeriod) {
        ai.LastTimeDecision = now;
        if (ai.isPatrolling && !ai.target && randomWhole(0, 1) == 1 && !ai.PatrollingPoints.empty()) {
            const engine::Ref<engine::SceneObject>& point = ai.PatrollingPoints[randomIndex(ai.PatrollingPoints.size())];
            ai.target = point;
            if (point) setDestination(agent, point->position());
        }
    }
}

template <class AI>
void GetDamage(AI& ai, int Damage) {
    ai.Health -= Damage;
    if (ai.Health > 0 || ai.isExploded) return;
    ai.isExploded = true;
    stopAgent(ai.agent.get());
    if (engine::SceneObject* marker = ai.SpritePointer.get()) marker->setActive(false);
    if (engine::Collider* body = ai.MainCollider.get()) body->setTrigger(true);
    for (const auto& piece : ai.colliders) {
        if (engine::Collider* c = piece.get()) c->setEnabled(true);
    }
    burstIntoPieces(ai.world(), ai.object());
    if (ai.deathBlast) {
        ai.world().instantiate(ai.deathBlast, ai.object().position() + engine::Vec3{0, 1, 0}, engine::Quat::identity());
    }
    removeFromRadar(ai.object());
    ai.world().destroy(ai.object(), kObjectLifetime);
}

}  // namespace shooter

}  // namespace Ironrunner
