/*
 * Gives an enemy its behaviour by passing each call to the shared shooter functions, which work on
 * the fields it inherits. A separate relay turns projectile contacts into damage.
 */
#include "game/ironrunner/character_ai.h"

#include "engine/physics/collider.h"
#include "game/ironrunner/bullet_script.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/missile_script.h"

namespace Campaign {

namespace shooter = Ironrunner::shooter;

void CharacterAI::start() { shooter::Start(*this); }
void CharacterAI::update() { shooter::Update(*this); }
void CharacterAI::FireProcess() { shooter::FireProcess(*this); }
void CharacterAI::FollowProcess() { shooter::FollowProcess(*this); }
void CharacterAI::GetDamage(int Damage) { shooter::GetDamage(*this, Damage); }

void CharacterHitRelay::onContactEnter(const engine::Contact& contact) {
    CharacterAI* ai = object().getComponent<CharacterAI>();
    if (!ai || !contact.object) return;
    // A bullet is looked for first, so one object cannot deal both kinds of damage. Missiles fired
    // by enemies are ignored.
    if (auto* bullet = contact.object->getComponent<Ironrunner::BulletScript>()) {
        ai->GetDamage(bullet->DamagePower);
    } else if (auto* missile = contact.object->getComponent<Ironrunner::MissileScript>()) {
        if (!missile->isEnemyMissile) ai->GetDamage(missile->DamagePower);
    }
}

}  // namespace Campaign
