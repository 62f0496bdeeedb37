/*
 * Compares the town clock with two hour marks and gives the listed civilians one order, to go home
 * or to come out. SendEveryoneToHome remembers the last order, so a repeated check between changes
 * does nothing.
 */
#include "game/kestrelway/town/npc_manager.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "game/kestrelway/town/city_points_manager.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/day_night_manager.h"

namespace Kestrelway {

void NPCManager::registerOperations(engine::OperationTableBuilder<NPCManager>& ops) {
    ops.add("CheckTimeAndDecide", &NPCManager::CheckTimeAndDecide);
}

void NPCManager::awake() { engine::setInstance(Instance, *this); }

void NPCManager::start() { invokeRepeating("CheckTimeAndDecide", 10, 10); }

void NPCManager::CheckTimeAndDecide() {
    DayNightManager* clock = DayNightManager::Instance.get();
    if (!clock) {
        engine::Log::warning("NPCManager: no clock in the scene; the townsfolk keep wandering");
        return;
    }
    const float t = clock->time;
    const float home = GoingHomeHour * 3600.0f;
    const float out = GoingOutHour * 3600.0f;
    // The clock counts seconds: hour 20 becomes 72000. At 3 in the morning (10800) neither branch
    // runs, so whoever was sent home stays there until the clock passes GoingOutHour.
    if (t > home && !SendEveryoneToHome) {
        CityPointsManager* points = CityPointsManager::Instance.get();
        for (auto& c : Civilians) {
            CivilianController* civilian = c.get();
            if (!civilian) continue;
            engine::SceneObject* door = points ? points->GetRandomDoor() : nullptr;
            if (!door) {
                engine::Log::warning("NPCManager: no house door for {}; it stays out tonight", civilian->Name);
                continue;
            }
            civilian->GoToHome(door);
        }
        // Set even when a civilian found no door, so neither the search nor its warning is
        // repeated at the next check.
        SendEveryoneToHome = true;
    } else if (t > out && t < home && SendEveryoneToHome) {
        for (auto& c : Civilians) {
            if (CivilianController* civilian = c.get()) civilian->OutFromHome();
        }
        SendEveryoneToHome = false;
    }
}

}  // namespace Kestrelway
