/*
 * Applies a level's vehicle settings once at start: the canvas layout and cursor for the control
 * scheme, the starting camera and whether weapons are available. awake publishes the instance,
 * through which CarController reads the scheme on each step and finds the camera rigs when the car
 * explodes.
 */
#include "game/ironrunner/car_system_manager.h"

#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gun_controller.h"

namespace Ironrunner {

ControllerType CarSystemManager::ControllerTypeFor(engine::World& world) {
    return world.display().touchDevice ? ControllerType::Mobile : ControllerType::KeyboardMouse;
}

void CarSystemManager::awake() { engine::setInstance(Instance, *this); }

void CarSystemManager::start() {
    // The canvas may be absent; the cursor, camera and weapon settings are still applied then.
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (controllerType == ControllerType::Mobile) {
        if (canvas) canvas->Configure_For_Mobile();
    } else {
        if (canvas) canvas->Configure_For_PCConsole();
        auto* input = world().service<engine::InputService>();
        if (input) input->setCursorVisible(false);
        if (canvas && canvas->button_HandBrake) canvas->button_HandBrake->object().setActive(false);
        if (input) input->setCursorState(engine::CursorState::Locked);
    }

    const bool outside = cameraType == CameraType::Outdoor_TPS;
    // The rigs get opposite states, so only one view starts active.
    if (cameraFPS) cameraFPS->setActive(!outside);
    if (cameraTPS) cameraTPS->setActive(outside);

    // Weapons are only ever switched off here; nothing turns them on.
    if (!isWeaponsActive) {
        if (GunController* guns = GunController::Instance.get()) guns->DeactivateWeapons();
    }
}

engine::SceneObject* CarSystemManager::GetCamera() const {
    return cameraType == CameraType::Outdoor_TPS ? cameraTPS.get() : cameraFPS.get();
}

}  // namespace Ironrunner
