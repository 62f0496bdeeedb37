/*
 * Chooses a soldier's animations by watching his navigation speed and the AI's last firing time,
 * without steering either. It shuts itself down once the AI has exploded.
 */
#include "game/ironrunner/character_motion.h"

#include "engine/anim/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/effects.h"
#include "game/ironrunner/character_ai.h"

namespace Campaign {

void CharacterMotion::start() {
    animator_ = engine::Ref<engine::Animator>(object().getComponent<engine::Animator>());
    agent_ = engine::Ref<engine::NavAgent>(object().getComponent<engine::NavAgent>());
    ai_ = engine::Ref<CharacterAI>(object().getComponent<CharacterAI>());
    // Taking the current value keeps a preset firing time from playing as a shot on the first
    // update.
    if (CharacterAI* ai = ai_.get()) lastShot_ = ai->LastFiring_Time;
}

void CharacterMotion::update() {
    engine::Animator* animator = animator_.get();
    if (!animator) return;
    CharacterAI* ai = ai_.get();
    if (ai && ai->isExploded) {
        animator->setEnabled(false);
        setEnabled(false);
        return;
    }
    const engine::NavAgent* agent = agent_.get();
    // A missing or disabled agent counts as standing still.
    const float speed = agent && agent->enabled() ? agent->velocity().length() : 0.0f;
    animator->setBool("Walk", speed > walkSpeed);
    animator->setBool("Run", speed > runSpeed);
    // A changed time marks a new shot, so each one triggers the attack once.
    if (ai && ai->LastFiring_Time != lastShot_) {
        lastShot_ = ai->LastFiring_Time;
        animator->setTrigger("Attack");
        if (engine::ParticleEffect* flash = muzzleFlash.get()) flash->play();
        if (engine::ParticleEffect* blast = backBlast.get()) blast->play();
    }
}

}  // namespace Campaign
