#pragma once
// The campaign's single-instance managers register on creation unless a live one is already
// there, in which case the newcomer removes its own object.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace Campaign {

template <class T>
bool IsLive(const engine::Ref<T>& registered) {
    T* t = registered.get();
    return t && !t->isDestroyed() && !t->object().isDestroyed();
}

// True when `self` is now the registered instance; false when another live one keeps the
// slot and `self`'s object has been queued for destruction.
template <class T, class Self>
bool RegisterOrDestroySelf(engine::Ref<T>& slot, Self& self) {
    T* mine = &self;
    if (IsLive(slot) && slot.get() != mine) {
        self.world().destroy(self.object());
        return false;
    }
    slot = engine::Ref<T>(mine, self.lifetime());
    return true;
}

}  // namespace Campaign
