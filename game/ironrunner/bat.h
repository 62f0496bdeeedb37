#pragma once
// The melee enemy's bat: a trigger volume that hurts the car it touches during a swing.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <vector>

namespace engine {
class AudioSource;
}

namespace Campaign {

class Bat : public engine::Component {
public:
    int32_t damage = 10;
    engine::Ref<engine::AudioSource> audio;

    void onTriggerEnter(engine::Collider& other) override;
    // A new swing: whoever it strikes is hurt once more. Called as the hit volume comes on.
    void BeginSwing();

private:
    // Colliders the current swing has entered. A car is built of several colliders and a swing
    // passes through all of them: the first one struck counts, the others of the same car do not
    // (the same collider entered again does).
    std::vector<engine::Ref<engine::Collider>> struck_;
};

}  // namespace Campaign
