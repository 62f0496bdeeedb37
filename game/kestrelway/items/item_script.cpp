/*
 * Carries out the use of an item in the world. Interact chooses a branch by itemType, usually
 * hands the work to a companion script on the same object, and ends in reportUse, which tells the
 * task list. A bin works through its trigger instead: a released box that enters it is counted,
 * shown and destroyed. Sleeping and the falling paper run on as routines after Interact has
 * returned. The hero's LastInteractedTime is shared between items, so using one briefly blocks the
 * others too.
 */
#include "game/kestrelway/items/item_script.h"

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderers.h"
#include "game/kestrelway/economy/physical_equipment_details.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/items/box_and_note.h"
#include "game/kestrelway/items/doors.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/seller_script.h"

namespace Kestrelway {

std::string_view NameOf(ItemType type) {
    switch (type) {
        case ItemType::Door: return "Door";
        case ItemType::Key: return "Key";
        case ItemType::Note: return "Note";
        case ItemType::Cabinet: return "Cabinet";
        case ItemType::None: return "None";
        case ItemType::Drawer: return "Drawer";
        case ItemType::Box: return "Box";
        case ItemType::MedKit: return "MedKit";
        case ItemType::Bed: return "Bed";
        case ItemType::ItemToMaintain: return "ItemToMaintain";
        case ItemType::NPC: return "NPC";
        case ItemType::Shop: return "Shop";
        case ItemType::MoneyBag: return "MoneyBag";
        case ItemType::Seller: return "Seller";
        case ItemType::Bin: return "Bin";
        case ItemType::Equipment: return "Equipment";
        case ItemType::OldPaper: return "OldPaper";
        case ItemType::Flower: return "Flower";
        case ItemType::Food: return "Food";
        case ItemType::Drink: return "Drink";
    }
    return "None";
}

// Items with the same name share one saved count: two named "Apple" both add to "Storage_Apple".
// Renaming an item therefore starts a new count.
std::string StorageKey(const std::string& itemName) { return "Storage_" + itemName; }

namespace {

AudioManager* sounds() { return AudioManager::Instance.get(); }
GameCanvas* screen() { return GameCanvas::Instance.get(); }

void playGrab() {
    if (AudioManager* a = sounds()) a->Play_Item_Grab();
}

// The objective name of the bin's deposits; the task list counts boxes landing in a bin by it.
constexpr const char* kBinObjective = "Bin";

void report(const std::string& objective) {
    if (TaskManager* tasks = TaskManager::Instance.get()) tasks->CheckTask(objective);
}

}  // namespace

void ItemScript::registerOperations(engine::OperationTableBuilder<ItemScript>& ops) {
    ops.add("Interact", &ItemScript::Interact);
    ops.add("DeactivateCollidersAndRigidbody", &ItemScript::DeactivateCollidersAndRigidbody);
    ops.add("ActivateCollidersAndRigidbody", &ItemScript::ActivateCollidersAndRigidbody);
}

// Finds the script that does the work for this item type on the same object. Null comes back after
// a warning, and callers must then return before raising events or destroying anything.
template <class T>
T* ItemScript::companion(const char* what) {
    T* c = object().getComponent<T>();
    if (!c) engine::Log::warning("Item \"{}\" ({}) has no {} beside it; the use is skipped", Name, NameOf(itemType), what);
    return c;
}

// Gathers what there is to tell about the item under the hero's gaze. The health is filled in only
// for objects with PhysicalEquipmentDetails; otherwise it keeps the default of LookAtItem.
LookAtItem ItemScript::LookAt() const {
    LookAtItem look;
    look.Name = Name;
    look.interactionType = interactionType;
    if (const auto* piece = object().getComponent<PhysicalEquipmentDetails>()) look.equipmentHealth = piece->Health;
    return look;
}

// A branch that breaks counts as a use and reaches reportUse. A branch that returns was refused or
// had nothing to do, so it neither reports to the tasks nor hides a warning.
void ItemScript::Interact() {
    const float now = world().time().time;
    if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) {
        // With an interval of 0.5 seconds and a last use at 10.0, a try at 10.4 is dropped and one
        // at 10.5 goes through. The stamp is set before the switch, so a refused try, such as at a
        // locked door, also starts the wait. Without a hero there is no limit.
        if (now < hero->LastInteractedTime + kItemUseInterval) return;
        hero->LastInteractedTime = now;
    }
    auto callbacks = [this] { eventToInvokeWhenInteract.invoke(); };

    switch (itemType) {
        case ItemType::Door: {
            DoorScript* door = companion<DoorScript>("DoorScript");
            // A rattle at a lock, or a try inside the door's cooldown, is no use of the door.
            if (!door || !door->TryToOpen()) return;
            break;
        }
        case ItemType::Key: {
            KeyScript* key = companion<KeyScript>("KeyScript");
            if (!key) return;
            playGrab();
            key->isGrabbed = true;
            if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get()) hero->Grab_Key(key->KeyID);
            callbacks();
            world().destroy(object());
            break;
        }
        case ItemType::Note: {
            NoteScript* note = companion<NoteScript>("NoteScript");
            if (!note) return;
            if (note->isReading) {
                // Putting the note down again: it was read when it was picked up.
                if (GameCanvas* s = screen()) s->Hide_Note();
                // Leaving here keeps the event from firing a second time, so picking up and
                // putting down count as one reading.
                return;
            }
            note->Read();
            callbacks();
            break;
        }
        case ItemType::Cabinet: {
            CabinetScript* cabinet = companion<CabinetScript>("CabinetScript");
            if (!cabinet) return;
            cabinet->Open();
            callbacks();
            break;
        }
        case ItemType::None: break;
        case ItemType::Drawer: {
            DrawerScript* drawer = companion<DrawerScript>("DrawerScript");
            // A locked drawer says so itself, and that message stays.
            if (!drawer || !drawer->Interact()) return;
            callbacks();
            break;
        }
        case ItemType::Box: {
            BoxScript* box = companion<BoxScript>("BoxScript");
            if (!box) return;
            box->Interact();
            callbacks();
            break;
        }
        case ItemType::MedKit:
            playGrab();
            callbacks();
            break;
        case ItemType::Bed: {
            if (sleeping_) return;  // one night at a time, however long the button is held
            DayNightManager* clock = DayNightManager::Instance.get();
            if (!clock) {
                engine::Log::warning("Item \"{}\": no clock in the scene to sleep by", Name);
                return;
            }
            const float rise = clock->sunRiseHour * 3600.0f, set = clock->sunSetHour * 3600.0f;
            // Night spans midnight, so the two tests are joined by "or". With sunrise at 6 and
            // sunset at 20, the limits are 21600 and 72000 seconds: 79200 (22:00) passes the first
            // test, 3600 (1:00) passes the second, and 43200 (noon) is refused. Both limits
            // themselves count as night.
            if (!(clock->time >= set || clock->time <= rise)) {
                if (GameCanvas* s = screen()) s->Show_Warning_Not(messages::kNoBedBeforeSunset, false);
                return;
            }
            startRoutine(SleepNow());
            // The event and the task report come as the hero lies down, without waiting for the
            // routine to finish.
            callbacks();
            break;
        }
        case ItemType::ItemToMaintain:
            callbacks();
            if (AudioManager* a = sounds()) a->Play_Audio_PressAndHoldMaintainDone();
            world().destroy(object());
            break;
        case ItemType::NPC: {
            CivilianController* person = companion<CivilianController>("CivilianController");
            if (!person) return;
            person->SpeakwithHero();
            break;
        }
        case ItemType::Shop: break;
        case ItemType::MoneyBag: {
            GainScript* gain = companion<GainScript>("GainScript");
            if (!gain) return;
            // A bag holds money whatever its gain says.
            if (AdvancedGameManager* wallet = AdvancedGameManager::Instance.get())
                wallet->Get(CollactableType::Money, gain->amount);
            callbacks();
            world().destroy(object());
            break;
        }
        case ItemType::Seller: {
            SellerScript* seller = companion<SellerScript>("SellerScript");
            if (!seller) return;
            seller->Talk();
            break;
        }
        // Using a bin directly only reaches the closing report. Its event is raised in bin() when
        // a box lands, so listeners count deposits and not button presses.
        case ItemType::Bin: break;
        case ItemType::Equipment: break;
        case ItemType::OldPaper: {
            if (isInteracted) return;
            // OldPaperAnimate hides child 1, the second one, so a paper with fewer than two
            // children is turned away before its event fires.
            if (object().childCount() < 2) {
                engine::Log::warning("Old paper \"{}\" has no second part to let fall; the use is skipped", Name);
                return;
            }
            callbacks();
            if (AudioManager* a = sounds()) a->Play_audioClip_PaperCrease();
            // The paper stays in the scene for about 3.1 more seconds while it falls; this flag
            // makes further uses in that time return early.
            isInteracted = true;
            startRoutine(OldPaperAnimate());
            break;
        }
        case ItemType::Flower:
            callbacks();
            playGrab();
            world().destroy(object());
            break;
        case ItemType::Food:
        case ItemType::Drink: {
            engine::SettingsStore& store = world().settings();
            const std::string key = StorageKey(Name);
            // A missing entry reads as 0, so the first pickup stores 1. At INT32_MAX the count
            // stays put instead of overflowing, and the item is still used up.
            const int32_t have = store.getInt(key, 0);
            if (have < INT32_MAX) store.setInt(key, have + 1);
            store.flush();
            callbacks();
            playGrab();
            world().destroy(object());
            break;
        }
    }
    reportUse();
}

// Clears any old warning and reports twice, by kind of interaction and by item name, so a task can
// ask for either. Some branches have already called destroy on the object by now, so destroy must
// leave this item's fields readable until Interact returns.
void ItemScript::reportUse() {
    if (GameCanvas* s = screen()) s->Hide_Warning();
    report(std::string(NameOf(interactionType)));
    report(Name);
}

// Plays a night in about 4.5 seconds: 2.0 for the eyes to close, then healing and the clock change
// while they are shut, then 2.5 for waking. Player and camera control are off throughout, and
// sleeping_ bars a second night until the end.
engine::Routine ItemScript::SleepNow() {
    sleeping_ = true;
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    if (hero) hero->DeactivatePlayer();
    if (CameraScript* look = CameraScript::Instance.get()) look->setEnabled(false);
    auto eyes = [](const char* clip) {
        GameCanvas* s = screen();
        if (!s || !s->image_Blinking) return;
        engine::SceneObject& blink = s->image_Blinking->object();
        blink.setActive(true);
        // The object is activated before its clip is started, since it may have been inactive
        // until now.
        if (auto* player = blink.getComponent<engine::AnimationPlayer>()) player->play(clip);
    };
    eyes("GotoSleep");
    co_await engine::WaitSeconds{2.0f};
    // The hero may have gone during the wait, so the pointer from before it must not be reused.
    // The same lookup is repeated after the second wait.
    hero = HeroPlayerScript::Instance.get();
    if (hero) hero->Heal();
    if (DayNightManager* clock = DayNightManager::Instance.get()) clock->Sleep();
    if (hero) hero->Rest();
    eyes("Blink");
    co_await engine::WaitSeconds{2.5f};
    if ((hero = HeroPlayerScript::Instance.get())) hero->ActivatePlayer();
    if (CameraScript* look = CameraScript::Instance.get()) look->setEnabled(true);
    sleeping_ = false;
}

engine::Routine ItemScript::OldPaperAnimate() {
    if (auto* player = object().getComponentInChildren<engine::AnimationPlayer>(true)) player->play();
    co_await engine::WaitSeconds{1.1f};
    auto* body = object().getComponent<engine::Rigidbody>();
    // A kinematic body ignores gravity, which keeps the paper in place during the first 1.1
    // seconds. To fall freely it needs this switched off, gravity switched on and its constraints
    // cleared.
    if (body) body->setKinematic(false);
    if (engine::SceneObject* second = object().child(1)) second->setActive(false);
    if (body) {
        body->setUseGravity(true);
        body->setConstraints(engine::RigidbodyConstraints::None);
    }
    co_await engine::WaitSeconds{2.0f};
    world().destroy(object());
}

// Ties the sprite's opacity to the fill image: a fill of 0.25 gives an alpha of 0.25. If either
// reference is missing, the color stays as it was.
void ItemScript::UpdateSprite() {
    engine::SpriteRenderer* r = sprite.get();
    engine::UiImage* fill = imageToFill.get();
    if (!r || !fill) return;
    r->color.a = fill->fillAmount();
}

// Takes the object out of physics and out of item lookups by tag. The kinematic state matters
// beyond physics: onTriggerEnter reads it as a sign that a box is still being held. The tag
// changes only if at least one collider is found.
void ItemScript::DeactivateCollidersAndRigidbody() {
    for (engine::Collider* c : object().getComponentsInChildren<engine::Collider>(true)) {
        c->setEnabled(false);
        object().setTag("Untagged");
    }
    if (auto* body = object().getComponent<engine::Rigidbody>()) {
        body->setKinematic(true);
        body->setUseGravity(false);
    }
}

// Undoes DeactivateCollidersAndRigidbody, but does not restore earlier values: the scale becomes 1
// on every axis even if it was 2 before, and colliders that had been off on their own are switched
// on too.
void ItemScript::ActivateCollidersAndRigidbody() {
    object().setLocalScale({1, 1, 1});
    for (engine::Collider* c : object().getComponentsInChildren<engine::Collider>(true)) {
        c->setEnabled(true);
        object().setTag(kItemTag);
    }
    if (auto* body = object().getComponent<engine::Rigidbody>()) {
        body->setKinematic(false);
        body->setUseGravity(true);
    }
}

void ItemScript::onTriggerEnter(engine::Collider& other) {
    if (!enabled() || itemType != ItemType::Bin) return;
    engine::SceneObject& thrown = other.object();
    if (!thrown.compareTag(kItemTag)) return;
    auto* item = thrown.getComponent<ItemScript>();
    auto* box = thrown.getComponent<BoxScript>();
    if (!item || item->itemType != ItemType::Box || !box) return;
    // The body named by the box script takes precedence; the one on the object itself is the
    // fallback.
    engine::Rigidbody* body = box->rigidbody.get();
    if (!body) body = thrown.getComponent<engine::Rigidbody>();
    if (!body || body->isKinematic()) return;  // still in the hero's hands
    bin(thrown);
}

// Takes one box into the bin. The caller must have checked that the thrown object has an
// ItemScript, because its name is read without a test.
void ItemScript::bin(engine::SceneObject& thrown) {
    BinScript* visuals = companion<BinScript>("BinScript");
    if (!visuals) return;
    const std::string& name = thrown.getComponent<ItemScript>()->Name;
    std::array<engine::Ref<engine::SceneObject>, 2>* shown = nullptr;
    if (name == "Box") shown = &visuals->Boxes;
    else if (name == "Plastic Barrel Trash") shown = &visuals->trashBags;
    // Both visuals are checked before the event fires, so a refused deposit leaves the box and the
    // counters untouched. A box with any other name has no visuals and is still accepted.
    if (shown && (!(*shown)[0] || !(*shown)[1])) {
        engine::Log::warning("Bin \"{}\" lacks its two visuals for \"{}\"; the deposit is skipped", Name, name);
        return;
    }
    eventToInvokeWhenInteract.invoke();
    if (shown) {
        // The first deposit of a kind shows slot 0 and the second shows slot 1. From the third on,
        // slot 1 is merely activated again, so the bin looks the same while the count goes on.
        if (!(*shown)[0]->activeSelf()) (*shown)[0]->setActive(true);
        else (*shown)[1]->setActive(true);
    }
    world().destroy(thrown);
    // Uses the same objective name that HouseProgress replays for deposits made before the task
    // began.
    report(kBinObjective);
}

// Clears the hero's current target only if it is this object, so destroying one item does not drop
// another the hero is looking at.
void ItemScript::onDestroy() {
    if (HeroPlayerScript* hero = HeroPlayerScript::Instance.get(); hero && hero->InteractableObject.get() == &object())
        hero->InteractableObject = {};
}

}  // namespace Kestrelway
