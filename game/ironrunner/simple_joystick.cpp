/*
 * Publishes this stick as the shared instance, then wakes the base.
 */
#include "game/ironrunner/simple_joystick.h"

#include "engine/core/single_instance.h"

namespace Ironrunner {

void SimpleJoystick::awake() {
    engine::setInstance(Instance, *this);
    wakeStick();
}

}  // namespace Ironrunner
