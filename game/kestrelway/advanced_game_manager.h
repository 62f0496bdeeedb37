#pragma once
// Town life's game manager: the control scheme, whether hunger and thirst run and how fast, and
// what the player is doing right now (walking, reading, in a shop...). Every town-life component
// asks it rather than deciding for itself.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/kestrelway/hero/kestrelway_types.h"

namespace engine {
class World;
}

namespace Kestrelway {

class AdvancedGameManager : public engine::Component {
public:
    static inline engine::Ref<AdvancedGameManager> Instance;

    // A touch device, or `--controls touch`, plays with the on-screen controls; `--controls
    // keyboard` and every other desktop with keyboard and mouse. The campaign decides the same way.
    static ControllerType ControllerTypeFor(engine::World& world);
    // The manager's scheme, or the launch choice while there is no manager.
    static ControllerType CurrentControllerType(engine::World& world);

    void awake() override;

    ControllerType controllerType = ControllerType::PC;
    bool HungrinessActive = false;
    bool ThirstActive = false;
    float HungerSpeed = 1;  // fullness lost per hunger tick
    float ThirstSpeed = 2;  // hydration lost per thirst tick
    Mode CurrentMode = Mode::Free;
};

}  // namespace Kestrelway
