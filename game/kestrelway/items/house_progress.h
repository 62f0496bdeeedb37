#pragma once
// What the player has already done in the house before a task asked for it. A task of the chain
// names this object and one of its operations as its start message; the operation reports the
// earlier events to the task list once the task is running, so a key picked up, a stain swept or
// a box binned before its task came along still counts, and the chain cannot get stuck.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <string>
#include <vector>

namespace Kestrelway {

struct HouseItems;
class ItemScript;
class DoorScript;

inline constexpr const char* kHouseProgressName = "House Progress";

class HouseProgress : public engine::Component {
public:
    static void registerOperations(engine::OperationTableBuilder<HouseProgress>& ops);

    // Listens to the house's notes and bin.
    void Watch(const HouseItems& items);

    void CatchUpKey();
    void CatchUpDoor();
    void CatchUpNote();
    void CatchUpDirt();
    void CatchUpBin();
    void CatchUpSeller();

    int notesRead = 0;
    int binned = 0;

private:
    // The task is marked running only after its start message: report on the next frame.
    void reportSoon(std::string objective, int times);
    engine::Routine report(std::string objective, int times);

    std::vector<engine::Ref<engine::SceneObject>> dirt_;
    std::vector<engine::Ref<DoorScript>> frontDoors_;
    int dirtTotal_ = 0;
};

}  // namespace Kestrelway
