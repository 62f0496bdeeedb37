#pragma once
// The hero and placed equipment: aiming at a placed piece offers to take it back and, when it
// is worn, to repair it; the repair is paid from the wallet, the take-back returns the piece to
// the inventory, forgets its stored placement and counts its objective back. Interacting with
// a placed piece uses it, which wears it.

#include "engine/core/ref.h"

#include <functional>

namespace engine {
class Collider;
}

namespace Kestrelway {

class HeroPlayerScript;
class PhysicalEquipmentDetails;

namespace equipment_aim {

// The ray found nothing, or a box is carried: the piece in view is forgotten with its hints.
void Forget(engine::Ref<PhysicalEquipmentDetails>& grable);

// The ray hit `hit`. Returns false when it is not placed equipment (the item look goes on);
// otherwise handles the take-back and repair keys and sets `stop` when this frame's
// interaction must end here (a repair refused for a missing entry or too little money).
bool Look(engine::Ref<PhysicalEquipmentDetails>& grable, engine::Collider& hit, bool& stop);

// The repair of the piece in view (the repair key, or the phone's Repair button). Returns false
// when it ended for a missing inventory entry or too little money.
bool Repair(engine::Ref<PhysicalEquipmentDetails>& grable);

// The phone's GrabBack button: takes the piece in view back.
void GrabBack(engine::Ref<PhysicalEquipmentDetails>& grable);

void GrabTheItemBackToInventory(PhysicalEquipmentDetails& itemDetail);

// Where the hero keeps the piece in view (its GrableObject), for the phone's buttons.
inline std::function<engine::Ref<PhysicalEquipmentDetails>*()> HeroGrable;

}  // namespace equipment_aim

}  // namespace Kestrelway
