#pragma once
// The tool panel: pick what the hero holds (free hand, hammer to build, wrench to repair, broom
// to clean), open the inventory to build from it, and see the food and drink the hero carries;
// each carried food or drink is one entry that feeds or waters the hero when used.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Text;
class UiImage;
}  // namespace engine

namespace Kestrelway {

class MechanicSelectionManager : public engine::Component {
public:
    static inline engine::Ref<MechanicSelectionManager> Instance;

    static void registerOperations(engine::OperationTableBuilder<MechanicSelectionManager>& ops);

    void awake() override;

    void Toogle_Panel_MechanicSelection(std::optional<bool> Forceclose = std::nullopt);
    void Toogle_Panel_MechanicSelectionForSure();
    void Click_Select_Mechanic(int i);
    void Update_FoodDrinkList();

    engine::Ref<engine::SceneObject> Panel_MechanicSelection;
    engine::Ref<engine::SceneObject> Button_Free, Button_Build, Button_Fix, Button_Clean;
    // How one entry of the food-and-drink list is built; it carries a FoodDrinkConsume.
    engine::ObjectTemplate Item_FoodDrink;

private:
    void closePanel();
    void outlinesOff();
};

class FoodDrinkConsume : public engine::Component {
public:
    void Assign(const engine::Sprite& s, const std::string& t, int32_t amount);
    void Consume();

    const std::string& ItemName() const { return Name; }

    engine::Ref<engine::UiImage> image;
    engine::Ref<engine::Text> text_name;
    engine::Ref<engine::Text> text_amount;

private:
    std::string Name;
};

}  // namespace Kestrelway
