/*
 * Hands damage to onDamage when set, otherwise subtracts it from Health and reports death once.
 */
#include "game/ironrunner/fire_target.h"

namespace Ironrunner {

void FireTarget::GetDamage(int Damage) {
    if (onDamage) {
        onDamage(Damage);
        return;
    }
    if (dead_) return;
    Health -= Damage;
    if (Health > 0) return;
    dead_ = true;
    if (onDeath) onDeath(object());
}

}  // namespace Ironrunner
