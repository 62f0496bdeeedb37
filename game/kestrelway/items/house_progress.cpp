/*
 * Keeps evidence of what was done in the house and replays it as CheckTask calls when a CatchUp
 * operation runs. Watch has to come first: it subscribes to the notes and the bin and takes the
 * references to the dirt and front doors that later checks read. An operation turns its evidence
 * into an objective name and a count, and reportSoon starts a routine that makes that many calls
 * one frame later.
 */
#include "game/kestrelway/items/house_progress.h"

#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/items/doors.h"
#include "game/kestrelway/items/house_items.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/seller_script.h"

#include <algorithm>

namespace Kestrelway {

void HouseProgress::registerOperations(engine::OperationTableBuilder<HouseProgress>& ops) {
    ops.add("CatchUpKey", &HouseProgress::CatchUpKey);
    ops.add("CatchUpDoor", &HouseProgress::CatchUpDoor);
    ops.add("CatchUpNote", &HouseProgress::CatchUpNote);
    ops.add("CatchUpDirt", &HouseProgress::CatchUpDirt);
    ops.add("CatchUpBin", &HouseProgress::CatchUpBin);
    ops.add("CatchUpSeller", &HouseProgress::CatchUpSeller);
}

void HouseProgress::Watch(const HouseItems& items) {
    for (ItemScript* note : items.notes) {
        if (note) note->eventToInvokeWhenInteract.addListener(*this, [this] { ++notesRead; });
    }
    // The bin raises this event once per accepted deposit, so the counter equals the number of
    // boxes taken.
    if (items.bin) items.bin->eventToInvokeWhenInteract.addListener(*this, [this] { ++binned; });
    for (ItemScript* d : items.dirt)
        if (d) dirt_.push_back(d->object().ref());
    dirtTotal_ = int(dirt_.size());
    for (DoorScript* d : {items.frontLeft, items.frontRight})
        if (d) frontDoors_.push_back(engine::Ref<DoorScript>(*d));
}

void HouseProgress::CatchUpKey() {
    const HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    if (hero && std::count(hero->Keys_Grabbed.begin(), hero->Keys_Grabbed.end(), kFrontDoorKeyID) > 0)
        reportSoon("Front Door Key", 1);
}

void HouseProgress::CatchUpDoor() {
    // One unlocked leaf is enough, and with no doors watched nothing is reported.
    const bool open = std::any_of(frontDoors_.begin(), frontDoors_.end(), [](const auto& d) { return d && !d->isLocked; });
    if (open) reportSoon("Front Door", 1);
}

void HouseProgress::CatchUpNote() {
    if (notesRead > 0) reportSoon("Read", 1);
}

void HouseProgress::CatchUpDirt() {
    // A reference that no longer resolves counts as swept: with 5 watched and 2 still alive,
    // "Dirt" is reported 3 times.
    const int left = int(std::count_if(dirt_.begin(), dirt_.end(), [](const auto& r) { return bool(r); }));
    reportSoon("Dirt", dirtTotal_ - left);
}

void HouseProgress::CatchUpBin() { reportSoon("Bin", binned); }

void HouseProgress::CatchUpSeller() {
    if (world().settings().getInt(kMetSellerKey, 0) != 0) reportSoon("Seller", 1);
}

// A count of zero starts no routine, so callers can pass their tally unchecked.
void HouseProgress::reportSoon(std::string objective, int times) {
    if (times > 0) startRoutine(report(std::move(objective), times));
}

engine::Routine HouseProgress::report(std::string objective, int times) {
    co_await engine::NextFrame{};
    for (int i = 0; i < times; ++i) {
        if (TaskManager* tasks = TaskManager::Instance.get()) tasks->CheckTask(objective);
    }
}

}  // namespace Kestrelway
