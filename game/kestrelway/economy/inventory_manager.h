#pragma once
// The household's shop and inventory: the catalogue of buyable equipment, one list entry per
// piece in a decorations tab and a posters tab, serving the seller's shop (price, experience,
// buy) and the player's inventory (how many are owned, place one); the owned counts in the store
// under each piece's bare name; placing a copy with its hologram and keeping every placed copy
// in the store so the house looks the same after a restart; taking a copy back.

#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/kestrelway/economy/physical_equipment_details.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Text;
class UiImage;
}  // namespace engine

namespace Kestrelway {

class ObjectPlacing;
class FoodDrinkConsume;
class EquipmentScript;

// One food or drink the tool panel's list can show: the name its carried count is stored under
// ("Storage_" + Name), its icon, and what eating or drinking it gives.
struct FoodDrinkItem {
    std::string Name;
    engine::Sprite Sprite;
    std::optional<float> FoodAmount;   // set for food
    std::optional<float> DrinkAmount;  // set for drink (food wins when both are set)
};

// One entry of the shop and inventory lists.
class EquipmentScript : public engine::Component {
public:
    void onEnable() override;

    void Interact();
    void AssignDetails(PhysicalEquipmentDetails* details);
    void Activate();
    void DecreaseItFromInventory();

    engine::Ref<PhysicalEquipmentDetails> EquipmentDetail;
    engine::Sprite ImageSpriteInventory;
    engine::Sprite ImageSpriteCoin;
    engine::Ref<engine::Text> Text_Money;
    engine::Ref<engine::Text> Text_Experience;
    engine::Ref<engine::UiImage> Image;
    engine::Ref<engine::Text> Text_Name;
    engine::Ref<engine::UiImage> Image_Money;
    engine::Ref<engine::UiImage> Image_Experience;
    int32_t CurrentInStorage = 0;
    // What pressing the entry does ("BUY" or "PLACE"), on its button; optional.
    engine::Ref<engine::Text> Text_Action;
    engine::Ref<engine::UiImage> Image_Action;

    // Shows the entry as the inventory does: hidden when none is owned.
    void ShowAsOwned();

private:
    void refresh();
};

class InventoryManager : public engine::Component {
public:
    static inline engine::Ref<InventoryManager> Instance;
    // After the screen, before the game manager rebuilds the stored placements on its first frame.
    static constexpr int kExecutionOrder = -10;

    static void registerOperations(engine::OperationTableBuilder<InventoryManager>& ops);

    void awake() override;
    void start() override;
    void update() override;

    void LoadAllObjects();
    void LoadMyInventory();
    void Buy(EquipmentScript& equipment);
    void Use(EquipmentScript& equipment);
    void Recover(const std::string& name);

    void Click_Button_Locate();
    void Click_Button_Rotate();
    void CancelLocating();
    void SavetoSystem(engine::SceneObject& newOne, EquipmentScript& equipment);
    void RemovefromSystem(engine::SceneObject& oldOne, const std::string& name);
    void LoadBuiltObjects();

    // The entry of the catalogue piece with this name, or null.
    EquipmentScript* EntryNamed(std::string_view name) const;
    ObjectPlacing* PlacingScript() const { return currentPlacingScript.get(); }
    EquipmentScript* CurrentEquipment() const { return currentEquipment.get(); }

    // Refuses catalogue names that could overwrite another stored value or share a stored key
    // with another piece; returns the names kept, in order. Each refusal is logged as an error.
    static std::vector<std::string> CheckCatalogueNames(const std::vector<std::string>& names);

    std::vector<engine::Ref<PhysicalEquipmentDetails>> Equipments;
    std::vector<engine::Ref<EquipmentScript>> Inventories;
    engine::ObjectTemplate EquipmentUITemplate;
    engine::Ref<engine::SceneObject> Container_Decoration;
    engine::Ref<engine::SceneObject> Container_Poster;
    engine::LayerMask layermask = engine::kAllLayers;
    engine::Ref<engine::SceneObject> CreatedObject;
    engine::Ref<engine::SceneObject> Panel_LocatingInfo;
    engine::Ref<engine::SceneObject> shop;
    engine::ObjectTemplate buildParticle;
    std::vector<engine::Ref<engine::SceneObject>> CurrentEquipmentList;
    InventoryMode inventoryMode = InventoryMode::SellerShopIsOpen;
    std::vector<FoodDrinkItem> FoodAndDrinks;
    std::vector<engine::Ref<FoodDrinkConsume>> Current_Owned_FoodDrinks_InGame;
    float HologramOffset = 10;

    // The panel title that says which list is open; optional.
    engine::Ref<engine::Text> Text_Title;
    // The placement buttons on the screen, shown while placing; optional.
    engine::Ref<engine::SceneObject> Button_Locate, Button_Rotate;

private:
    void showLocating(bool shown);
    void checkCatalogue();

    engine::Ref<EquipmentScript> currentEquipment;
    engine::Ref<ObjectPlacing> currentPlacingScript;
    bool catalogueChecked_ = false;
};

// Stored-count helpers shared by the shop, the placements and the food list.
namespace stored {
// A count read from the store: below 0 reads as 0, with a warning naming the key.
int32_t Count(engine::World& world, std::string_view key);
// count + delta within the 32-bit range (held at the limit with a warning).
int32_t Add(engine::World& world, std::string_view key, int32_t delta);
}  // namespace stored

// Tabs over the shop and inventory lists: one tab and one content per index.
class PanelInventoryTabsSelector : public engine::Component {
public:
    void Select(int index);

    std::vector<engine::Ref<engine::SceneObject>> Tabs;
    std::vector<engine::Ref<engine::SceneObject>> TabContents;
};

}  // namespace Kestrelway
