#include "game/frontend/settings_script.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"

namespace Kestrelway {

namespace {
constexpr std::string_view kMouseKey = "MouseSensivity";
constexpr std::string_view kMusicKey = "Music";
constexpr std::string_view kDifficultyKey = "Difficulty";
}  // namespace

void SettingsScript::start() {
    AddDifficultyOptions();
    GetMouseSlider();
    GetMusicToggle();
}

void SettingsScript::ChangeMouse(engine::Slider& slider) { world().settings().setFloat(kMouseKey, slider.value()); }

void SettingsScript::ChangeMusic(engine::Toggle& toggle) {
    bool on = toggle.isOn();
    world().settings().setInt(kMusicKey, on ? 1 : 0);
    if (auto* audio = world().service<engine::AudioService>()) {
        audio->setMasterVolume(on ? 1.0f : 0.0f);
    } else {
        engine::Log::warning("Settings: no sound service to switch {}", on ? "on" : "off");
    }
}

void SettingsScript::SelectDifficulty(engine::Dropdown& dropdown) {
    engine::Log::info(std::to_string(dropdown.value()));
    world().settings().setInt(kDifficultyKey, dropdown.value());
}

void SettingsScript::AddDifficultyOptions() {
    engine::Dropdown* dropdown = DropDown_Difficulty.get();
    if (!dropdown) {
        engine::Log::warning("Settings on {}: no difficulty dropdown", object().name);
        return;
    }
    dropdown->addOptions(Difficulties);
    int stored = world().settings().getInt(kDifficultyKey, 1);
    dropdown->setValue(stored);
    dropdown->refreshShownValue();
    dropdown->onValueChanged.addListener(*this, [this, dropdown](int) { SelectDifficulty(*dropdown); });
    dropdown->setValue(stored == -1 ? 0 : stored);
}

void SettingsScript::GetMouseSlider() {
    engine::Slider* slider = Slider_Mouse.get();
    if (!slider) {
        engine::Log::warning("Settings on {}: no look sensitivity slider", object().name);
        return;
    }
    slider->setValue(world().settings().getFloat(kMouseKey, 1.0f));
    slider->onValueChanged.addListener(*this, [this, slider](float) { ChangeMouse(*slider); });
}

void SettingsScript::GetMusicToggle() {
    engine::Toggle* toggle = Toggle_SoundFX.get();
    if (!toggle) {
        engine::Log::warning("Settings on {}: no sound toggle", object().name);
        return;
    }
    toggle->setIsOn(world().settings().getInt(kMusicKey, 1) == 1);
    toggle->onValueChanged.addListener(*this, [this, toggle](bool) { ChangeMusic(*toggle); });
}

}  // namespace Kestrelway
