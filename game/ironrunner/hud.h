#pragma once
// Speed read-out with a unit choice, a controls-help panel, a sound switch and a pause panel.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <string>

namespace engine {
class Text;
class Toggle;
}  // namespace engine

namespace Ironrunner {

class CarController;

class HUD : public engine::Component {
public:
    void start() override;
    void lateUpdate() override;

    void UseMPHToggle(bool value);
    void UseKPHToggle(bool value);
    void ToggleSound(bool value);
    void ToggleControlsUi(bool value);
    void TogglePause(bool value);

    engine::Ref<engine::Text> _speedText;
    engine::Ref<CarController> _carController;
    engine::Ref<engine::SceneObject> _controlsUiPanel;
    engine::Ref<engine::SceneObject> _pausePanel;
    engine::Ref<engine::SceneObject> _speedTextPanel;
    engine::Ref<engine::Toggle> _mphToggle;
    engine::Ref<engine::Toggle> _kphToggle;
    std::string _speedType = " KPH";
};

}  // namespace Ironrunner
