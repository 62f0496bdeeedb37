#include "game/ironrunner/speedometer_script.h"

#include "engine/core/math.h"
#include "game/ironrunner/car_controller.h"

#include <cmath>

namespace Ironrunner {

void SpeedometerScript::fixedUpdate() {
    CarController* car = CarController::Instance.get();
    if (!car) return;  // exploded: the needle stays where it fell
    const float speed = car->CurrentSpeed();
    // A car tuned with no top speed pins the needle as soon as it moves.
    float share = car->_topSpeed > 0 ? speed / car->_topSpeed : (speed > 0 ? 1.0f : 0.0f);
    share = std::isfinite(share) ? engine::mathf::clamp01(share) : 0.0f;
    const float angle = minRotation + (maxRotation - minRotation) * share;
    object().setRotation(engine::Quat::euler(0, 0, angle));
}

}  // namespace Ironrunner
