#pragma once
// Plays a soldier's animator from what he does: walking or running as fast as his agent moves,
// the shot from the shoulder each time his missile leaves, and nothing once he is blown apart
// (his limbs are physics pieces then).

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Animator;
class NavAgent;
class ParticleEffect;
}  // namespace engine

namespace Campaign {

class CharacterAI;

class CharacterMotion : public engine::Component {
public:
    // Speeds (m/s) above which he walks and runs.
    float walkSpeed = 0.2f;
    float runSpeed = 2.5f;
    // Played as each missile leaves: the flash at the tube's mouth and the blast out of its back.
    engine::Ref<engine::ParticleEffect> muzzleFlash;
    engine::Ref<engine::ParticleEffect> backBlast;

    void start() override;
    void update() override;

private:
    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::NavAgent> agent_;
    engine::Ref<CharacterAI> ai_;
    float lastShot_ = 0;
};

}  // namespace Campaign
