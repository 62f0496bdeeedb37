#pragma once
// The melee enemy's bat: a trigger volume that hurts the car it touches during a swing.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>

namespace engine {
class AudioSource;
}

namespace Campaign {

class Bat : public engine::Component {
public:
    int32_t damage = 10;
    engine::Ref<engine::AudioSource> audio;

    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace Campaign
