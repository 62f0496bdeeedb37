#pragma once
// Everything in town life the hero can point at and use: the item says what it is and how it is
// handled, and Interact does what that kind of thing does (opens, picks up, reads, carries, eats,
// sleeps, talks), then tells the task list. Small companions beside it hold a kind's own data.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/kestrelway_types.h"
#include "game/kestrelway/items/item_type.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class SpriteRenderer;
class Collider;
}

namespace Kestrelway {

inline constexpr const char* kItemTag = "Item";
inline constexpr const char* kCharacterTag = "Character";
// A use of any item within this many seconds of the last accepted one is dropped.
inline constexpr float kItemUseInterval = 0.5f;
// Stored count of a food or drink the hero carries: this prefix and the item's name.
std::string StorageKey(const std::string& itemName);

class ItemScript : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<ItemScript>& ops);

    void onDestroy() override;
    void onTriggerEnter(engine::Collider& other) override;

    void Interact();
    void UpdateSprite();
    void DeactivateCollidersAndRigidbody();
    void ActivateCollidersAndRigidbody();
    engine::Routine OldPaperAnimate();
    engine::Routine SleepNow();

    // What the look-at prompt shows for this item.
    LookAtItem LookAt() const;
    bool IsPressAndHold() const {
        return interactionType == InteractionType::Clean || interactionType == InteractionType::Build;
    }
    // The bed's sleep routine is under way.
    bool IsSleeping() const { return sleeping_; }

    ItemType itemType = ItemType::Door;
    std::string Name;
    InteractionType interactionType = InteractionType::Grab;
    engine::UiEvent<> eventToInvokeWhenInteract;
    Hand_Type NeededHandType = Hand_Type::Any;
    bool isInteracted = false;
    // A picture in the world whose alpha follows the progress (a stain fading as it is cleaned).
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<engine::UiImage> imageToFill;
    float lastTime = 0;

private:
    // False (and a warning naming the item) when the kind's companion is not there.
    template <class T>
    T* companion(const char* what);
    void reportUse();
    void bin(engine::SceneObject& thrown);

    bool sleeping_ = false;
};

class KeyScript : public engine::Component {
public:
    int32_t KeyID = 0;
    bool isGrabbed = false;
};

class FoodScript : public engine::Component {
public:
    engine::Sprite Sprite;
    int32_t FoodAmount = 20;
};

class DrinkScript : public engine::Component {
public:
    engine::Sprite Sprite;
    int32_t DrinkAmount = 20;
};

class GainScript : public engine::Component {
public:
    CollactableType type = CollactableType::Money;
    int32_t amount = 0;
};

class BinScript : public engine::Component {
public:
    std::array<engine::Ref<engine::SceneObject>, 2> trashBags;
    std::array<engine::Ref<engine::SceneObject>, 2> Boxes;
};

class ItemToMaintainScript : public engine::Component {
public:
    float durationForMaintain = 8;
};

}  // namespace Kestrelway
