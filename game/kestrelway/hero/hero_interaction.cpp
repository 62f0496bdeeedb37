// The hero's use of the world, every frame: a short ray from the crosshair finds what is in
// reach, the screen offers it, and the keys (or the phone's interact button) use it.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_element.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_aim.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/items/box_and_note.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/screen/game_canvas.h"

namespace Kestrelway {

namespace {

// Only objects with one of these two tags can become InteractableObject or get their prompt shown.
bool interactable(const engine::SceneObject& o) { return o.compareTag(kItemTag) || o.compareTag(kCharacterTag); }

// An item without a progress image is simply left alone, so HoldStep can call this without a check
// of its own.
void showProgress(ItemScript& item) {
    if (engine::UiImage* fill = item.imageToFill.get()) fill->object().setActive(true);
}

// A full image stands for an untouched job, because HoldStep counts the fill down from 1 to 0.
// Hiding it takes it off the screen until the next hold shows it again.
void resetProgress(ItemScript& item) {
    if (engine::UiImage* fill = item.imageToFill.get()) {
        fill->setFillAmount(1);
        fill->object().setActive(false);
    }
    item.UpdateSprite();
}

}  // namespace

// Null both when nothing is in view and when the object in view carries no ItemScript, so callers
// test one pointer for both cases.
ItemScript* HeroPlayerScript::currentItem() const {
    engine::SceneObject* o = InteractableObject.get();
    return o ? o->getComponent<ItemScript>() : nullptr;
}

// An item that accepts any hand passes even when there is no hand rotator; every other item fails
// without one.
bool HeroPlayerScript::HasToolFor(const ItemScript& item) const {
    if (item.NeededHandType == Hand_Type::Any) return true;
    const FPSHandRotator* hands = FPSHandRotator::Instance.get();
    return hands && hands->Current_HandType == item.NeededHandType;
}

void HeroPlayerScript::warnTool(const ItemScript& item) const {
    if (GameCanvas* s = GameCanvas::Instance.get())
        s->ShowWarningPanel(std::string(NameOf(item.NeededHandType)) + messages::kNeeded, false);
}

void HeroPlayerScript::update() {
    // The release shows as a change from last frame's held state and is stamped with the frame
    // number that InteractReleasedThisFrame compares. This comes before the early return below, so
    // a release is still recorded while a panel is open.
    if (buttonWasHeld_ && !isButtonInteractHeld) interactButtonReleasedFrame_ = world().time().frameCount;
    buttonWasHeld_ = isButtonInteractHeld;
    // Nothing in the world is used through the pause menu, a panel, the map or a note.
    if (const GameCanvas* s = GameCanvas::Instance.get(); s && !s->InteractionAllowed()) return;
    // The look goes first so that the keys act on what this frame's ray found.
    lookAlongCrosshair();
    // A look that ended early may leave an item from an earlier frame in InteractableObject, so
    // the keys are skipped too.
    if (lookStopped_) return;
    useKeys();
}

void HeroPlayerScript::lookAlongCrosshair() {
    lookStopped_ = false;
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    engine::SceneObject* cameraObject = manager ? manager->CameraMain.get() : nullptr;
    engine::Camera* camera = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
    if (!camera) return;
    GameCanvas* screen = GameCanvas::Instance.get();
    // The middle of the display serves as the aim when there is no crosshair: 1920 by 1080 gives
    // (960, 540).
    engine::Vec2 aim{float(world().display().width) * 0.5f, float(world().display().height) * 0.5f};
    if (screen && screen->Crosshair) {
        const engine::Vec3 p = screen->Crosshair->position();
        aim = {p.x, p.y};
    }
    const engine::CameraRay ray = camera->screenPointToRay(aim);
    auto* physics = world().service<engine::PhysicsService>();
    engine::RaycastHit hit;
    const bool found = physics && physics->raycast(ray.origin, ray.direction, hit, kReach, LayersToCheck);

    // Carrying a box takes this branch even when the ray hits something, so no new item is picked
    // while the hands are full.
    if (!found || isHoldingBox || !hit.collider) {
        equipment_aim::Forget(GrableObject);
        if (engine::SceneObject* held = InteractableObject.get()) {
            if (interactable(*held)) {
                ItemScript* item = held->getComponent<ItemScript>();
                if (item && !item->enabled()) {
                    lookStopped_ = true;
                    return;
                }
                if (screen) screen->Hide_Warning();
                promptShown_ = false;
                // Looking away from an unfinished hold throws its progress away, and the next hold
                // starts again from a full image.
                if (item && item->IsPressAndHold() && held->getComponent<ItemToMaintainScript>()) resetProgress(*item);
            }
            // While a box is carried the reference stays, so useKeys and Interact can still reach
            // a box whose isHolding is set.
            if (!isHoldingBox) InteractableObject = {};
        }
    } else {
        bool stop = false;
        equipment_aim::Look(GrableObject, *hit.collider, stop);
        // The equipment look can claim the frame for itself; the item test, the prompt and the use
        // keys are then all skipped.
        if (stop) {
            lookStopped_ = true;
            return;
        }
        engine::SceneObject& o = hit.collider->object();
        // An object with ObjectPlacing is not offered as an item, even when its tag fits.
        if (interactable(o) && !o.getComponent<ObjectPlacing>()) {
            ItemScript* item = o.getComponent<ItemScript>();
            if (!item || !item->enabled() || item->isInteracted) {
                lookStopped_ = true;
                return;
            }
            InteractableObject = o.ref();
            if (screen) screen->Show_Warning(item->LookAt(), "");
            promptShown_ = true;
        }
    }
    // Only the prompt this look put up is taken down: a timed hint or a short message on the
    // same line keeps its time.
    if (!InteractableObject && promptShown_) {
        if (screen) screen->Hide_Warning();
        promptShown_ = false;
    }
}

// Press-and-hold items react on every frame the key is down and leave the pacing to HoldStep.
// Other items react to the key's release, so one press gives one use.
void HeroPlayerScript::useKeys() {
    ItemScript* item = currentItem();
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    auto* input = world().service<engine::InputService>();
    if (item && input && manager) {
        if (item->IsPressAndHold()) {
            if (input->getKey(manager->InteractingKey)) {
                if (!HasToolFor(*item)) warnTool(*item);
                else HoldStep(*item);
            } else if (input->getMouseButtonUp(0)) {
                resetProgress(*item);
            }
        } else if (input->getKeyUp(manager->InteractingKey)) {
            const BoxScript* box = item->object().getComponent<BoxScript>();
            // A carried box is handled before the isInteracted test, so it can be used again even
            // when that flag is set, and no hand animation plays.
            if (item->itemType == ItemType::Box && box && box->isHolding) {
                if (HasToolFor(*item)) item->Interact();
                else warnTool(*item);
            } else if (!HasToolFor(*item)) {
                warnTool(*item);
            } else if (!item->isInteracted) {
                item->Interact();
                if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) hands->AnimateHand(item->interactionType);
            }
        }
    }
    // This repeats on every frame the button stays down. The isInteracted test guards plain items
    // against a repeat, and HoldStep's own clock paces the held ones.
    if (manager && manager->controllerType == ControllerType::Mobile && isButtonInteractHeld) Interact();
}

void HeroPlayerScript::Interact() {
    ItemScript* item = currentItem();
    if (!item) return;
    // The tool test comes before the branches, so held items, carried boxes and plain items all
    // end in the same warning when the hands are wrong.
    if (!HasToolFor(*item)) {
        warnTool(*item);
        return;
    }
    if (item->IsPressAndHold()) {
        HoldStep(*item);
        return;
    }
    const BoxScript* box = item->object().getComponent<BoxScript>();
    if (item->itemType == ItemType::Box && box && box->isHolding) {
        item->Interact();
        return;
    }
    if (!item->isInteracted) {
        item->Interact();
        if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) hands->AnimateHand(item->interactionType);
    }
}

// May be called every frame, but advances only once more than kHoldTick has passed since the
// item's own lastTime. Each tick takes 1/steps off the fill, so durationForMaintain counts ticks
// and not seconds: a value of 8 needs eight ticks, the last at least 1.75 seconds after the first.
void HeroPlayerScript::HoldStep(ItemScript& item) {
    const float now = world().time().time;
    if (now > item.lastTime + kHoldTick) {
        // Stamped before the check for missing parts, so the warning below is logged once per tick
        // rather than on every held frame.
        item.lastTime = now;
        const ItemToMaintainScript* maintain = item.object().getComponent<ItemToMaintainScript>();
        engine::UiImage* fill = item.imageToFill.get();
        if (!maintain || !fill) {
            engine::Log::warning("Item \"{}\" is held to use but has no {}; nothing happens", item.Name,
                                 maintain ? "progress image" : "ItemToMaintainScript");
            return;
        }
        // A duration of zero or less counts as one step, which avoids dividing by zero and ends
        // the job on the first tick from a full image.
        const float steps = maintain->durationForMaintain > 0 ? maintain->durationForMaintain : 1.0f;
        fill->setFillAmount(fill->fillAmount() - 1.0f / steps);
        item.UpdateSprite();
        isHeroBusy = true;
        FPSHandRotator* hands = FPSHandRotator::Instance.get();
        if (hands) hands->AnimateHand(item.interactionType);
        if (fill->fillAmount() <= 1e-4f) {  // n ticks of 1/n each end the hold, whatever the rounding
            item.Interact();
            // Tested after Interact, on whatever the hands hold by then; only the Build hand is
            // put away, and any other stays selected.
            if (hands && hands->Current_HandType == Hand_Type::Build) hands->Switch_Hand(Hand_Type::Free);
        }
    }
    // Also runs on the held frames between ticks, so the image stays visible during the hold.
    showProgress(item);
}

// Uses the same GrableObject that lookAlongCrosshair passes to equipment_aim, so it acts on the
// result of the latest look.
void HeroPlayerScript::Repair() { equipment_aim::Repair(GrableObject); }

void HeroPlayerScript::GrabBack() { equipment_aim::GrabBack(GrableObject); }

}  // namespace Kestrelway
