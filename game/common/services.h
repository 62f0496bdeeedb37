#pragma once
// The engine services every scene of the game runs with, in their windowed or headless form.

namespace engine {
class World;
class Window;
}  // namespace engine

namespace game {

struct ServiceSetup {
    engine::Window* window = nullptr;  // null: headless renderer (cameras still project)
    bool silent = true;                // no sound device (state is still tracked)
    bool mouseAsTouch = false;         // desktop mouse acts as one finger (touch controls)
};

void installServices(engine::World& world, const ServiceSetup& setup);

}  // namespace game
