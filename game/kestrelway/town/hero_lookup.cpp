/*
 * Returns the kept hero while it still carries the tag, otherwise searches the world again, timed
 * by unscaled time so that a paused game does not delay it.
 */
#include "game/kestrelway/town/hero_lookup.h"

#include "engine/core/world.h"

namespace Kestrelway {

engine::SceneObject* HeroLookup::find(engine::World& world) {
    if (engine::SceneObject* hero = hero_.get(); hero && hero->compareTag(kPlayerTag)) return hero;
    const double now = world.time().unscaledTime;
    if (now < nextSearch_) return nullptr;
    nextSearch_ = now + 1.0;
    engine::SceneObject* found = world.findWithTag(kPlayerTag);
    hero_ = found ? found->ref() : engine::Ref<engine::SceneObject>{};
    return found;
}

}  // namespace Kestrelway
