#pragma once
// A missile: explodes at its first contact. The player's missiles hurt enemies and natural
// objects around a ground or target hit, or blow collapsible scenery apart; an enemy's missile
// hurts only the car.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

#include <cstdint>

namespace Ironrunner {

class MissileScript : public engine::Component {
public:
    engine::ObjectTemplate explosionTemplate;
    int32_t DamagePower = 25;
    // The smoke trail, a child of the missile; left behind where the missile exploded.
    engine::Ref<engine::SceneObject> particle_following;
    bool isEnemyMissile = false;

    static constexpr float kDamageRadius = 5.0f;
    static constexpr float kCollapseRadius = 10.0f;
    // The detached trail stops smoking and is cleared away once its smoke has faded.
    static constexpr float kTrailFadeSeconds = 4.0f;

    void onContactEnter(const engine::Contact& contact) override;

    bool hasExploded() const { return exploded_; }

private:
    bool exploded_ = false;
};

}  // namespace Ironrunner
