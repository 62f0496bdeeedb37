/*
 * Turns SDL's app events into a flush of the settings store. Both background events flush, so
 * changes made between them are saved too, and termination flushes before it asks the world to
 * quit.
 */
#include "app/lifecycle_events.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"

#include <SDL2/SDL.h>

namespace kestrelrun {

bool saveOnLifecycleEvent(engine::World& world, const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_LOWMEMORY:
            world.settings().flush();
            return true;
        case SDL_APP_TERMINATING:
            world.settings().flush();
            world.quit();
            return true;
        default:
            return false;
    }
}

}  // namespace kestrelrun
