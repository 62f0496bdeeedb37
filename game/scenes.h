#pragma once

namespace engine {
class World;
}

namespace game {

// Registers every scene of the game with the world's scene manager, in build-index order.
void registerScenes(engine::World& world);

}  // namespace game
