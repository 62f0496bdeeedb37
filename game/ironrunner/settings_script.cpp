/*
 * Fills the settings controls from the stored values and writes the player's changes back. Each
 * setup method first shows the value without notifying and then adds its listener, so showing a
 * stored value neither saves it again nor plays the click. Start sets up quality and sound; the
 * look sensitivity slider is set up by a separate call from outside. The change handlers store the
 * value, and those for quality and sound also apply it at once and play the click.
 */
#include "game/ironrunner/settings_script.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/render/render_service.h"
#include "engine/ui/selectable.h"
#include "game/common/stored_keys.h"
#include "game/frontend/button_click_sound.h"

namespace Ironrunner {

namespace {


}  // namespace

void SettingsScript::start() {
    AddQualityOptions();
    GetMusicToggle();
}

void SettingsScript::AddQualityOptions() {
    engine::Dropdown* dropdown = DropDown_Quality.get();
    if (!dropdown) {
        engine::Log::warning("Vehicle settings: no quality dropdown");
        return;
    }
    auto* render = world().service<engine::RenderService>();
    if (!render) {
        engine::Log::warning("Vehicle settings: no renderer, so no quality levels to offer");
        return;
    }
    dropdown->addOptions(render->qualityNames());

    auto& store = world().settings();
    // The default of -1 marks a key that was never written, so level 0 still counts as a choice.
    if (store.getInt(game::keys::kQuality, -1) == -1) {
        // Never chosen: show what runs now and store nothing until the player picks.
        dropdown->setValueWithoutNotify(render->qualityLevel());
    } else {
        const int stored = store.getInt(game::keys::kQuality, 0);
        render->setQualityLevel(stored, true);
        // The option's index doubles as the quality level, so the list must keep the renderer's
        // order.
        dropdown->setValueWithoutNotify(stored);
    }
    dropdown->refreshShownValue();
    dropdown->onValueChanged.addListener(*this, [this](int) {
        if (engine::Dropdown* d = DropDown_Quality.get()) SelectQualityLevel(*d);
    });
}

void SettingsScript::GetMusicToggle() {
    engine::Toggle* toggle = Toggle_SoundFX.get();
    if (!toggle) {
        engine::Log::warning("Vehicle settings: no sound toggle");
        return;
    }
    // A missing key counts as on. This sets the tick alone; the volume changes in ChangeMusic.
    toggle->setIsOnWithoutNotify(world().settings().getInt(game::keys::kMusic, 1) == 1);
    toggle->onValueChanged.addListener(*this, [this](bool) {
        if (engine::Toggle* t = Toggle_SoundFX.get()) ChangeMusic(*t);
    });
}

// Calling this twice would add a second listener, so it is meant for one call per panel.
void SettingsScript::GetMouseSlider() {
    engine::Slider* slider = Slider_Mouse.get();
    if (!slider) {
        engine::Log::warning("Vehicle settings: no look sensitivity slider");
        return;
    }
    slider->setValueWithoutNotify(world().settings().getFloat(game::keys::kMouseSensitivity, 1.0f));
    slider->onValueChanged.addListener(*this, [this](float) {
        if (engine::Slider* s = Slider_Mouse.get()) ChangeMouse(*s);
    });
}

void SettingsScript::SelectQualityLevel(engine::Dropdown& dropdown) {
    // Stored first, so the choice is kept even when there is no renderer to apply it.
    world().settings().setInt(game::keys::kQuality, dropdown.value());
    if (auto* render = world().service<engine::RenderService>()) render->setQualityLevel(dropdown.value(), true);
    playClick();
}

void SettingsScript::ChangeMusic(engine::Toggle& toggle) {
    world().settings().setInt(game::keys::kMusic, toggle.isOn() ? 1 : 0);
    // Acts on the master volume, so it silences effects as well as music.
    if (auto* audio = world().service<engine::AudioService>()) audio->setMasterVolume(toggle.isOn() ? 1.0f : 0.0f);
    playClick();
}

void SettingsScript::ChangeMouse(engine::Slider& slider) { world().settings().setFloat(game::keys::kMouseSensitivity, slider.value()); }

// Silent when the panel's object carries no click component.
void SettingsScript::playClick() {
    // Through the click's named operation, the one its buttons are bound to.
    if (auto* click = object().getComponent<Campaign::ButtonClickSound>()) click->callOperation("Click");
}

}  // namespace Ironrunner
