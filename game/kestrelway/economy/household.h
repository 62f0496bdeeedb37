#pragma once
// Puts the household economy into the town life scene: the catalogue, the inventory manager
// with its shop and inventory lists inside the screen's panel, the tabs, the placing panel and
// buttons, the tool panel with the food-and-drink list, the areas of the house where furniture
// may stand and the wall faces posters hang on, and the screen's hooks into all of it.

#include "engine/core/math.h"
#include "game/kestrelway/economy/inventory_manager.h"

#include <vector>

namespace engine {
class World;
class SceneObject;
class Button;
}  // namespace engine

namespace Kestrelway {

struct TownScreen;
class MechanicSelectionManager;
class PanelInventoryTabsSelector;

// A wall face posters may hang on: a thin panel `along` x (or z) on the wall's surface, the
// poster's back turned to `intoWall` (a unit axis).
struct WallFace {
    engine::Vec3 centre;
    engine::Vec3 size;
    float yaw = 0;  // the panel's turn about y, so its +x points into the wall
};

struct HouseholdLayout {
    // Boxes (centre, size) of the house's floor where decorations may stand.
    std::vector<std::pair<engine::Vec3, engine::Vec3>> areas;
    float floorHeight = 0;
    std::vector<WallFace> walls;
};

// The hero's own house.
HouseholdLayout HeroHouseLayout();

struct Household {
    InventoryManager* inventory = nullptr;
    MechanicSelectionManager* tools = nullptr;
    PanelInventoryTabsSelector* tabs = nullptr;
    engine::SceneObject* placed = nullptr;  // parent of every placed piece
    engine::SceneObject* locatingInfo = nullptr;
    engine::SceneObject* toolPanel = nullptr;
    engine::Button* locateButton = nullptr;
    engine::Button* rotateButton = nullptr;
    std::vector<engine::Button*> toolButtons;  // free, build, repair, clean
    engine::Button* closeToolsButton = nullptr;
    engine::Button* bagButton = nullptr;  // phones: opens the tool panel
    engine::Button* grabButton = nullptr;    // phones: takes the piece in view back
    engine::Button* repairButton = nullptr;  // phones: repairs it
    std::vector<engine::Button*> tabButtons;
};

// The areas and wall faces alone (tests build them without a screen).
void BuildHouseholdSpaces(engine::World& world, const HouseholdLayout& layout);

Household BuildHousehold(engine::World& world, const TownScreen& screen, const HouseholdLayout& layout);

}  // namespace Kestrelway
