#pragma once
// Doors, drawers and cabinets of the house. A door swings open and shut on one clip played
// either way, may be locked until its key is picked up, and opens together with the other leaf
// of its double door. A drawer slides out and back and may be locked; a cabinet opens once. What
// lies inside a drawer or cabinet can be taken from a second after it opened.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <cstdint>

namespace engine {
class AnimationPlayer;
}

namespace Kestrelway {

inline constexpr float kDoorTryInterval = 1.0f;
inline constexpr float kDoorPairRadius = 7.0f;
inline constexpr float kInsideItemDelay = 1.0f;

class DoorScript : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<DoorScript>& ops);

    void start() override;

    // True when the try was taken (the door moved, or was unlocked); false for a rattle at a lock
    // or a try inside the cooldown.
    bool TryToOpen();
    void UnlockAndOpen();
    engine::Routine OpenTheDoor();
    // The other leaf of this door's double door within reach, or null.
    DoorScript* FindNeighbour();
    const char* ClipName() const;

    bool isLocked = false;
    bool giveLockMessage = false;
    bool isOpened = false;
    int32_t KeyID_ToOpen = 0;
    float AngleForOpening = 60;
    bool leftDoor = false;
    // Leaves of one double door share a non-zero number; a door with 0 has no neighbour.
    int32_t doubleDoorID = 0;

private:
    engine::AnimationPlayer* player();

    engine::Ref<engine::AnimationPlayer> animation;
    float LastTimeTry = 0;
};

class DrawerScript : public engine::Component {
public:
    void start() override;

    // True when the drawer opened or closed; false when it is locked or inside its cooldown.
    bool Interact();
    engine::Routine ActivateInsideCollider();

    bool isOpened = false;
    bool isLocked = false;
    int32_t KeyID_ToOpen = 0;
    engine::Ref<engine::SceneObject> itemInDrawer;

private:
    float LastTimeTry = 0;
};

class CabinetScript : public engine::Component {
public:
    void start() override;

    void Open();
    engine::Routine ActivateInsideCollider();

    bool isOpened = false;
    engine::Ref<engine::SceneObject> itemInCabinet;
};

// Switches the colliders of an item inside a drawer or cabinet.
void SetInsideItemColliders(engine::SceneObject* item, bool on);

}  // namespace Kestrelway
