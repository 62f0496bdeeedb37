#pragma once
// What the seller sells for the house: six decorations and four posters, each a low-poly model
// or a painted picture made in code, with its price, the experience it asks for, its repair price
// and how well it wears. Every entry is a template object (inactive, never drawn) carrying its
// details; a copy of it is built from the template's recipe with the placing collider and body.

#include "game/kestrelway/economy/physical_equipment_details.h"

#include <string>
#include <vector>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace Kestrelway {

struct CatalogueItem {
    std::string name;
    EquipmentType type = EquipmentType::Decoration;
    int32_t price = 0;
    int32_t requiredExperience = 0;
    int32_t repairingPrice = 0;
    int32_t totalHealth = 100;
    int32_t consumption = 4;
};

// The seller's range, in display order.
const std::vector<CatalogueItem>& DefaultCatalogue();

// The template objects, under one inactive parent named "Equipment Catalogue".
std::vector<PhysicalEquipmentDetails*> BuildEquipmentCatalogue(engine::World& world,
                                                              const std::vector<CatalogueItem>& items);

class ObjectPlacing;

// A copy is built as it stands once placed; placing it first makes its collider a trigger on a
// kinematic body and gives it the validity check. Null when the copy has no collider.
ObjectPlacing* AddPlacingParts(engine::SceneObject& copy);

// Layer names of the placement: the copy while it is being placed, and what the placement ray
// looks for (the floors placed on and the wall faces posters hang on).
inline constexpr const char* kHologramLayer = "Hologram";
inline constexpr const char* kPlaceSurfaceLayer = "PlaceSurface";
inline constexpr const char* kWallFaceLayer = "WallFace";

}  // namespace Kestrelway
