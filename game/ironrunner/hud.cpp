/*
 * Each late update writes the car's speed with the chosen unit, while the other methods respond to
 * switches in the interface. The two unit toggles work as a pair: turning one on turns the other
 * off, and the read-out disappears when both are off. Pausing acts on time scale, audio, cursor
 * and interface selection together, and resuming resets all four.
 */
#include "game/ironrunner/hud.h"

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_service.h"
#include "game/ironrunner/car_controller.h"

#include <string>

namespace Ironrunner {

namespace {

constexpr float kMilesPerKilometre = 0.621371f;

void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (engine::SceneObject* p = o.get()) p->setActive(active);
}

}  // namespace

void HUD::start() {
    // Overwrites any unit set before start() runs.
    _speedType = " KPH";
    if (auto* input = world().service<engine::InputService>()) input->setCursorState(engine::CursorState::Locked);
}

void HUD::lateUpdate() {
    engine::Text* text = _speedText.get();
    CarController* car = _carController.get();
    if (!text || !car) return;
    // The car measures km/h; a read-out labelled in miles shows miles.
    const float speed = _speedType == " MPH" ? car->CurrentSpeed() * kMilesPerKilometre : car->CurrentSpeed();
    // The unit string carries its own leading space: 100 km/h in miles becomes 62.1 and reads "62
    // MPH".
    text->text = std::to_string(engine::mathf::roundToInt(speed)) + _speedType;
}

// Turning this off hides the panel only if neither toggle is on, and a missing toggle counts as
// off. _speedType keeps its last value, so the text goes on being updated behind the hidden panel.
void HUD::UseMPHToggle(bool value) {
    if (value) {
        setActive(_speedTextPanel, true);
        _speedType = " MPH";
        if (_kphToggle) _kphToggle->setIsOn(false);
    } else if (!(_kphToggle && _kphToggle->isOn()) && !(_mphToggle && _mphToggle->isOn())) {
        setActive(_speedTextPanel, false);
    }
}

void HUD::UseKPHToggle(bool value) {
    if (value) {
        setActive(_speedTextPanel, true);
        _speedType = " KPH";
        if (_mphToggle) _mphToggle->setIsOn(false);
    } else if (!(_kphToggle && _kphToggle->isOn()) && !(_mphToggle && _mphToggle->isOn())) {
        setActive(_speedTextPanel, false);
    }
}

void HUD::ToggleSound(bool value) {
    // Muting uses the master volume and pausing uses setPaused, so resuming does not undo a mute.
    if (auto* audio = world().service<engine::AudioService>()) audio->setMasterVolume(value ? 1.0f : 0.0f);
}

void HUD::ToggleControlsUi(bool value) { setActive(_controlsUiPanel, value); }

void HUD::TogglePause(bool value) {
    setActive(_pausePanel, value);
    auto* ui = world().service<engine::UiService>();
    auto* audio = world().service<engine::AudioService>();
    auto* input = world().service<engine::InputService>();
    if (value) {
        if (ui && _mphToggle) ui->setSelected(&_mphToggle->object());
        if (audio) audio->setPaused(true);
        world().time().timeScale = 0;
        if (input) input->setCursorState(engine::CursorState::Free);
    } else {
        if (ui) ui->clearSelected();
        if (audio) audio->setPaused(false);
        // Resuming sets the scale to 1 whatever it was before the pause.
        world().time().timeScale = 1;
        if (input) input->setCursorState(engine::CursorState::Locked);
    }
}

}  // namespace Ironrunner
