#pragma once
// Runs the car's driving model once per physics step.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Ironrunner {

class CarController;

class PlayerInput : public engine::Component {
public:
    void awake() override;
    void fixedUpdate() override;

    engine::Ref<CarController> _carController;
};

}  // namespace Ironrunner
