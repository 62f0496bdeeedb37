#pragma once
// A campaign level's vehicle configuration: control scheme, starting camera, radar and
// weapons. Applied once on the first frame.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/ironrunner/types.h"

namespace engine {
class World;
}

namespace Ironrunner {

class CarSystemManager : public engine::Component {
public:
    static inline engine::Ref<CarSystemManager> Instance;

    // The scheme a level starts in: touch controls on a touch screen (or when the player asked
    // for them with --controls touch, which marks the display as one), else keyboard and mouse.
    static ControllerType ControllerTypeFor(engine::World& world);

    void awake() override;
    void start() override;

    // The rig picked by `cameraType` (not by later switches); null when that rig is unset.
    engine::SceneObject* GetCamera() const;

    ControllerType controllerType = ControllerType::KeyboardMouse;
    CameraType cameraType = CameraType::Interior_FPS;
    bool ShowRadar = true;
    engine::Ref<engine::SceneObject> cameraFPS;
    engine::Ref<engine::SceneObject> cameraTPS;
    bool isWeaponsActive = true;
};

}  // namespace Ironrunner
