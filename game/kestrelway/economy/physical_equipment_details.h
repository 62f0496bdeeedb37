#pragma once
// One buyable piece of household equipment (a decoration or a poster): what the shop sells it
// for, what the player must know to buy it, what a repair costs, and the condition of a placed
// copy, stored per copy so wear survives a restart. The catalogue keeps one of these on each
// template object; every placed copy carries its own with its slot number.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class ParticleEffect;
}

namespace Kestrelway {

enum class EquipmentType : int32_t { Decoration = 0, Poster = 1 };

// Which of its two uses the shared list entries serve right now.
enum class InventoryMode : int32_t { SellerShopIsOpen = 0, PlayerInventoryIsOpen = 1 };

std::string_view NameOf(EquipmentType type);

class PhysicalEquipmentDetails : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<PhysicalEquipmentDetails>& ops);

    // Condition of this copy from the store (a copy never stored starts at TotalHealth); the fault
    // effect plays while it is broken.
    void LoadProfile();
    // Back to full condition, stored at once, with the build puff and no more fault.
    void Fix();
    // One use's wear: the fault starts with the use that brings the condition to 0 or below.
    void UseTheEquipment();

    // "<Name><slot>_Health", the key of this copy's stored condition.
    std::string HealthKey() const;
    bool IsBroken() const { return Health <= 0; }

    int32_t equipmentIndex = 0;
    int32_t Health = 100;
    int32_t TotalHealth = 100;
    std::string Name;
    engine::Ref<engine::ParticleEffect> FaultParticle;
    int32_t Consumption = 4;
    EquipmentType equipmentType = EquipmentType::Decoration;
    int32_t Price = 0;
    int32_t RepairingPrice = 0;
    int32_t RequiredExperience = 0;
    engine::Sprite ImageSprite;
    int32_t CurrentInStorage = 0;  // kept for the record's shape; owned counts live in the list entries

    // How a copy of this equipment is built (model, placing collider and body, its own details).
    // Set on the catalogue's template; empty on copies.
    engine::ObjectTemplate Template;

    // The build puff a repair leaves; the inventory manager plugs it in.
    static inline std::function<void(PhysicalEquipmentDetails&)> OnFixed;
};

}  // namespace Kestrelway
