/*
 * Finds the car's controller on its own object at wake-up and calls its Move once per physics
 * step, doing nothing without one.
 */
#include "game/ironrunner/player_input.h"

#include "engine/core/log.h"
#include "game/ironrunner/car_controller.h"

namespace Ironrunner {

void PlayerInput::awake() {
    _carController = object().getComponent<CarController>();
    if (!_carController) engine::Log::warning("PlayerInput on \"{}\": no CarController on the object", object().name);
}

void PlayerInput::fixedUpdate() {
    if (CarController* car = _carController.get()) car->Move();
}

}  // namespace Ironrunner
