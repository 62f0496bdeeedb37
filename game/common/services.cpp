/*
 * Fills a world with the engine's services and the game's assets, handing the setup's choices to
 * input, audio and rendering.
 */
#include "game/common/services.h"

#include "engine/anim/animation_service.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/navigation_service.h"
#include "engine/physics/physics_service.h"
#include "engine/render/render_service.h"
#include "engine/ui/ui_service.h"
#include "game/common/game_assets.h"

namespace game {

void installServices(engine::World& world, const ServiceSetup& setup) {
    auto& input = world.addService<engine::InputService>();
    input.setMouseAsTouch(setup.mouseAsTouch);
    world.addService<engine::PhysicsService>();
    world.addService<engine::NavigationService>();
    world.addService<engine::AnimationService>();
    engine::AudioSettings audio;
    // Silent still adds the audio service, so code that looks it up works the same with or without
    // sound.
    audio.output = setup.silent ? engine::AudioOutput::Silent : engine::AudioOutput::Automatic;
    world.addService<engine::AudioService>(audio);
    world.addService<engine::UiService>();
    world.addService<engine::RenderService>(setup.window);
    // Called for its side effect of creating the asset service; the clips and textures themselves
    // are still made when first asked for.
    GameAssets::of(world);
}

}  // namespace game
