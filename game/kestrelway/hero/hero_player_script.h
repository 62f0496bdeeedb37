#pragma once
// The walking hero's survival: health, stamina, fullness and hydration with their full values,
// the keys picked up, and the switches that freeze and release the hero. Stamina regenerates and
// hunger and thirst drain on two repeating game-time timers; an empty fullness or hydration is
// fatal, and death freezes the hero, hides the hands and starts the screen's game-over sequence.

#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <cstdint>
#include <vector>

namespace engine {
class CharacterMover;
class CapsuleCollider;
}  // namespace engine

namespace Kestrelway {

class FirstPersonController;
class ItemScript;
class PhysicalEquipmentDetails;

class HeroPlayerScript : public engine::Component {
public:
    static inline engine::Ref<HeroPlayerScript> Instance;

    static void registerOperations(engine::OperationTableBuilder<HeroPlayerScript>& ops);

    void awake() override;
    void start() override;
    // The look along the crosshair and the use keys, every frame (hero_interaction.cpp).
    void update() override;

    void IncreaseStamina();
    void CheckHungrinessAndThirst();
    void GetDamage(int32_t Damage);
    void Heal();
    void Rest();
    void Eat(float amount);
    void Drink(float amount);
    void Grab_Key(int32_t ID);
    int32_t GetCurrentKey() const { return currentKeyIdinHands; }
    void SetHeroBusy(bool b) { isHeroBusy = b; }
    bool GetHeroBusy() const { return isHeroBusy; }
    void ActivatePlayer();
    void ActivatePlayerInputs();
    void DeactivatePlayer();
    void ChangeTag(bool hide);
    void RemovingBox();
    engine::Routine RemovingBoxNow();

    bool IsDead() const { return !(Health > 0); }
    // The interact key (or the on-screen button) went up in this frame.
    bool InteractReleasedThisFrame() const;

    // The on-screen interact button held down: uses the item in view (see hero_interaction.cpp).
    void Interact();
    void PointerDown() { isButtonInteractHeld = true; }
    void PointerUp() { isButtonInteractHeld = false; }
    // The phone's repair and take-back buttons, on the placed piece in view (none: nothing).
    void Repair();
    void GrabBack();
    // The hands hold what the item needs (its tool, or anything when it needs none).
    bool HasToolFor(const ItemScript& item) const;
    // One press-and-hold tick on the item: at most every 0.25 s of game time.
    void HoldStep(ItemScript& item);
    static constexpr float kReach = 2.0f;
    static constexpr float kHoldTick = 0.25f;

    engine::Ref<FirstPersonController> firstPersonController;
    engine::Ref<engine::CharacterMover> characterController;
    float Health = 100;
    float TotalHealth = 100;
    float Stamina = 1000;
    float Fullness = 100;
    float Hydration = 100;
    float TotalStamina = 1000;
    float TotalFullness = 1000;
    float TotalHydration = 1000;
    std::vector<int32_t> Keys_Grabbed;
    engine::Ref<engine::SceneObject> FPSHands;
    bool isHoldingBox = false;
    float LastInteractedTime = 0;
    engine::Ref<engine::CapsuleCollider> CapsuleCollider;
    engine::LayerMask LayersToCheck = engine::kAllLayers;
    bool isButtonInteractHeld = false;
    // What the crosshair rests on within reach (an object tagged "Item" or "Character"), or none.
    engine::Ref<engine::SceneObject> InteractableObject;
    // The placed piece of equipment in view, or none.
    engine::Ref<PhysicalEquipmentDetails> GrableObject;

private:
    void setMovement(bool on);
    void lookAlongCrosshair();
    void useKeys();
    void warnTool(const ItemScript& item) const;
    ItemScript* currentItem() const;

    int32_t currentKeyIdinHands = -1;
    int64_t interactButtonReleasedFrame_ = -1;
    bool buttonWasHeld_ = false;
    bool lookStopped_ = false;
    bool promptShown_ = false;
    bool isHeroBusy = false;
};

}  // namespace Kestrelway
