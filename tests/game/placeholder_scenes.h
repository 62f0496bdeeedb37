#pragma once
// The game's scenes in build order, with the campaign's placeholder (no car) in place of the
// campaign scene: what the menu and quest screen tests run.

#include "engine/core/world.h"
#include "game/campaign_levels/campaign_placeholder_scene.h"
#include "game/frontend/front_scenes.h"
#include "game/kestrelway/kestrelway_scenes.h"

inline void registerScenesWithCampaignPlaceholder(engine::World& world) {
    game::frontend::registerFrontScenes(world);
    Kestrelway::registerScenes(world);
    world.scenes().registerScene(game::frontend::kCampaignScene, game::campaign_levels::buildCampaignPlaceholderScene);
}
