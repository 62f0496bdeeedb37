#pragma once
// Sends every townsperson home in the evening and out again in the morning; the clock is
// checked every 10 seconds of game time.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <vector>

namespace Kestrelway {

class CivilianController;

class NPCManager : public engine::Component {
public:
    static inline engine::Ref<NPCManager> Instance;

    std::vector<engine::Ref<CivilianController>> Civilians;
    bool SendEveryoneToHome = false;
    float GoingOutHour = 8;
    float GoingHomeHour = 20;

    void awake() override;
    void start() override;

    void CheckTimeAndDecide();

    static void registerOperations(engine::OperationTableBuilder<NPCManager>& ops);
};

}  // namespace Kestrelway
