/*
 * The first contact with an object sets off the missile, and the tag of what it struck decides the
 * effect. A player's missile either damages tagged objects around the impact or topples
 * collapsible ones, while an enemy's missile damages the car alone. Whatever it hit, the explosion
 * is spawned, the trail is detached and the missile is destroyed.
 */
#include "game/ironrunner/missile_script.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/effects.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/collapsible.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/hit_flash.h"
#include "game/ironrunner/natural_ai.h"

#include <algorithm>
#include <vector>

namespace Ironrunner {

namespace {

constexpr float kBlastForce = 100.0f;
constexpr float kBlastUpwards = 3.0f;

std::vector<engine::Collider*> collidersAround(engine::World& world, engine::Vec3 centre, float radius) {
    engine::PhysicsService* physics = world.service<engine::PhysicsService>();
    if (!physics) return {};
    // Trigger colliders are included, so an object whose only collider is a trigger can still be
    // hit. Without a physics service the blast finds nothing.
    return physics->overlapSphere(centre, radius, engine::kAllLayers, engine::QueryTriggers::Collide);
}

// Each collider found takes the blast on its own, so an object with two tagged colliders in
// reach is hurt twice.
void damageAround(engine::World& world, engine::Vec3 centre, int damage) {
    // FireTargets are gathered here and damaged once each after the loop, whereas EnemyAI and
    // NaturalAI take damage for every collider. With two colliders on one object and a power of
    // 25, an EnemyAI takes 25 twice and a FireTarget once.
    std::vector<engine::Ref<FireTarget>> blasted;
    for (engine::Collider* c : collidersAround(world, centre, MissileScript::kDamageRadius)) {
        engine::SceneObject& hit = c->object();
        if (hit.compareTag("Enemy")) {
            HitFlash::Flash(hit);
            if (EnemyAI* enemy = hit.getComponent<EnemyAI>()) {
                enemy->GetDamage(damage);
            } else if (FireTarget* target = hit.getComponent<FireTarget>()) {
                auto seen = [target](const engine::Ref<FireTarget>& t) { return t.get() == target; };
                if (std::none_of(blasted.begin(), blasted.end(), seen)) blasted.emplace_back(target);
            }
        } else if (hit.compareTag("Natural")) {
            if (NaturalAI* natural = hit.getComponent<NaturalAI>()) natural->GetDamage(damage);
        }
    }
    for (const auto& target : blasted) {
        // The reference is resolved again because damage to an earlier target may have removed
        // this one.
        if (FireTarget* t = target.get()) t->GetDamage(damage);
    }
}

void collapseAround(engine::World& world, engine::Vec3 centre) {
    for (engine::Collider* c : collidersAround(world, centre, MissileScript::kCollapseRadius)) {
        engine::SceneObject& hit = c->object();
        if (!hit.compareTag("Collapsable") || hit.isDestroyed()) continue;
        // The body must sit on the same object as the tagged collider; otherwise the object is
        // left standing.
        if (engine::Rigidbody* body = hit.getComponent<engine::Rigidbody>()) {
            Topple(world, *body, kBlastForce, centre, MissileScript::kCollapseRadius, kBlastUpwards);
        }
    }
}

// The trail stays where the missile blew up, stops smoking and goes once its smoke has faded.
void leaveTrailBehind(engine::World& world, engine::SceneObject& trail) {
    // Detaching must come before the missile is destroyed, or the trail would go with its parent.
    trail.setParent(nullptr, true);
    for (engine::ParticleEffect* smoke : trail.getComponentsInChildren<engine::ParticleEffect>()) smoke->stop();
    for (engine::Trail* ribbon : trail.getComponentsInChildren<engine::Trail>()) ribbon->emitting = false;
    world.destroy(trail, MissileScript::kTrailFadeSeconds);
}

}  // namespace

void MissileScript::onContactEnter(const engine::Contact& contact) {
    // A contact without an object leaves the missile live. The flag is set before any damage, so
    // further contacts cannot set it off again.
    if (exploded_ || !contact.object) return;
    exploded_ = true;
    engine::SceneObject& other = *contact.object;
    engine::Vec3 here = object().position();

    if (!isEnemyMissile) {
        // A surface with any other tag gets the explosion but no damage or toppling.
        if (other.compareTag("Ground") || other.compareTag("Enemy") || other.compareTag("Natural")) {
            damageAround(world(), here, DamagePower);
        } else if (other.compareTag("Collapsable")) {
            collapseAround(world(), here);
        }
    } else if (other.compareTag("Car")) {
        // Damage goes to the shared CarController instance, not to a component looked up on the
        // struck object.
        if (CarController* car = CarController::Instance.get()) car->GetDamage(DamagePower);
    }

    if (explosionTemplate) world().instantiate(explosionTemplate, here, engine::Quat::identity());
    if (engine::SceneObject* trail = particle_following.get()) leaveTrailBehind(world(), *trail);
    world().destroy(object());
}

}  // namespace Ironrunner
