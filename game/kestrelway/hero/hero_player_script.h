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

class HeroPlayerScript : public engine::Component {
public:
    static inline engine::Ref<HeroPlayerScript> Instance;

    static void registerOperations(engine::OperationTableBuilder<HeroPlayerScript>& ops);

    void awake() override;
    void start() override;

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

private:
    void setMovement(bool on);

    int32_t currentKeyIdinHands = -1;
    int64_t interactButtonReleasedFrame_ = -1;
    bool isHeroBusy = false;
};

}  // namespace Kestrelway
