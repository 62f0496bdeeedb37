#pragma once
// With --demo, town life plays itself: when "TownLife" loads (from the command line, through the
// loading screen, or by a restart) the demo driver is put into it.

#include "engine/core/service.h"

namespace Kestrelway {

class TownDemoHook : public engine::Service {
public:
    void sceneLoaded(engine::World& world) override;
};

}  // namespace Kestrelway
