#pragma once
// The three ways a component registers itself as the one instance of its type:
//   (c) setInstance: simply take the slot on creation.
//   (a) claimInstance: take the slot only if no live instance holds it, otherwise destroy
//       one's own scene object.
//   (b) claimInstance + keepAcrossLoads, and findInstance to look through the loaded scenes
//       when the slot is empty.
// Slots are Ref<T>, so a destroyed instance reads as absent.

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

template <class T>
void setInstance(Ref<T>& slot, T& self) {
    slot = Ref<T>(&self);
}

// True when `self` now holds the slot.
template <class T>
bool claimInstance(Ref<T>& slot, T& self) {
    if (T* current = slot.get(); current && current != &self) {
        self.world().destroy(self.object());
        return false;
    }
    slot = Ref<T>(&self);
    return true;
}

// The slot's instance, or the first live one of the loaded scenes (which then fills the slot).
template <class T>
T* findInstance(Ref<T>& slot) {
    if (T* current = slot.get()) return current;
    if (World* w = World::current()) {
        if (T* found = w->findComponentOfType<T>(true)) {
            slot = Ref<T>(found);
            return found;
        }
    }
    return nullptr;
}

}  // namespace engine
