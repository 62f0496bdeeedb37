#pragma once
// The vehicle screen's on-screen stick (the design both play modes share is in the common
// touch stick).

#include "engine/core/ref.h"
#include "game/common/touch_stick.h"
#include "game/ironrunner/types.h"

namespace Ironrunner {

class SimpleJoystick : public game::TouchStick<ControlMovementDirection> {
public:
    static inline engine::Ref<SimpleJoystick> Instance;

    void awake() override;
};

}  // namespace Ironrunner
