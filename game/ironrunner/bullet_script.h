#pragma once
// A machine-gun bullet: sparks on what it hits, knocks over collapsible scenery, hurts enemies
// and natural objects, and is gone 3 s after it was fired whatever it hit.

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"

#include <cstdint>

namespace Ironrunner {

class BulletScript : public engine::Component {
public:
    engine::ObjectTemplate explosionTemplate;
    int32_t DamagePower = 5;

    static constexpr float kLifetime = 3.0f;

    void start() override;
    void onContactEnter(const engine::Contact& contact) override;

    engine::Routine DestroyAfterLifetime();
};

}  // namespace Ironrunner
