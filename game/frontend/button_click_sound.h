#pragma once
// The click of a pressed control.

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/operations.h"
#include "engine/core/ref.h"

namespace Campaign {

class ButtonClickSound : public engine::Component {
public:
    // Plays `audio` from its start (a click cuts off the one before).
    void Click();

    static void registerOperations(engine::OperationTableBuilder<ButtonClickSound>& ops);

    engine::Ref<engine::AudioSource> audio;
};

}  // namespace Campaign
