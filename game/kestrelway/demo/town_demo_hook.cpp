/*
 * Acts on every scene load but adds a driver only if the demo option is set, the town scene is
 * active and no driver exists, so repeated loads leave just one.
 */
#include "game/kestrelway/demo/town_demo_hook.h"

#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/frontend/front_scenes.h"
#include "game/kestrelway/demo/town_demo_driver.h"

namespace Kestrelway {

void TownDemoHook::sceneLoaded(engine::World& world) {
    if (!game::launchOptions().demo) return;
    if (world.scenes().activeScene().name != game::frontend::kTownLifeScene) return;
    if (world.findComponentOfType<TownDemoDriver>()) return;
    world.createObject("Town Demo Driver").addComponent<TownDemoDriver>();
    world.flushCreated();
}

}  // namespace Kestrelway
