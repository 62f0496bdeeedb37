#pragma once
// The vehicle screen's settings panel: quality level (stored under its own key), sound and
// look sensitivity (shared with the front end's settings).

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Dropdown;
class Slider;
class Toggle;
}  // namespace engine

namespace Ironrunner {

class SettingsScript : public engine::Component {
public:
    void start() override;

    void AddQualityOptions();
    void GetMusicToggle();
    void GetMouseSlider();
    void SelectQualityLevel(engine::Dropdown& dropdown);
    void ChangeMusic(engine::Toggle& toggle);
    void ChangeMouse(engine::Slider& slider);

    engine::Ref<engine::Slider> Slider_Mouse;
    engine::Ref<engine::Dropdown> DropDown_Quality;
    engine::Ref<engine::Toggle> Toggle_SoundFX;

private:
    void playClick();
};

}  // namespace Ironrunner
