#pragma once
// The hero's house furnished with what can be used: the locked double front door and its key
// on the porch, the inner doors (the bedroom's locked, its key in the kitchen cupboard), a chest
// of drawers with a locked drawer whose key lies by the bed, the bed, a med kit, food and drink,
// money bags, flowers, an old paper on the wall, notes about the house and the town, dirt for
// the broom, and boxes and a trash barrel to carry out to the bin by the gate.

#include <cstdint>
#include <vector>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace Kestrelway {

class ItemScript;
class DoorScript;
class DrawerScript;
class CabinetScript;
class BinScript;

inline constexpr int32_t kFrontDoorKeyID = 1;
inline constexpr int32_t kBedroomKeyID = 2;
inline constexpr int32_t kDrawerKeyID = 3;

struct HouseItems {
    DoorScript* frontLeft = nullptr;
    DoorScript* frontRight = nullptr;
    DoorScript* kitchenDoor = nullptr;
    DoorScript* bedroomDoor = nullptr;
    DoorScript* bathroomDoor = nullptr;
    ItemScript* frontKey = nullptr;
    ItemScript* bedroomKey = nullptr;
    ItemScript* drawerKey = nullptr;
    DrawerScript* topDrawer = nullptr;
    DrawerScript* lockedDrawer = nullptr;
    ItemScript* lockedDrawerItem = nullptr;  // the money bag inside
    CabinetScript* cabinet = nullptr;
    ItemScript* bed = nullptr;
    ItemScript* medKit = nullptr;
    ItemScript* oldPaper = nullptr;
    ItemScript* bin = nullptr;
    BinScript* binVisuals = nullptr;
    std::vector<ItemScript*> notes, dirt, boxes, food, drinks, moneyBags, flowers;
};

// `hud` gets the progress rings of the press-and-hold items (under the crosshair); may be null.
HouseItems BuildHouseItems(engine::World& world, engine::SceneObject* hud);

}  // namespace Kestrelway
