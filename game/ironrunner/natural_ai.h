#pragma once
// Destructible natural scenery (trees, rocks): takes damage and, once spent, bursts into the
// physics pieces it is made of and leaves the radar.

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>

namespace Ironrunner {

class NaturalAI : public engine::Component {
public:
    int32_t Health = 100;
    bool isExploded = false;
    // Kept for the scene; the bursting does not touch it.
    engine::Ref<engine::Collider> MainCollider;

    static constexpr float kPieceLifetime = 10.0f;
    static constexpr float kObjectLifetime = 6.0f;

    void GetDamage(int Damage);
};

}  // namespace Ironrunner
