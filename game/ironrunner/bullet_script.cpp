/*
 * Resolves a bullet's contact by the tag of the object it meets. Four tags count: each spawns the
 * explosion effect if one is set, three of them also pass on a push or damage, and the bullet is
 * then destroyed. Contact with anything else leaves the bullet alive, and the routine begun in
 * start() removes it once kLifetime has run out.
 */
#include "game/ironrunner/bullet_script.h"

#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/ironrunner/collapsible.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/hit_flash.h"
#include "game/ironrunner/natural_ai.h"

namespace Ironrunner {

namespace {
constexpr float kToppleForce = 20.0f;
constexpr float kToppleRadius = 1.0f;
constexpr float kToppleUpwards = 1.5f;
}  // namespace

void BulletScript::start() { startRoutine(DestroyAfterLifetime()); }

engine::Routine BulletScript::DestroyAfterLifetime() {
    co_await engine::WaitSeconds{kLifetime};
    world().destroy(object());
}

void BulletScript::onContactEnter(const engine::Contact& contact) {
    // A bullet on its way out must not strike a second time in the same step.
    if (object().isDestroyed() || !contact.object) return;
    engine::SceneObject& other = *contact.object;
    bool ground = other.compareTag("Ground");
    // Each test needs the earlier ones to have failed, so at most one flag is set.
    bool enemy = !ground && other.compareTag("Enemy");
    bool natural = !ground && !enemy && other.compareTag("Natural");
    bool collapsable = !ground && !enemy && !natural && other.compareTag("Collapsable");
    if (!ground && !enemy && !natural && !collapsable) return;

    engine::Vec3 here = object().position();
    if (explosionTemplate) {
        float pitch = float(engine::Random::rangeInclusive(-180, 0));
        world().instantiate(explosionTemplate, here, engine::Quat::euler(pitch, 0, 0));
    }
    if (collapsable) {
        if (engine::Rigidbody* body = other.getComponent<engine::Rigidbody>()) {
            Topple(world(), *body, kToppleForce, here, kToppleRadius, kToppleUpwards);
        }
    } else if (enemy) {
        HitFlash::Flash(other);
        // EnemyAI comes first: an object carrying both components takes DamagePower once, not
        // twice.
        if (EnemyAI* target = other.getComponent<EnemyAI>()) {
            target->GetDamage(DamagePower);
        } else if (FireTarget* other_target = other.getComponent<FireTarget>()) {
            other_target->GetDamage(DamagePower);
        }
    } else if (natural) {
        if (NaturalAI* target = other.getComponent<NaturalAI>()) target->GetDamage(DamagePower);
    }
    // Reached for all four tags, even when the object lacked the component to push or hurt.
    world().destroy(object());
}

}  // namespace Ironrunner
