#pragma once
// A settings panel of look sensitivity, sound on and off, and difficulty, each read from and
// written to the stored settings.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"

#include <string>
#include <vector>

namespace Kestrelway {

class SettingsScript : public engine::Component {
public:
    void start() override;

    void ChangeMouse(engine::Slider& slider);
    void ChangeMusic(engine::Toggle& toggle);
    void SelectDifficulty(engine::Dropdown& dropdown);
    void GetMouseSlider();
    void GetMusicToggle();
    void AddDifficultyOptions();

    std::vector<std::string> Difficulties;
    engine::Ref<engine::Slider> Slider_Mouse;
    engine::Ref<engine::Dropdown> DropDown_Difficulty;
    engine::Ref<engine::Toggle> Toggle_SoundFX;
};

}  // namespace Kestrelway
