#pragma once
// A phone sends the game to the background and may end it there without another word, so the
// moment SDL says the app is leaving the foreground (or being ended) is the moment to save.

union SDL_Event;

namespace engine {
class World;
}

namespace kestrelrun {

// Saves the settings on SDL's background and termination events; true when the event was one.
// Termination also asks the world to quit.
bool saveOnLifecycleEvent(engine::World& world, const SDL_Event& event);

}  // namespace kestrelrun
