#pragma once
// Turns the analogue speedometer's needle (the object it sits on) with the car's speed.

#include "engine/core/object.h"

namespace Ironrunner {

class SpeedometerScript : public engine::Component {
public:
    void fixedUpdate() override;

    float minRotation = 45;    // degrees at standstill
    float maxRotation = -225;  // degrees at the car's top speed
};

}  // namespace Ironrunner
