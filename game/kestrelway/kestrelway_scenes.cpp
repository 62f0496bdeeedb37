/*
 * Ties the front end's key for town life to the function that builds the scene.
 */
#include "game/kestrelway/kestrelway_scenes.h"

#include "engine/core/world.h"
#include "game/frontend/front_scenes.h"
#include "game/kestrelway/town_life_scene.h"

namespace Kestrelway {

void registerScenes(engine::World& world) {
    world.scenes().registerScene(game::frontend::kTownLifeScene, BuildTownLifeScene);
}

}  // namespace Kestrelway
