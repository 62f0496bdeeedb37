/*
 * Opens and closes the tool panel, switches what the hand holds, and keeps the food and drink list
 * in step with the stored counts. The toggle goes by the game manager's CurrentMode: opening
 * deactivates the hero and switches the camera script off, and closePanel gives both back. The
 * list is rebuilt from the inventory manager's items and their stored counts at each toggle. Using
 * an entry lowers its count, has the list rebuilt, and only then feeds the hero and reports the
 * objective.
 */
#include "game/kestrelway/economy/mechanic_selection_manager.h"

#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/task_reports.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"

namespace Kestrelway {

namespace {

// The list and Consume both build their key here, so the count shown and the count lowered are the
// same stored value.
std::string storageKey(const std::string& name) { return "Storage_" + name; }

// Without a game manager this answers true, so the cursor is still locked and released.
bool isPc() {
    const AdvancedGameManager* m = AdvancedGameManager::Instance.get();
    return !m || m->controllerType == ControllerType::PC;
}

void cursor(engine::World& world, engine::CursorState state) {
    if (auto* input = world.service<engine::InputService>()) input->setCursorState(state);
}

void hand(Hand_Type type) {
    if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) hands->Switch_Hand(type);
}

void look(bool on) {
    if (CameraScript* camera = CameraScript::Instance.get()) camera->setEnabled(on);
}

}  // namespace

void MechanicSelectionManager::registerOperations(engine::OperationTableBuilder<MechanicSelectionManager>& ops) {
    ops.add("Toogle_Panel_MechanicSelectionForSure", &MechanicSelectionManager::Toogle_Panel_MechanicSelectionForSure);
    ops.add("Update_FoodDrinkList", &MechanicSelectionManager::Update_FoodDrinkList);
}

void MechanicSelectionManager::awake() { engine::setInstance(Instance, *this); }

void MechanicSelectionManager::outlinesOff() {
    for (const auto& b : {Button_Free, Button_Build, Button_Fix, Button_Clean})
        if (b)
            for (auto* outline : b->getComponents<engine::Outline>()) outline->setEnabled(false);
}

// Hides the inventory panel too, because the build choice swaps the tool panel for it. CurrentMode
// is left as it is; the toggle sets it to Free itself after this call.
void MechanicSelectionManager::closePanel() {
    if (Panel_MechanicSelection) Panel_MechanicSelection->setActive(false);
    if (GameCanvas* s = GameCanvas::Instance.get(); s && s->Panel_Inventory) s->Panel_Inventory->setActive(false);
    if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) hero->ActivatePlayer();
    look(true);
    if (isPc()) cursor(world(), engine::CursorState::Locked);
    outlinesOff();
}

// With a value given, nothing ever opens: true closes the panel if it is showing, and false only
// refreshes the list and the outlines. Without a value, CurrentMode decides between closing and
// opening.
void MechanicSelectionManager::Toogle_Panel_MechanicSelection(std::optional<bool> Forceclose) {
    Update_FoodDrinkList();
    AdvancedGameManager* m = AdvancedGameManager::Instance.get();
    if (Forceclose.has_value()) {
        if (*Forceclose && Panel_MechanicSelection && Panel_MechanicSelection->activeSelf()) closePanel();
    } else if (m && m->CurrentMode == Mode::InMechanicSelecting) {
        closePanel();
        m->CurrentMode = Mode::Free;
    } else {
        // Placing is cancelled before the panel shows, so the two are not under way together.
        if (InventoryManager* inventory = InventoryManager::Instance.get()) inventory->CancelLocating();
        if (Panel_MechanicSelection) Panel_MechanicSelection->setActive(true);
        if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) hero->DeactivatePlayer();
        if (m) m->CurrentMode = Mode::InMechanicSelecting;
        look(false);
        // Confined lets the pointer move over the buttons; closePanel locks it again for looking
        // around.
        if (isPc()) cursor(world(), engine::CursorState::Confined);
    }
    outlinesOff();
}

void MechanicSelectionManager::Toogle_Panel_MechanicSelectionForSure() { closePanel(); }

void MechanicSelectionManager::Click_Select_Mechanic(int i) {
    switch (i) {
        case 1:
            hand(Hand_Type::Free);
            // While the panel is open CurrentMode is InMechanicSelecting, so this toggle closes
            // it.
            Toogle_Panel_MechanicSelection();
            break;
        case 2:
            hand(Hand_Type::Build);
            // Only the tool panel goes away here. A toggle would run closePanel, which hides the
            // inventory panel and reactivates the hero, just when the player needs the list.
            if (Panel_MechanicSelection) Panel_MechanicSelection->setActive(false);
            if (GameCanvas* s = GameCanvas::Instance.get()) s->Show_Inventory();
            break;
        case 3:
            hand(Hand_Type::Repair);
            Toogle_Panel_MechanicSelection();
            break;
        case 4:
            hand(Hand_Type::Clean);
            Toogle_Panel_MechanicSelection();
            break;
        default: break;
    }
}

void MechanicSelectionManager::Update_FoodDrinkList() {
    const AdvancedGameManager* m = AdvancedGameManager::Instance.get();
    if (!m || (!m->HungrinessActive && !m->ThirstActive)) return;
    GameCanvas* s = GameCanvas::Instance.get();
    InventoryManager* inventory = InventoryManager::Instance.get();
    engine::SceneObject* container = s ? s->Container_FoodDrink.get() : nullptr;
    if (!container) return;
    // The list is rebuilt from nothing each time, and the old entries go before the inventory
    // check below, so no stale counts stay on screen when there is nothing to build from.
    for (engine::SceneObject* child : container->children()) world().destroy(*child);
    if (!inventory || !Item_FoodDrink) return;
    for (const FoodDrinkItem& item : inventory->FoodAndDrinks) {
        const int32_t count = stored::Count(world(), storageKey(item.Name));
        if (count <= 0) continue;
        engine::SceneObject& entry = world().instantiate(Item_FoodDrink, container);
        auto* consume = entry.getComponent<FoodDrinkConsume>();
        if (!consume) continue;
        // An item that gives neither food nor drink is not assigned, so its entry gets no name
        // here, and Consume does nothing on an empty name.
        if (item.FoodAmount || item.DrinkAmount) consume->Assign(item.Sprite, item.Name, count);
        inventory->Current_Owned_FoodDrinks_InGame.emplace_back(consume);
    }
}

void FoodDrinkConsume::Assign(const engine::Sprite& s, const std::string& t, int32_t amount) {
    Name = t;
    if (engine::UiImage* i = image.get()) i->sprite = s;
    if (engine::Text* n = text_name.get()) n->text = t;
    if (engine::Text* a = text_amount.get()) a->text = std::to_string(amount);
}

void FoodDrinkConsume::Consume() {
    // An entry never filled stands for nothing.
    if (Name.empty()) return;
    const std::string key = storageKey(Name);
    const int32_t count = stored::Count(world(), key);
    // The count is read afresh, not taken from the entry's text, so pressing an entry whose stock
    // is already used up gives nothing.
    if (count <= 0) return;
    // Stored before the list is rebuilt, since the rebuild reads this key: a count of 3 shows as 2
    // afterwards, and a count of 1 becomes 0 and its entry is not made again.
    world().settings().setInt(key, count - 1);
    if (MechanicSelectionManager* panel = MechanicSelectionManager::Instance.get()) panel->Update_FoodDrinkList();
    const InventoryManager* inventory = InventoryManager::Instance.get();
    if (!inventory) return;
    for (const FoodDrinkItem& item : inventory->FoodAndDrinks) {
        if (item.Name != Name) continue;
        HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
        AudioManager* sounds = AudioManager::Instance.get();
        if (item.FoodAmount) {
            if (hero) hero->Eat(*item.FoodAmount);
            if (sounds) sounds->Play_audioClip_Eat();
        } else if (item.DrinkAmount) {
            if (hero) hero->Drink(*item.DrinkAmount);
            if (sounds) sounds->Play_audioClip_Drink();
        }
        ReportObjective(kConsumeObjective);
        // The first item with this name ends the search, so a name listed twice feeds the hero and
        // counts for the objective once.
        break;
    }
}

}  // namespace Kestrelway
