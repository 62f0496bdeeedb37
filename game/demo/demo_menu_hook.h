#pragma once
// Attract mode from the very start: with --demo and no --scene the game opens on the main menu,
// and the demo driver is put there too, so it presses its way into the campaign as a player would.

#include "engine/core/service.h"

namespace game {

class DemoMenuHook : public engine::Service {
public:
    void sceneLoaded(engine::World& world) override;
};

}  // namespace game
