/*
 * Supplies the non-template helpers behind the shooter behaviour and forwards EnemyAI's methods to
 * the shared templates. Those templates reach the car, the radar, the random numbers and the
 * missile launch through these helpers. Update calls FireProcess and FollowProcess back on the
 * component itself, so a type used with it must offer both.
 */
#include "game/ironrunner/enemy_ai.h"

#include "engine/core/random.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/rigidbody.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/collapsible.h"
#include "game/ironrunner/radar_system.h"

namespace Ironrunner {

namespace shooter {

namespace {
constexpr BurstSettings kShooterBurst{5, 19, 5, 14, 2, 3, -5, 4, kPieceLifetime};
}

engine::SceneObject* liveCar() {
    CarController* car = CarController::Instance.get();
    // The instance may still be set while the car is being destroyed, so both the component and
    // its object are checked.
    if (!car || car->isDestroyed() || car->object().isDestroyed()) return nullptr;
    return &car->object();
}

engine::SceneObject* launchMissile(engine::World& world, const engine::ObjectTemplate& missile,
                                   const engine::SceneObject& firingPoint, engine::Vec3 aim) {
    if (!missile) return nullptr;
    engine::SceneObject& shot = world.instantiate(missile, firingPoint.position(), engine::Quat::identity());
    engine::Vec3 toAim = aim - shot.position();
    // The turn must precede the impulse, which follows the missile's forward axis. With the aim at
    // the firing point itself, the missile keeps its identity rotation.
    if (toAim.lengthSquared() > 1e-8f) shot.setRotation(engine::Quat::lookRotation(toAim));
    if (engine::Rigidbody* body = shot.getComponentInChildren<engine::Rigidbody>()) {
        body->addForce(shot.forward() * kMissileImpulse, engine::ForceMode::Impulse);
    }
    return &shot;
}

// An accuracy of 5 gives a spread of 5: for a car at height 0 the aim height lies between -3.5 and
// 6.5. At 10 the spread is 0.
engine::Vec3 aimPoint(engine::Vec3 car, float accuracy) {
    float spread = kAimSpreadBase - accuracy;
    auto draw = [spread] { return engine::Random::range(-spread, spread); };
    float dx = draw();
    float dy = draw();
    float dz = draw();
    return car + engine::Vec3{dx, kAimHeight + dy, dz};
}

float stoppingDistance(const engine::NavAgent* agent) { return agent ? agent->stoppingDistance : 0.0f; }

void stopAgent(engine::NavAgent* agent) {
    if (agent) agent->setStopped(true);
}

void setDestination(engine::NavAgent* agent, engine::Vec3 destination) {
    if (agent) agent->setDestination(destination);
}

engine::NavAgent* findAgent(engine::SceneObject& object) { return object.getComponent<engine::NavAgent>(); }

// The pieces' lifetime of 5 is shorter than the 6 after which GetDamage has the root destroyed.
void burstIntoPieces(engine::World& world, engine::SceneObject& root) { BurstIntoPieces(world, root, kShooterBurst); }

void removeFromRadar(engine::SceneObject& object) {
    if (RadarSystem* radar = RadarSystem::Instance.get()) radar->RemoveTarget(&object);
}

int randomWhole(int minInclusive, int maxInclusive) { return engine::Random::rangeInclusive(minInclusive, maxInclusive); }

// For a count of 0 the result is no valid index, so callers check for an empty list first, as
// Update does.
size_t randomIndex(size_t count) {
    return count == 0 ? 0 : size_t(engine::Random::range(0, int(count)));
}

}  // namespace shooter

void EnemyAI::start() { shooter::Start(*this); }
void EnemyAI::update() { shooter::Update(*this); }
void EnemyAI::FireProcess() { shooter::FireProcess(*this); }
void EnemyAI::FollowProcess() { shooter::FollowProcess(*this); }
// With Health 100, two hits of 60 leave 40 and then -20, which sets off the death; isExploded
// keeps further hits from repeating it.
void EnemyAI::GetDamage(int Damage) { shooter::GetDamage(*this, Damage); }

}  // namespace Ironrunner
