#pragma once
// The game's single-instance managers register on creation unless a live one is already
// there, in which case the newcomer removes its own object. This is the engine's claimInstance
// with one difference: an instance already queued for destruction (the scene it belongs to is
// being replaced) no longer counts as live, so the newcomer takes over at once.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/single_instance.h"

namespace game {

template <class T>
bool IsLive(const engine::Ref<T>& registered) {
    T* t = registered.get();
    return t && !t->isDestroyed() && !t->object().isDestroyed();
}

// True when `self` is now the registered instance; false when another live one keeps the
// slot and `self`'s object has been queued for destruction.
template <class T>
bool RegisterOrDestroySelf(engine::Ref<T>& slot, T& self) {
    if (!IsLive(slot)) slot.reset();
    return engine::claimInstance(slot, self);
}

}  // namespace game
