/*
 * Adds the driver only when the demo option is on, the main menu is the active scene and the world
 * holds none yet, so repeated loads add no second one.
 */
#include "game/demo/demo_menu_hook.h"

#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/demo/demo_driver.h"
#include "game/frontend/front_scenes.h"

namespace game {

void DemoMenuHook::sceneLoaded(engine::World& world) {
    if (!launchOptions().demo) return;
    if (world.scenes().activeScene().name != frontend::kMainMenuScene) return;
    if (world.findComponentOfType<DemoDriver>()) return;
    world.createObject("Demo Driver").addComponent<DemoDriver>();
    world.flushCreated();
}

}  // namespace game
