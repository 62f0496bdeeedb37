#pragma once
// A pickup lying in the level: the car drives through its trigger volume to refuel or to take
// ammunition; each pickup is used once.

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "game/ironrunner/types.h"

#include <cstdint>

namespace Ironrunner {

class CollactableScript : public engine::Component {
public:
    CollactableType collactableType = CollactableType::Gasoline;
    int32_t Amount = 0;
    engine::AudioClipRef audioClip;

    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace Ironrunner
