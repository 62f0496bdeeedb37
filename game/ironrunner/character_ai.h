#pragma once
// The campaign's own missile-firing enemy, the twin of Ironrunner::EnemyAI: the same patrol,
// firing, launcher turning and falling apart. The player's projectiles look up EnemyAI only, so
// a CharacterAI takes damage only where a scene wires its GetDamage to something.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/ironrunner/enemy_ai.h"

#include <cstdint>
#include <vector>

namespace engine {
class NavAgent;
}

namespace Campaign {

class CharacterAI : public engine::Component, public Ironrunner::shooter::Fields {
public:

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
