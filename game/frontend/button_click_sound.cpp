/*
 * Restarts a control's click sound from its beginning and offers that action by name in the
 * operation table.
 */
#include "game/frontend/button_click_sound.h"

#include "engine/core/log.h"

namespace Campaign {

void ButtonClickSound::Click() {
    engine::AudioSource* source = audio.get();
    // A control without a source stays usable: the press only logs a warning.
    if (!source) {
        engine::Log::warning("ButtonClickSound on {} has no sound source", object().name);
        return;
    }
    source->stop();
    source->setTime(0);
    source->play();
}

void ButtonClickSound::registerOperations(engine::OperationTableBuilder<ButtonClickSound>& ops) {
    ops.add("Click", &ButtonClickSound::Click);
}

}  // namespace Campaign
