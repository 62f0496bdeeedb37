#pragma once
// Town life's scenes, registered after the front end's and before the campaign's.

namespace engine {
class World;
}

namespace Kestrelway {

// Registers "TownLife".
void registerScenes(engine::World& world);

}  // namespace Kestrelway
