/*
 * Ties the settings panel's three controls to the stored settings. start() fills each control from
 * the store, with a default where nothing is stored, and attaches a listener; from then on a
 * change in the control runs the matching Change or Select method, which writes the value back. A
 * control that is not set in the scene is logged and skipped, so the others still work.
 */
#include "game/frontend/settings_script.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/common/stored_keys.h"

namespace Kestrelway {

namespace {
}  // namespace

void SettingsScript::start() {
    AddDifficultyOptions();
    GetMouseSlider();
    GetMusicToggle();
}

void SettingsScript::ChangeMouse(engine::Slider& slider) { world().settings().setFloat(game::keys::kMouseSensitivity, slider.value()); }

void SettingsScript::ChangeMusic(engine::Toggle& toggle) {
    bool on = toggle.isOn();
    world().settings().setInt(game::keys::kMusic, on ? 1 : 0);
    // The choice is already stored by now, so it is kept even with no sound service to act on it.
    if (auto* audio = world().service<engine::AudioService>()) {
        audio->setMasterVolume(on ? 1.0f : 0.0f);
    } else {
        engine::Log::warning("Settings: no sound service to switch {}", on ? "on" : "off");
    }
}

void SettingsScript::SelectDifficulty(engine::Dropdown& dropdown) {
    engine::Log::info(std::to_string(dropdown.value()));
    world().settings().setInt(game::keys::kDifficulty, dropdown.value());
}

void SettingsScript::AddDifficultyOptions() {
    engine::Dropdown* dropdown = DropDown_Difficulty.get();
    if (!dropdown) {
        engine::Log::warning("Settings on {}: no difficulty dropdown", object().name);
        return;
    }
    dropdown->addOptions(Difficulties);
    int stored = world().settings().getInt(game::keys::kDifficulty, 1);
    // Set before the listener is attached, so restoring the value does not run SelectDifficulty.
    dropdown->setValue(stored);
    dropdown->refreshShownValue();
    dropdown->onValueChanged.addListener(*this, [this, dropdown](int) { SelectDifficulty(*dropdown); });
    // A stored -1 selects entry 0. The listener is attached by now, so a change notice raised here
    // reaches SelectDifficulty and is stored.
    dropdown->setValue(stored == -1 ? 0 : stored);
}

void SettingsScript::GetMouseSlider() {
    engine::Slider* slider = Slider_Mouse.get();
    if (!slider) {
        engine::Log::warning("Settings on {}: no look sensitivity slider", object().name);
        return;
    }
    slider->setValue(world().settings().getFloat(game::keys::kMouseSensitivity, 1.0f));
    slider->onValueChanged.addListener(*this, [this, slider](float) { ChangeMouse(*slider); });
}

void SettingsScript::GetMusicToggle() {
    engine::Toggle* toggle = Toggle_SoundFX.get();
    if (!toggle) {
        engine::Log::warning("Settings on {}: no sound toggle", object().name);
        return;
    }
    // Only a stored 1 counts as on; a missing setting defaults to it.
    toggle->setIsOn(world().settings().getInt(game::keys::kMusic, 1) == 1);
    toggle->onValueChanged.addListener(*this, [this, toggle](bool) { ChangeMusic(*toggle); });
}

}  // namespace Kestrelway
