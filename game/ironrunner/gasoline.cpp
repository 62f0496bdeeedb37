/*
 * Keeps the tank's level and mirrors it on the vehicle screen. Each fixed step raises a negative
 * level to zero, redraws number and bar, and sounds the warning if the tank is dry; a refill caps
 * the level and redraws at once.
 */
#include "game/ironrunner/gasoline.h"

#include "engine/audio/audio.h"
#include "engine/core/single_instance.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/ironrunner/game_canvas.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace Ironrunner {

namespace {

// Whole litres, as the fuel read-out shows them.
std::string wholeNumber(float value) { return fmt::format("{:.0f}", value); }

}  // namespace

void Gasoline::awake() { engine::setInstance(Instance, *this); }

void Gasoline::start() { ShowFuel(false); }

void Gasoline::ShowFuel(bool withBar) {
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (!canvas) return;
    if (engine::Slider* slider = canvas->Slider_CurrentFuel.get(); slider && withBar) {
        // The bar is a percentage: 30 of 60 gives 50. A capacity of 0 shows an empty bar instead
        // of dividing by zero.
        slider->setValue(FuelCapacity > 0 ? CurrentFuel * 100 / FuelCapacity : 0.0f);
    }
    if (engine::Text* text = canvas->Text_CurrentFuel.get()) text->text = wholeNumber(CurrentFuel);
}

void Gasoline::fixedUpdate() { UpdateGasolineIndicators(); }

void Gasoline::UpdateGasolineIndicators() {
    // Written as a negation so that NaN, which fails every comparison, becomes 0 too.
    if (!(CurrentFuel > 0)) CurrentFuel = 0;
    ShowFuel(true);
    // Asked every step, so the warning starts again each time it ends while the tank is dry.
    if (CurrentFuel == 0) Warning_Gasoline_Empty();
}

void Gasoline::Warning_Gasoline_Empty() {
    engine::AudioSource* source = audioSource_Gasoline.get();
    if (source && !source->isPlaying()) source->play();
}

void Gasoline::Add_Gassoline(float Amount, engine::AudioClipRef clip) {
    // Surplus is lost: 90 plus 25 with a capacity of 100 leaves 100.
    CurrentFuel = std::min(CurrentFuel + Amount, FuelCapacity);
    if (engine::AudioSource* source = audioSource_Gasoline.get()) {
        // The warning uses this same source, so it is cut off before the pickup sound starts.
        if (source->isPlaying()) source->stop();
        if (clip) source->playOneShot(clip);
    }
    ShowFuel(true);
}

}  // namespace Ironrunner
