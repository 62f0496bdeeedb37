#include "game/ironrunner/collactable_script.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/gun_controller.h"

namespace Ironrunner {

void CollactableScript::onTriggerEnter(engine::Collider& other) {
    if (!other.object().compareTag("Car")) return;
    // The car's body is several colliders; each entering the volume in the same step would
    // otherwise take the pickup again before it is gone at the end of the frame.
    if (object().isDestroyed()) return;
    switch (collactableType) {
        case CollactableType::AmmoMissile:
            if (GunController* guns = GunController::Instance.get()) guns->Add_Ammo_Missile(Amount, audioClip);
            break;
        case CollactableType::AmmoMachinegun:
            if (GunController* guns = GunController::Instance.get()) guns->Add_Ammo_MachineGun(Amount, audioClip);
            break;
        case CollactableType::Gasoline:
            if (Gasoline* tank = Gasoline::Instance.get()) tank->Add_Gassoline(static_cast<float>(Amount), audioClip);
            break;
        default:
            engine::Log::warning("Pickup '{}' has an unknown type {}; taken without effect", object().name,
                                 static_cast<int>(collactableType));
            break;
    }
    world().destroy(object());
}

}  // namespace Ironrunner
