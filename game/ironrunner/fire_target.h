#pragma once
// An enemy that is neither an EnemyAI nor a NaturalAI but still falls to the player's fire:
// bullets that strike it and player missiles that blow up within reach hurt it, once per
// missile however many of its colliders the blast finds.

#include "engine/core/object.h"

#include <cstdint>
#include <functional>

namespace Ironrunner {

class FireTarget : public engine::Component {
public:
    // Where the damage goes (a soldier's own GetDamage); unset, this component keeps the hit
    // points itself and calls `onDeath` once when they run out.
    std::function<void(int)> onDamage;
    int32_t Health = 40;
    std::function<void(engine::SceneObject&)> onDeath;

    void GetDamage(int Damage);
    bool isDead() const { return dead_; }

private:
    bool dead_ = false;
};

}  // namespace Ironrunner
