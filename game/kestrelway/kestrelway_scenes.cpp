#include "game/kestrelway/kestrelway_scenes.h"

#include "engine/core/world.h"
#include "game/frontend/front_scenes.h"

namespace Kestrelway {

void registerScenes(engine::World& world) {
    world.scenes().registerScene(game::frontend::kTownLifeScene, game::frontend::buildTownLifePlaceholderScene);
}

}  // namespace Kestrelway
