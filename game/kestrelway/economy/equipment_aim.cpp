/*
 * Handles the placed piece in the hero's view through a reference the caller owns: Look fills it
 * and reads the keys, Forget empties it, and Repair and GrabBack act on whatever it holds. The
 * on-screen hints follow that reference, so each path that clears it also hides them. The managers
 * are looked up on every call and tested for null, so a missing canvas only costs the hints.
 */
#include "game/kestrelway/economy/equipment_aim.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/economy/physical_equipment_details.h"
#include "game/kestrelway/economy/task_reports.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <algorithm>

namespace Kestrelway::equipment_aim {

namespace {

GameCanvas* screen() { return GameCanvas::Instance.get(); }

}  // namespace

void Forget(engine::Ref<PhysicalEquipmentDetails>& grable) {
    if (!grable) return;
    grable = {};
    if (GameCanvas* s = screen()) {
        s->Hide_GrabbingHint();
        s->Hide_RepareHint();
    }
}

// An object with ObjectPlacing on it is still being positioned, and a destroyed piece is finished,
// so both return false like any other item and leave the reference as it was.
bool Look(engine::Ref<PhysicalEquipmentDetails>& grable, engine::Collider& hit, bool& stop) {
    stop = false;
    engine::SceneObject& o = hit.object();
    if (!o.compareTag("Item")) return false;
    auto* details = o.getComponent<PhysicalEquipmentDetails>();
    if (!details || o.getComponent<ObjectPlacing>() || details->isDestroyed()) return false;
    GameCanvas* s = screen();
    // The grab hint is shown only when the view moves to a different piece, not on every frame it
    // stays there.
    if (grable.get() != details) {
        grable = details;
        if (s) s->Show_GrabbingHint();
    }
    AdvancedGameManager* wallet = AdvancedGameManager::Instance.get();
    auto* input = o.world().service<engine::InputService>();
    if (wallet && input) {
        if (wallet->GrabbingKey != engine::KeyCode::None && input->getKeyDown(wallet->GrabbingKey)) {
            // Taking the piece back destroys its object, so this branch clears the reference and
            // returns before the wear and repair code below could touch it.
            GrabTheItemBackToInventory(*details);
            if (s) s->Hide_GrabbingHint();
            if (s) s->Hide_RepareHint();
            grable = {};
            return true;
        }
        // Using a piece wears it.
        if (wallet->InteractingKey != engine::KeyCode::None && input->getKeyUp(wallet->InteractingKey))
            details->UseTheEquipment();
    }
    // Tested after the use above, so health lost to that use in this frame already brings up the
    // repair hint.
    if (details->Health < details->TotalHealth) {
        if (s) s->Show_RepareHint();
        if (wallet && input && wallet->RepairingKey != engine::KeyCode::None && input->getKeyUp(wallet->RepairingKey)) {
            if (!Repair(grable)) stop = true;
        }
    }
    return true;
}

// True does not mean repaired: an empty reference or the wrong tool in hand also returns true, so
// Look lets the frame's interaction go on.
bool Repair(engine::Ref<PhysicalEquipmentDetails>& grable) {
    PhysicalEquipmentDetails* piece = grable.get();
    if (!piece) return true;
    GameCanvas* s = screen();
    FPSHandRotator* hands = FPSHandRotator::Instance.get();
    if (!hands || hands->Current_HandType != Hand_Type::Repair) {
        if (s) s->ShowWarningPanel(std::string(NameOf(Hand_Type::Repair)) + messages::kNeeded, false);
        return true;
    }
    const InventoryManager* inventory = InventoryManager::Instance.get();
    const EquipmentScript* entry = inventory ? inventory->EntryNamed(piece->Name) : nullptr;
    if (!entry || !entry->EquipmentDetail) return false;
    AdvancedGameManager* wallet = AdvancedGameManager::Instance.get();
    if (!wallet) return false;
    wallet->UpdatePlayerValues();
    const int32_t price = entry->EquipmentDetail->RepairingPrice;
    // Having exactly the price is enough: with 30 in the wallet and a price of 30, the repair goes
    // ahead and leaves 0.
    if (wallet->playerValues.Money < price) {
        if (s) s->ShowWarningPanel(messages::kInsufficentMoney, false);
        return false;
    }
    piece->Fix();
    hands->AnimateHand(InteractionType::Repair);
    wallet->Spend(price);
    if (s) s->Hide_RepareHint();
    ReportObjective(kRepairObjective);
    return true;
}

void GrabBack(engine::Ref<PhysicalEquipmentDetails>& grable) {
    PhysicalEquipmentDetails* piece = grable.get();
    if (!piece) return;
    GrabTheItemBackToInventory(*piece);
    grable = {};
    if (GameCanvas* s = screen()) {
        s->Hide_GrabbingHint();
        s->Hide_RepareHint();
    }
}

void GrabTheItemBackToInventory(PhysicalEquipmentDetails& itemDetail) {
    if (AudioManager* sounds = AudioManager::Instance.get()) sounds->Play_Item_Grab();
    engine::SceneObject& piece = itemDetail.object();
    if (InventoryManager* inventory = InventoryManager::Instance.get()) {
        inventory->Recover(itemDetail.Name);
        auto& list = inventory->CurrentEquipmentList;
        // Drops this piece from the list along with entries whose object is already gone.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& r) { return !r || r.get() == &piece; }),
                   list.end());
        inventory->RemovefromSystem(piece, itemDetail.Name);
    }
    ReportObjectiveBack(NameOf(itemDetail.equipmentType));
    // Destroyed last, because the list, the stored placement and the objective above still read
    // the piece and its details.
    piece.world().destroy(piece);
}

}  // namespace Kestrelway::equipment_aim
