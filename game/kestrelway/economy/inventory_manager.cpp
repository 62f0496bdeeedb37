/*
 * Keeps the household catalogue, the owned counts and the furniture standing in the house, with
 * the settings store as the lasting record of both. LoadAllObjects checks the catalogue and makes
 * one list entry per decoration or poster; LoadMyInventory turns those same entries into the owned
 * view, and inventoryMode decides whether pressing one leads to Buy or Use. Use makes a hologram
 * that update moves along the player's aim, until Click_Button_Locate fixes it in place or
 * CancelLocating destroys it. Owned counts are stored under the bare equipment name and placements
 * under numbered slots of that name, so names must not collide with other keys. LoadBuiltObjects
 * rebuilds the placements from the entries, so LoadAllObjects has to run before it.
 */
#include "game/kestrelway/economy/inventory_manager.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "game/common/stored_keys.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_catalogue.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/economy/task_reports.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/town/day_night_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace Kestrelway {

namespace {

// Bounds the loops that walk the slots, so a damaged count in the store cannot make loading look
// up millions of keys.
constexpr int32_t kSlotLimit = 10000;
constexpr float kPlacingReach = 6.0f;

// Each array runs x, y, z, and the save, load and erase loops index it in step with the vector's
// components; reordering one would swap axes in placements already stored.
constexpr const char* kPosSuffix[3] = {"_PosX", "_PosY", "_PosZ"};
constexpr const char* kRotSuffix[3] = {"_RotX", "_RotY", "_RotZ"};
constexpr const char* kScaleSuffix[3] = {"_ScaleX", "_ScaleY", "_ScaleZ"};

// Joins name, slot and suffix with nothing between name and number: "Lamp", 10 and "_PosX" give
// "Lamp10_PosX". That missing separator is why CheckCatalogueNames has to refuse a name that is
// another name plus digits.
std::string slotKey(std::string_view name, int32_t slot, const char* suffix) {
    std::string key(name);
    key += std::to_string(slot);
    key += suffix;
    return key;
}

// Holds the highest slot number given out, not how many pieces stand in the house: after three
// placements it is 2, and taking one back does not lower it.
std::string countKey(std::string_view name) { return std::string(name) + "_Count"; }

// Null when no instance is registered, so callers test the result; without one the mode reads as
// Free and setMode does nothing.
AdvancedGameManager* wallet() { return AdvancedGameManager::Instance.get(); }
GameCanvas* screen() { return GameCanvas::Instance.get(); }

Mode currentMode() {
    const AdvancedGameManager* m = wallet();
    return m ? m->CurrentMode : Mode::Free;
}

void setMode(Mode mode) {
    if (AdvancedGameManager* m = wallet()) m->CurrentMode = mode;
}

void say(const char* text, bool positive) {
    if (GameCanvas* s = screen()) s->Show_Warning_Not(text, positive);
}

// The highest slot ever used, within what a store can sensibly hold.
int32_t readSlotCount(engine::World& world, std::string_view name) {
    const std::string key = countKey(name);
    // The default of -1 means no slot was ever used, which makes the callers' loops from 0 to the
    // count run zero times. A stored 0 means slot 0 was used.
    const int32_t c = world.settings().getInt(key, -1);
    if (c < -1) {
        engine::Log::warning("{} holds {}; read as no stored placements", key, c);
        return -1;
    }
    if (c > kSlotLimit) {
        engine::Log::warning("{} holds {}; only the first {} slots are read", key, c, kSlotLimit);
        return kSlotLimit;
    }
    return c;
}

// An empty string gives false, so a bare prefix with no number after it does not count as
// numbered. The cast is needed because isdigit is undefined for negative char values.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Keys of the store that belong to someone else: a piece named like one would overwrite it.
bool isOtherStoredKey(std::string_view name) {
    static constexpr std::string_view fixed[] = {game::keys::kMoney, game::keys::kLevel, game::keys::kQuests,
                                                 game::keys::kMusic, game::keys::kMouseSensitivity,
                                                 game::keys::kDifficulty, game::keys::kQuality, "Experience",
                                                 "ProfileName", "Day", "Meet_Before_Seller"};
    for (std::string_view k : fixed)
        if (name == k) return true;
    // Unlike the numbered prefixes below, this one claims every name that begins with it, whatever
    // follows.
    if (name.starts_with("Storage_")) return true;
    for (std::string_view prefix : {std::string_view("Task_Amount"), std::string_view("TaskAssigned"),
                                    std::string_view("Task")}) {
        // Digits must make up the whole remainder: "Task7" and "TaskAssigned2" are taken, while
        // "Task" and "Taskbar" stay usable as equipment names.
        if (name.starts_with(prefix) && allDigits(name.substr(prefix.size()))) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- stored counts

namespace stored {

int32_t Count(engine::World& world, std::string_view key) {
    const int32_t c = world.settings().getInt(key, 0);
    if (c < 0) {
        engine::Log::warning("{} holds {}; read as 0", key, c);
        return 0;
    }
    return c;
}

// The sum is made in 64 bits so that it cannot overflow before it is clamped to 0..2147483647.
// Taking 1 from a count of 0 stores 0, and adding 1 to a damaged -5 stores 1, because Count reads
// the negative as 0. Returns what was stored, which callers copy into CurrentInStorage.
int32_t Add(engine::World& world, std::string_view key, int32_t delta) {
    int64_t sum = int64_t(Count(world, key)) + delta;
    if (sum > std::numeric_limits<int32_t>::max()) {
        engine::Log::warning("{} would pass the 32-bit limit; it is held there", key);
        sum = std::numeric_limits<int32_t>::max();
    }
    if (sum < 0) sum = 0;
    world.settings().setInt(key, int32_t(sum));
    return int32_t(sum);
}

}  // namespace stored

// ---------------------------------------------------------------- list entries

void EquipmentScript::onEnable() { refresh(); }

void EquipmentScript::AssignDetails(PhysicalEquipmentDetails* details) {
    EquipmentDetail = details;
    refresh();
}

// Reads the owned count afresh and can switch the entry on, but never off; hiding an entry with
// nothing owned is left to ShowAsOwned.
void EquipmentScript::Activate() {
    const PhysicalEquipmentDetails* d = EquipmentDetail.get();
    if (!d) return;
    CurrentInStorage = stored::Count(world(), d->Name);
    if (CurrentInStorage > 0) object().setActive(true);
}

// Works from CurrentInStorage as it stands, so the caller must have read the count from the store
// first. The labels reuse the shop's fields: the price text becomes the owned amount, and the
// experience text and icon are emptied and hidden.
void EquipmentScript::ShowAsOwned() {
    if (CurrentInStorage <= 0) {
        object().setActive(false);
        return;
    }
    object().setActive(true);
    if (engine::Text* t = Text_Money.get()) t->text = "You have " + std::to_string(CurrentInStorage);
    if (engine::Text* t = Text_Name.get()) t->text = EquipmentDetail ? EquipmentDetail->Name : "";
    if (engine::Text* t = Text_Experience.get()) t->text.clear();
    if (engine::UiImage* i = Image_Money.get()) i->sprite = ImageSpriteInventory;
    if (engine::UiImage* i = Image_Experience.get()) i->object().setActive(false);
    if (engine::Text* t = Text_Action.get()) t->text = "PLACE";
    if (engine::UiImage* i = Image_Action.get()) i->color = engine::Color::rgb8(56, 170, 96);
}

// Until AssignDetails has given the entry its details this returns at once, so being enabled
// earlier does no harm. The shop branch sets again each label, icon and colour that ShowAsOwned
// changes, so an entry can go from one view to the other in either direction.
void EquipmentScript::refresh() {
    const PhysicalEquipmentDetails* d = EquipmentDetail.get();
    if (!d) return;
    Activate();
    const InventoryManager* manager = InventoryManager::Instance.get();
    if (manager && manager->inventoryMode == InventoryMode::PlayerInventoryIsOpen) {
        ShowAsOwned();
    } else {
        if (engine::Text* t = Text_Money.get()) t->text = std::to_string(d->Price);
        if (engine::Text* t = Text_Name.get()) t->text = d->Name;
        if (engine::UiImage* i = Image_Money.get()) i->sprite = ImageSpriteCoin;
        if (engine::Text* t = Text_Experience.get()) t->text = std::to_string(d->RequiredExperience);
        if (engine::UiImage* i = Image_Experience.get()) i->object().setActive(true);
        if (engine::Text* t = Text_Action.get()) t->text = "BUY";
        if (engine::UiImage* i = Image_Action.get()) i->color = engine::Color::rgb8(240, 132, 40);
        object().setActive(true);
    }
    if (engine::UiImage* i = Image.get()) i->sprite = d->ImageSprite;
}

// One button serves both lists; the manager's mode at the moment of the press decides, not the
// text the entry shows.
void EquipmentScript::Interact() {
    InventoryManager* manager = InventoryManager::Instance.get();
    if (!manager) return;
    if (manager->inventoryMode == InventoryMode::SellerShopIsOpen) manager->Buy(*this);
    else manager->Use(*this);
}

void EquipmentScript::DecreaseItFromInventory() {
    if (!EquipmentDetail) return;
    CurrentInStorage = stored::Add(world(), EquipmentDetail->Name, -1);
}

// ---------------------------------------------------------------- tabs

void PanelInventoryTabsSelector::Select(int index) {
    // The scene gives as many tabs as contents; an index outside them selects nothing.
    if (index < 0 || size_t(index) >= Tabs.size() || size_t(index) >= TabContents.size()) {
        engine::Log::warning("Inventory tab {} does not exist", index);
        return;
    }
    // All outlines and contents go off before the chosen ones go on, so the previous tab needs no
    // remembering. Null entries are skipped, and a tab may carry several outlines, which switch
    // together.
    for (const auto& tab : Tabs)
        if (tab)
            for (auto* outline : tab->getComponents<engine::Outline>()) outline->setEnabled(false);
    for (const auto& content : TabContents)
        if (content) content->setActive(false);
    if (engine::SceneObject* tab = Tabs[size_t(index)].get())
        for (auto* outline : tab->getComponents<engine::Outline>()) outline->setEnabled(true);
    if (engine::SceneObject* content = TabContents[size_t(index)].get()) content->setActive(true);
}

// ---------------------------------------------------------------- the manager

void InventoryManager::registerOperations(engine::OperationTableBuilder<InventoryManager>& ops) {
    ops.add("LoadAllObjects", &InventoryManager::LoadAllObjects);
    ops.add("LoadMyInventory", &InventoryManager::LoadMyInventory);
    ops.add("Click_Button_Locate", &InventoryManager::Click_Button_Locate);
    ops.add("Click_Button_Rotate", &InventoryManager::Click_Button_Rotate);
    ops.add("CancelLocating", &InventoryManager::CancelLocating);
    ops.add("LoadBuiltObjects", &InventoryManager::LoadBuiltObjects);
}

void InventoryManager::awake() {
    engine::setInstance(Instance, *this);
    CurrentEquipmentList.clear();
}

// Judges each name against the whole list and returns the accepted ones in their original order,
// which checkCatalogue relies on. Of two equal names the first stays. A name that extends another
// is refused whichever comes first: with "Lamp1" ahead of "Lamp", "Lamp1" still goes.
std::vector<std::string> InventoryManager::CheckCatalogueNames(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        bool refused = false;
        if (name.empty()) {
            engine::Log::error("Equipment without a name refused: it would have no stored count of its own");
            refused = true;
        } else if (isOtherStoredKey(name)) {
            engine::Log::error("Equipment \"{}\" refused: its owned count would overwrite the stored \"{}\"", name, name);
            refused = true;
        }
        for (size_t j = 0; j < names.size() && !refused; ++j) {
            if (j == i) continue;
            const std::string& other = names[j];
            if (other == name && j < i) {
                engine::Log::error("Equipment \"{}\" refused: \"{}\" is already in the catalogue", name, other);
                refused = true;
            } else if (other != name && name.starts_with(other)) {
                // "Lamp1" after "Lamp" would share "Lamp10_PosX" with "Lamp" slot 10.
                const std::string_view rest = std::string_view(name).substr(other.size());
                // "Lamp_Count" is refused beside "Lamp" because its owned count would sit on the
                // key of Lamp's highest slot. "Lampshade" passes, since its remainder is neither
                // digits nor "_Count...".
                if (allDigits(rest) || rest.starts_with("_Count")) {
                    engine::Log::error("Equipment \"{}\" refused: its stored keys would collide with those of \"{}\"",
                                       name, other);
                    refused = true;
                }
            }
        }
        if (!refused) kept.push_back(name);
    }
    return kept;
}

// Runs once per manager, since LoadAllObjects comes through here each time the shop list is
// rebuilt and a second pass would have nothing new to refuse.
void InventoryManager::checkCatalogue() {
    if (catalogueChecked_) return;
    catalogueChecked_ = true;
    std::vector<std::string> names;
    // A null entry becomes an empty name, so it is refused and logged with the nameless ones and
    // the two lists keep the same length.
    for (const auto& e : Equipments) names.push_back(e ? e->Name : std::string());
    const std::vector<std::string> kept = CheckCatalogueNames(names);
    std::vector<engine::Ref<PhysicalEquipmentDetails>> ok;
    size_t k = 0;
    // Walks both lists together, which works because the kept names are in catalogue order. For
    // Lamp, Lamp, Chair the kept list is Lamp, Chair: the first Lamp matches, the second is
    // compared with Chair and dropped, then Chair matches.
    for (size_t i = 0; i < Equipments.size(); ++i) {
        if (k < kept.size() && Equipments[i] && Equipments[i]->Name == kept[k]) {
            ok.push_back(Equipments[i]);
            ++k;
        }
    }
    Equipments = std::move(ok);
}

void InventoryManager::start() {
    LoadAllObjects();
    // Every piece in the house wears a little each morning.
    if (DayNightManager* clock = DayNightManager::Instance.get()) {
        // The listener holds a Ref and asks it for the manager at each sunrise, rather than
        // keeping a bare pointer that could outlive it.
        engine::Ref<InventoryManager> self = this;
        clock->EventToInvokeWhenSunRise.addListener(*this, [self] {
            if (InventoryManager* m = self.get()) {
                for (const auto& placed : m->CurrentEquipmentList)
                    if (placed)
                        if (auto* d = placed->getComponent<PhysicalEquipmentDetails>()) d->UseTheEquipment();
            }
        });
    }
}

void InventoryManager::LoadAllObjects() {
    checkCatalogue();
    // Set before any entry is made, because AssignDetails refreshes the entry at once and refresh
    // reads this mode to choose between shop and inventory labels.
    inventoryMode = InventoryMode::SellerShopIsOpen;
    if (engine::Text* t = Text_Title.get()) t->text = "SELLER'S SHOP";
    Inventories.clear();
    for (const auto& container : {Container_Decoration, Container_Poster}) {
        if (!container) continue;
        for (engine::SceneObject* child : container->children()) world().destroy(*child);
    }
    if (!EquipmentUITemplate) return;
    for (const auto& e : Equipments) {
        PhysicalEquipmentDetails* details = e.get();
        if (!details) continue;
        engine::SceneObject* parent = nullptr;
        if (details->equipmentType == EquipmentType::Decoration) parent = Container_Decoration.get();
        else if (details->equipmentType == EquipmentType::Poster) parent = Container_Poster.get();
        else continue;
        if (!parent) continue;
        engine::SceneObject& entry = world().instantiate(EquipmentUITemplate, parent);
        auto* script = entry.getComponent<EquipmentScript>();
        if (!script) continue;
        script->AssignDetails(details);
        Inventories.emplace_back(script);
    }
}

// Relabels the entries LoadAllObjects made instead of building new ones. Counts are read again
// from the store, and ShowAsOwned hides whatever the player has none of.
void InventoryManager::LoadMyInventory() {
    inventoryMode = InventoryMode::PlayerInventoryIsOpen;
    if (engine::Text* t = Text_Title.get()) t->text = "YOUR INVENTORY";
    for (const auto& e : Inventories) {
        EquipmentScript* entry = e.get();
        if (!entry || !entry->EquipmentDetail) continue;
        entry->CurrentInStorage = stored::Count(world(), entry->EquipmentDetail->Name);
        entry->ShowAsOwned();
        if (engine::UiImage* i = entry->Image.get()) i->sprite = entry->EquipmentDetail->ImageSprite;
    }
}

// Exact, case-sensitive match. The catalogue check leaves no two equal names, so the first hit is
// the only one; null means the name has no entry.
EquipmentScript* InventoryManager::EntryNamed(std::string_view name) const {
    for (const auto& e : Inventories)
        if (e && e->EquipmentDetail && e->EquipmentDetail->Name == name) return e.get();
    return nullptr;
}

void InventoryManager::Buy(EquipmentScript& equipment) {
    const PhysicalEquipmentDetails* d = equipment.EquipmentDetail.get();
    if (!d) return;
    GameCanvas* s = screen();
    AdvancedGameManager* m = wallet();
    if (s) s->Hide_Warning();
    if (!m) return;
    m->UpdatePlayerValues();
    // Experience is tested before money, so a player short of both hears about experience. Both
    // limits are inclusive: with 50 coins a piece priced 50 can be bought.
    if (m->playerValues.Experience < d->RequiredExperience) {
        say(messages::kInsufficentExperience, false);
        return;
    }
    if (m->playerValues.Money >= d->Price) {
        // The count first, so the payment's commit carries both.
        equipment.CurrentInStorage = stored::Add(world(), d->Name, 1);
        m->Spend(d->Price);
        say(messages::kAddedToInventory, true);
        ReportObjective(kBuyObjective);
    } else {
        say(messages::kInsufficentMoney, false);
    }
}

// Starts placing without touching the owned count, which falls only when the piece is set down.
// That is why CancelLocating can destroy the copy and has nothing to give back.
void InventoryManager::Use(EquipmentScript& equipment) {
    const PhysicalEquipmentDetails* d = equipment.EquipmentDetail.get();
    if (!d || equipment.CurrentInStorage <= 0 || !d->Template) return;
    if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) hands->Switch_Hand(Hand_Type::Build);
    // One copy at a time: a hologram still around from an earlier pick goes.
    if (engine::SceneObject* old = CreatedObject.get()) world().destroy(*old);
    engine::SceneObject& copy = world().instantiate(d->Template, nullptr);
    // Added at run time because the same Template also serves LoadBuiltObjects, whose copies need
    // no placing parts. It must come before the ObjectPlacing lookup below.
    AddPlacingParts(copy);
    world().flushCreated();
    copy.setLayer(kHologramLayer);
    // A poster starts with its picture towards the player, until a wall turns it.
    if (d->equipmentType == EquipmentType::Poster) {
        if (const engine::Camera* camera = engine::Camera::main()) {
            const engine::Vec3 f = camera->object().forward();
            // The angle of the view direction on the ground, less a quarter turn: looking along +z
            // gives 0 - 90 = -90 degrees, looking along +x gives 90 - 90 = 0. Height is ignored,
            // so looking up or down does not tilt the poster.
            copy.setEulerAngles({0, std::atan2(f.x, f.z) * engine::kRadToDeg - 90.0f, 0});
        }
    }
    CreatedObject = copy.ref();
    currentPlacingScript = copy.getComponent<ObjectPlacing>();
    currentEquipment = &equipment;
    showLocating(true);
    if (GameCanvas* s = screen()) s->Hide_Panel_SellerShop();
    setMode(Mode::InInventoryLocating);
}

void InventoryManager::showLocating(bool shown) {
    if (engine::SceneObject* p = Panel_LocatingInfo.get()) p->setActive(shown);
    // The two buttons are for touch play, so they need the Mobile controller type as well as
    // shown; with no game manager they stay hidden. The info panel follows shown alone.
    const bool phone = wallet() && wallet()->controllerType == ControllerType::Mobile;
    for (const auto& b : {Button_Locate, Button_Rotate})
        if (b) b->setActive(shown && phone);
}

// Gives back the count that placing took away. It leaves the stored slot alone; RemovefromSystem
// erases that.
void InventoryManager::Recover(const std::string& name) {
    EquipmentScript* entry = EntryNamed(name);
    if (!entry) {
        engine::Log::warning("\"{}\" is not in the catalogue; nothing taken back", name);
        return;
    }
    entry->CurrentInStorage = stored::Add(world(), name, 1);
    say(messages::kAddedToInventory, true);
}

void InventoryManager::update() {
    if (currentMode() != Mode::InInventoryLocating) return;
    engine::SceneObject* copy = CreatedObject.get();
    if (!copy) return;
    auto* physics = world().service<engine::PhysicsService>();
    engine::Camera* camera = engine::Camera::main();
    if (!physics || !camera) return;

    engine::Vec2 aim{float(world().display().width) * 0.5f, float(world().display().height) * 0.5f};
    if (GameCanvas* s = screen(); s && s->Crosshair) {
        if (auto* rect = s->Crosshair->getComponent<engine::UiElement>()) {
            engine::Vec2 c[4];
            rect->worldCorners(c);
            // Corners 0 and 2 are opposite, so their mean is the crosshair's centre wherever the
            // layout puts it. Without a crosshair the aim stays at the middle of the display.
            aim = (c[0] + c[2]) * 0.5f;
        }
    }
    aim.y -= HologramOffset;
    const engine::CameraRay ray = camera->screenPointToRay(aim);
    // Kept between frames so that the query can reuse its storage instead of allocating on every
    // update.
    static thread_local std::vector<engine::RaycastHit> hits;
    physics->raycastAll(ray.origin, ray.direction, hits, kPlacingReach, layermask, engine::QueryTriggers::Collide);

    const bool pc = !wallet() || wallet()->controllerType == ControllerType::PC;
    auto* input = world().service<engine::InputService>();
    const float wheel = pc && input ? input->getAxis("Mouse ScrollWheel") : 0.0f;
    const auto* details = copy->getComponent<PhysicalEquipmentDetails>();
    const bool poster = details && details->equipmentType == EquipmentType::Poster;
    // The nearest surface along the aim: the query gives them nearest first, and the hologram
    // belongs where the player looks, not on a wall or floor behind it.
    for (const engine::RaycastHit& hit : hits) {
        if (!hit.collider || !hit.object) continue;
        if (hit.object->compareTag("Shop")) continue;
        // The hologram lies in the path of its own ray; without this test it would be placed on
        // itself and creep towards the player.
        if (hit.object == copy || hit.object->isChildOf(*copy)) continue;
        if (poster) {
            copy->setPosition(hit.point);
        } else {
            // A decoration takes its height from the hit object's origin, not from the hit point,
            // so the surface's position sets the level it stands on. A poster takes the exact
            // point, since it may hang at any height.
            copy->setPosition({hit.point.x, hit.collider->object().position().y, hit.point.z});
        }
        copy->setActive(true);
        if (wheel != 0) {
            const engine::Vec3 axis = poster ? copy->right() : copy->up();
            // The axis is the copy's own, given in world space, so the turn is multiplied on the
            // left. A wheel reading of 0.1 turns the piece 10 degrees, the same as one press of
            // the rotate button.
            copy->setRotation(engine::Quat::angleAxis(wheel * 100.0f, axis) * copy->rotation());
        }
        break;
    }
    // With nothing in reach, or a single "Shop" object, the hologram is hidden, which also stops
    // it being placed, since Click_Button_Locate wants it active. The next usable hit shows it
    // again.
    if (hits.empty() || (hits.size() == 1 && hits[0].object && hits[0].object->compareTag("Shop")))
        copy->setActive(false);

    if (pc && input && input->getMouseButtonDown(0)) {
        if (const ObjectPlacing* placing = currentPlacingScript.get(); placing && placing->CanLocate) Click_Button_Locate();
    }
}

void InventoryManager::Click_Button_Locate() {
    ObjectPlacing* placing = currentPlacingScript.get();
    engine::SceneObject* copy = CreatedObject.get();
    EquipmentScript* entry = currentEquipment.get();
    // Only a copy the player can see goes down.
    if (!placing || !placing->CanLocate || !copy || !copy->activeInHierarchy() || !entry) return;
    setMode(Mode::Free);
    // The parent is set before SavetoSystem runs because the saved scale is the local one, and
    // LoadBuiltObjects applies it under this same parent.
    copy->setParent(shop.get(), true);
    copy->setLayer(0);
    if (buildParticle) world().instantiate(buildParticle, copy->position(), engine::Quat::identity());
    // The collider is a trigger while the piece is being moved; from here on it is solid. Both
    // parts are reached through the placing script, so they are dealt with before that script is
    // destroyed.
    if (engine::Collider* c = placing->Collider_HasTrigger_Placing.get()) c->setTrigger(false);
    if (engine::Rigidbody* body = placing->Rigidbody_Placing.get()) world().destroy(*body);
    world().destroy(*placing);
    currentPlacingScript = {};
    showLocating(false);
    // The slot and the owned count are written before the task list hears of it, so the list's
    // own save carries them in the same commit.
    SavetoSystem(*copy, *entry);
    entry->DecreaseItFromInventory();
    auto* details = copy->getComponent<PhysicalEquipmentDetails>();
    if (details) ReportObjective(NameOf(details->equipmentType));
    ReportObjective(kBuildObjective);
    if (FPSHandRotator* hands = FPSHandRotator::Instance.get()) {
        hands->AnimateHand(InteractionType::None);
        startRoutine(hands->Switch_Hand_InTime(Hand_Type::Free, 1.5f));
    }
    CurrentEquipmentList.push_back(copy->ref());
    // Lets go of the placed piece. Otherwise update would go on moving it, and the next Use would
    // destroy it as a leftover hologram.
    CreatedObject = {};
}

void InventoryManager::Click_Button_Rotate() {
    engine::SceneObject* copy = CreatedObject.get();
    if (!copy) return;
    const auto* details = copy->getComponent<PhysicalEquipmentDetails>();
    const bool poster = details && details->equipmentType == EquipmentType::Poster;
    const engine::Vec3 axis = poster ? copy->right() : copy->up();
    copy->setRotation(engine::Quat::angleAxis(10.0f, axis) * copy->rotation());
}

// Clearing the copy and its placing script is enough to make a later Click_Button_Locate return
// early, although currentEquipment still points at the entry.
void InventoryManager::CancelLocating() {
    setMode(Mode::Free);
    if (engine::SceneObject* copy = CreatedObject.get()) world().destroy(*copy);
    showLocating(false);
    CreatedObject = {};
    currentPlacingScript = {};
}

void InventoryManager::SavetoSystem(engine::SceneObject& newOne, EquipmentScript& equipment) {
    if (!equipment.EquipmentDetail) return;
    const std::string& name = equipment.EquipmentDetail->Name;
    engine::SettingsStore& store = world().settings();
    // Slots are never reused; one past the highest is the next.
    const int32_t before = store.getInt(countKey(name), -1);
    if (before >= std::numeric_limits<int32_t>::max()) {
        engine::Log::warning("{} has no slot left to store a placement in", countKey(name));
        return;
    }
    // With no key stored, -1 gives slot 0; a stored 4 gives 5; a damaged -7 is raised to -1 first
    // and gives 0. The largest int was turned away above because adding 1 to it would overflow.
    const int32_t n = std::max(before, int32_t(-1)) + 1;
    store.setInt(countKey(name), n);
    const engine::Vec3 p = newOne.position(), r = newOne.eulerAngles(), s = newOne.localScale();
    const float pv[3] = {p.x, p.y, p.z}, rv[3] = {r.x, r.y, r.z}, sv[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i) store.setFloat(slotKey(name, n, kPosSuffix[i]), pv[i]);
    for (int i = 0; i < 3; ++i) store.setFloat(slotKey(name, n, kRotSuffix[i]), rv[i]);
    for (int i = 0; i < 3; ++i) store.setFloat(slotKey(name, n, kScaleSuffix[i]), sv[i]);
    // The piece remembers its slot so that RemovefromSystem can erase exactly these keys later.
    if (auto* details = newOne.getComponent<PhysicalEquipmentDetails>()) details->equipmentIndex = n;
}

void InventoryManager::RemovefromSystem(engine::SceneObject& oldOne, const std::string& name) {
    if (!EntryNamed(name)) {
        engine::Log::warning("\"{}\" is not in the catalogue; no stored placement removed", name);
        return;
    }
    engine::SettingsStore& store = world().settings();
    const auto erase = [&](int32_t n) {
        // Removes the nine values but leaves the count. With slots 0 to 2 used, erasing slot 1
        // leaves a gap that loading skips, and the next placement takes slot 3.
        for (const char* const* suffixes : {kPosSuffix, kRotSuffix, kScaleSuffix})
            for (int i = 0; i < 3; ++i) store.deleteKey(slotKey(name, n, suffixes[i]));
    };
    // The piece's own slot, not every slot that happens to hold the same position.
    if (const auto* details = oldOne.getComponent<PhysicalEquipmentDetails>(); details && details->Name == name) {
        erase(details->equipmentIndex);
        return;
    }
    // Reached when the object has no details or they carry another name. The slot is then found by
    // position, compared exactly, and the first match alone is erased.
    const int32_t c = readSlotCount(world(), name);
    const engine::Vec3 p = oldOne.position();
    for (int32_t n = 0; n <= c; ++n) {
        const std::string kx = slotKey(name, n, kPosSuffix[0]);
        if (!store.hasKey(kx)) continue;
        if (store.getFloat(kx) == p.x && store.getFloat(slotKey(name, n, kPosSuffix[1])) == p.y &&
            store.getFloat(slotKey(name, n, kPosSuffix[2])) == p.z) {
            erase(n);
            return;
        }
    }
}

void InventoryManager::LoadBuiltObjects() {
    engine::SettingsStore& store = world().settings();
    const engine::Vec3 ownPos = object().position(), ownRot = object().eulerAngles(), ownScale = object().localScale();
    // Stands in for a missing rotation or scale value, taken from the manager's own transform. The
    // rows are position, rotation, scale, in the order of the suffix table below.
    const float fallback[3][3] = {{ownPos.x, ownPos.y, ownPos.z}, {ownRot.x, ownRot.y, ownRot.z},
                                  {ownScale.x, ownScale.y, ownScale.z}};
    const char* const* suffixes[3] = {kPosSuffix, kRotSuffix, kScaleSuffix};
    for (const auto& e : Inventories) {
        const EquipmentScript* entry = e.get();
        const PhysicalEquipmentDetails* d = entry ? entry->EquipmentDetail.get() : nullptr;
        if (!d || !d->Template) continue;
        const std::string& name = d->Name;
        const int32_t c = readSlotCount(world(), name);
        for (int32_t n = 0; n <= c; ++n) {
            // A slot is live when its position is there; taking a piece back removed it.
            if (!store.hasKey(slotKey(name, n, kPosSuffix[0])) || !store.hasKey(slotKey(name, n, kPosSuffix[1])) ||
                !store.hasKey(slotKey(name, n, kPosSuffix[2])))
                continue;
            float v[3][3];
            bool finite = true;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i) {
                    v[k][i] = store.getFloat(slotKey(name, n, suffixes[k][i]), fallback[k][i]);
                    // One infinite or not-a-number value among the nine drops the whole placement
                    // from the scene; its keys stay in the store.
                    finite = finite && std::isfinite(v[k][i]);
                }
            if (!finite) {
                engine::Log::warning("Stored placement {}{} holds a value that is not a number; it is left out", name, n);
                continue;
            }
            engine::SceneObject& copy = world().instantiate(d->Template, {v[0][0], v[0][1], v[0][2]},
                                                            engine::Quat::euler(v[1][0], v[1][1], v[1][2]), shop.get());
            // Built as placed: solid, on the default layer, with no placing parts to take off.
            copy.setLayer(0);
            copy.setLocalScale({v[2][0], v[2][1], v[2][2]});
            if (auto* details = copy.getComponent<PhysicalEquipmentDetails>()) {
                // Ties the rebuilt piece to the slot it came from, so taking it back erases that
                // slot and not another copy's.
                details->equipmentIndex = n;
                details->LoadProfile();
            }
            CurrentEquipmentList.push_back(copy.ref());
        }
    }
}

}  // namespace Kestrelway
