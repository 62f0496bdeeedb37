#pragma once
// The "TownLife" scene: the hero's house and yard, the street in front, the walking hero with
// the sound board, the game manager and the screen.

namespace engine {
class World;
}

namespace Kestrelway {

void BuildTownLifeScene(engine::World& world);

}  // namespace Kestrelway
