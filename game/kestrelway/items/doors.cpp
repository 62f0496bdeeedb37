/*
 * Moves doors, drawers and cabinets between open and shut, and checks locks against the keys the
 * hero has gathered. A door try passes a cooldown, then either swings the leaf along with its
 * partner or tests the key; unlocking leaves the swing to a routine that calls TryToOpen again a
 * little later. Drawers and cabinets switch off the colliders of the item inside at start, and a
 * delayed routine switches them on after opening. The isOpened flags change at the request, not at
 * the end of the clip.
 */
#include "game/kestrelway/items/doors.h"

#include "engine/anim/animation_player.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "game/common/clip_factory.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <algorithm>

namespace Kestrelway {

namespace {

AudioManager* sounds() { return AudioManager::Instance.get(); }

// With no hero in the world the answer is false, so locks stay shut. The key is looked up and not
// used up.
bool heroHasKey(int32_t id) {
    const HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    return hero && std::find(hero->Keys_Grabbed.begin(), hero->Keys_Grabbed.end(), id) != hero->Keys_Grabbed.end();
}

}  // namespace

// A null item is accepted, so an empty drawer or cabinet needs no check of its own.
void SetInsideItemColliders(engine::SceneObject* item, bool on) {
    if (!item) return;
    for (engine::Collider* c : item->getComponents<engine::Collider>()) c->setEnabled(on);
}

// ---------------------------------------------------------------------------------------- doors

void DoorScript::registerOperations(engine::OperationTableBuilder<DoorScript>& ops) {
    ops.add("UnlockAndOpen", &DoorScript::UnlockAndOpen);
}

void DoorScript::start() { animation = engine::Ref<engine::AnimationPlayer>(object().getComponent<engine::AnimationPlayer>()); }

// Looks the player up again while the reference is empty, for a door tried before start. The
// result can still be null, in which case the door changes state without a clip.
engine::AnimationPlayer* DoorScript::player() {
    if (!animation) start();
    return animation.get();
}

const char* DoorScript::ClipName() const {
    return leftDoor ? game::ClipFactory::kDoorLeftOpen : game::ClipFactory::kDoorRightOpen;
}

DoorScript* DoorScript::FindNeighbour() {
    if (doubleDoorID == 0) return nullptr;
    auto* physics = world().service<engine::PhysicsService>();
    if (!physics) return nullptr;
    // The search meets colliders, so a leaf is found only if its DoorScript sits on the same
    // object as its collider. This door's own collider lies in the sphere as well, hence the test
    // against this.
    for (engine::Collider* c : physics->overlapSphere(object().position(), kDoorPairRadius)) {
        DoorScript* other = c->object().getComponent<DoorScript>();
        if (other && other != this && other->doubleDoorID == doubleDoorID) return other;
    }
    return nullptr;
}

bool DoorScript::TryToOpen() {
    const float now = world().time().time;
    if (!(now > LastTimeTry + kDoorTryInterval)) return false;
    LastTimeTry = now;
    if (!isLocked) {
        // This leaf has stamped LastTimeTry already. When the partner looks for its neighbour and
        // calls back here, the cooldown refuses the call and the two stop calling each other.
        if (DoorScript* other = FindNeighbour()) other->TryToOpen();
        engine::AnimationPlayer* clip = player();
        const char* name = ClipName();
        if (isOpened) {
            isOpened = false;
            if (AudioManager* a = sounds()) a->Play_Door_Close();
            if (clip) {
                // Shutting plays the opening clip backwards, so it has to start from the clip's
                // end.
                clip->setTime(name, clip->length(name));
                clip->setSpeed(name, -1);
                clip->play(name);
            }
        } else {
            if (clip) {
                // An earlier shutting leaves the speed at -1, so both time and speed are set
                // again.
                clip->setTime(name, 0);
                clip->setSpeed(name, 1);
                clip->play(name);
            }
            isOpened = true;
            if (AudioManager* a = sounds()) a->Play_Door_Wooden_Open();
        }
        return true;
    }
    if (heroHasKey(KeyID_ToOpen)) {
        isLocked = false;
        if (AudioManager* a = sounds()) a->Play_Door_UnLock();
        if (DoorScript* other = FindNeighbour()) {
            other->isLocked = false;
            // Both leaves get a routine, yet the pair swings once: the first to wake opens the
            // two, and the other's try then falls within the new cooldown instead of shutting them
            // again.
            other->startRoutine(other->OpenTheDoor());
        }
        startRoutine(OpenTheDoor());
        return true;
    }
    if (AudioManager* a = sounds()) a->Play_Door_TryOpen();
    if (giveLockMessage) {
        if (GameCanvas* s = GameCanvas::Instance.get()) s->ShowWarningPanel(messages::kLockedNeedKey, false);
    }
    return false;
}

// A try at 10.0 s stamps 10.0, which becomes 9.0 here. At 10.5 s the test is 10.5 > 9.0 + 1.0 and
// passes; with the stamp left alone it would be 10.5 > 11.0 and the door would stay shut.
engine::Routine DoorScript::OpenTheDoor() {
    // Lets the opening pass the cooldown that the unlocking try has just stamped.
    LastTimeTry -= kDoorTryInterval;
    co_await engine::WaitSeconds{0.5f};
    TryToOpen();
}

// Asks for no key. The routine ends in TryToOpen, which toggles, so this is meant for a shut door.
void DoorScript::UnlockAndOpen() {
    isLocked = false;
    startRoutine(OpenTheDoor());
}

// -------------------------------------------------------------------------------------- drawers

void DrawerScript::start() { SetInsideItemColliders(itemInDrawer.get(), false); }

bool DrawerScript::Interact() {
    auto* clip = object().getComponent<engine::AnimationPlayer>();
    // Shutting comes before the cooldown test, so a drawer can be closed right after it opened;
    // the cooldown limits opening and rattling at the lock.
    if (isOpened) {
        isOpened = false;
        if (AudioManager* a = sounds()) a->Play_Audio_Drawer_Open();
        if (clip) clip->play(game::ClipFactory::kDrawerClose);
        return true;
    }
    const float now = world().time().time;
    if (!(now > LastTimeTry + kDoorTryInterval)) return false;
    LastTimeTry = now;
    if (isLocked) {
        // The key in hand, or any key the hero has picked up: a drawer's key found in the house
        // opens it.
        const HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
        const bool inHand = hero && hero->GetCurrentKey() == KeyID_ToOpen;
        if (!inHand && !heroHasKey(KeyID_ToOpen)) {
            if (AudioManager* a = sounds()) a->Play_Door_TryOpen();
            // The prompt line gives way to the item's prompt at once; the panel keeps it in sight.
            if (GameCanvas* s = GameCanvas::Instance.get()) {
                s->Show_WarningShort(messages::kLockedFindKey);
                s->ShowWarningPanel(messages::kLockedFindKey, false);
            }
            return false;
        }
        isLocked = false;
        if (AudioManager* a = sounds()) a->Play_Door_UnLock();
    }
    isOpened = true;
    if (AudioManager* a = sounds()) a->Play_Audio_Drawer_Open();
    if (clip) clip->play(game::ClipFactory::kDrawerOpen);
    startRoutine(ActivateInsideCollider());
    return true;
}

engine::Routine DrawerScript::ActivateInsideCollider() {
    co_await engine::WaitSeconds{kInsideItemDelay};
    SetInsideItemColliders(itemInDrawer.get(), true);
}

// ------------------------------------------------------------------------------------- cabinets

void CabinetScript::start() { SetInsideItemColliders(itemInCabinet.get(), false); }

void CabinetScript::Open() {
    if (isOpened) return;
    isOpened = true;
    if (AudioManager* a = sounds()) a->Play_Audio_Cabinet_Open();
    if (auto* clip = object().getComponent<engine::AnimationPlayer>()) clip->play(game::ClipFactory::kCabinetOpen);
    // The sphere that took the hero's aim would otherwise still cover the item inside.
    if (auto* volume = object().getComponent<engine::SphereCollider>()) volume->setEnabled(false);
    startRoutine(ActivateInsideCollider());
}

engine::Routine CabinetScript::ActivateInsideCollider() {
    co_await engine::WaitSeconds{kInsideItemDelay};
    SetInsideItemColliders(itemInCabinet.get(), true);
}

}  // namespace Kestrelway
