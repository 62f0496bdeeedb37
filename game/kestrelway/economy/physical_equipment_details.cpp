/*
 * Keeps a copy's condition in the settings store, under a key made from its name and slot, and its
 * fault effect in step with it. Loading reads the value, each use lowers it and a repair refills
 * it; the last two write it back straight away.
 */
#include "game/kestrelway/economy/physical_equipment_details.h"

#include "engine/core/settings_store.h"
#include "engine/render/effects.h"

#include <limits>

namespace Kestrelway {

std::string_view NameOf(EquipmentType type) {
    switch (type) {
        case EquipmentType::Decoration: return "Decoration";
        case EquipmentType::Poster: return "Poster";
    }
    // Reached only by a number outside the enum, such as one cast from stored data.
    return "Decoration";
}

void PhysicalEquipmentDetails::registerOperations(engine::OperationTableBuilder<PhysicalEquipmentDetails>& ops) {
    ops.add("LoadProfile", &PhysicalEquipmentDetails::LoadProfile);
    ops.add("Fix", &PhysicalEquipmentDetails::Fix);
    ops.add("UseTheEquipment", &PhysicalEquipmentDetails::UseTheEquipment);
}

// Name "Lamp" in slot 3 gives "Lamp3_Health", so both fields must be set before the condition is
// loaded or saved.
std::string PhysicalEquipmentDetails::HealthKey() const { return Name + std::to_string(equipmentIndex) + "_Health"; }

void PhysicalEquipmentDetails::LoadProfile() {
    Health = world().settings().getInt(HealthKey(), TotalHealth);
    if (engine::ParticleEffect* fault = FaultParticle.get()) {
        if (Health <= 0) fault->play();
        else fault->stop();
    }
}

void PhysicalEquipmentDetails::Fix() {
    Health = TotalHealth;
    // Written now and committed with the payment at the end of the frame.
    world().settings().setInt(HealthKey(), Health);
    if (OnFixed) OnFixed(*this);
    if (engine::ParticleEffect* fault = FaultParticle.get()) fault->stop();
}

void PhysicalEquipmentDetails::UseTheEquipment() {
    engine::ParticleEffect* fault = FaultParticle.get();
    // Compares with Health before the wear is taken off: at Health 4 and Consumption 4 the result
    // will be 0, so the fault starts now. An effect already playing is not started again.
    if (Consumption >= Health && fault && !fault->isPlaying()) fault->play();
    // Worn further while broken, but never round past the 32-bit floor.
    const int64_t next = int64_t(Health) - Consumption;
    Health = next < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min() : int32_t(next);
    world().settings().setInt(HealthKey(), Health);
}

}  // namespace Kestrelway
