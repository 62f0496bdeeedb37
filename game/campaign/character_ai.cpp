/*
 * Hands this object to the matching shooter function for every lifecycle hook and action, so the
 * behaviour itself lives there and nothing is decided here.
 */
#include "game/campaign/character_ai.h"

#include "game/ironrunner/enemy_ai.h"

namespace Campaign {

namespace shooter = Ironrunner::shooter;

void CharacterAI::start() { shooter::Start(*this); }
void CharacterAI::update() { shooter::Update(*this); }
void CharacterAI::FireProcess() { shooter::FireProcess(*this); }
void CharacterAI::FollowProcess() { shooter::FollowProcess(*this); }
void CharacterAI::GetDamage(int Damage) { shooter::GetDamage(*this, Damage); }

}  // namespace Campaign
