#include "game/kestrelway/advanced_game_manager.h"

#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "game/common/launch_options.h"

namespace Kestrelway {

ControllerType AdvancedGameManager::ControllerTypeFor(engine::World& world) {
    const game::LaunchOptions& launch = game::launchOptions();
    if (launch.controls == game::ControlsChoice::Keyboard) return ControllerType::PC;
    if (launch.controls == game::ControlsChoice::Touch || world.display().touchDevice) return ControllerType::Mobile;
    return ControllerType::PC;
}

ControllerType AdvancedGameManager::CurrentControllerType(engine::World& world) {
    if (AdvancedGameManager* manager = Instance.get()) return manager->controllerType;
    return ControllerTypeFor(world);
}

void AdvancedGameManager::awake() {
    engine::setInstance(Instance, *this);
    // A switched-off need drains nothing, whatever speed the scene gave it.
    if (!ThirstActive) ThirstSpeed = 0;
    if (!HungrinessActive) HungerSpeed = 0;
}

}  // namespace Kestrelway
