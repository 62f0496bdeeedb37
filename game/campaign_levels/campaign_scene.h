#pragma once
// The campaign scene "Campaign": the town with its three levels, the player's armed car at the
// start of the level reached, the vehicle screen and the quest screens.

#include "game/ironrunner/types.h"

#include <optional>
#include <string_view>

namespace engine {
class World;
}

namespace game::campaign_levels {

inline constexpr std::string_view kCampaignSceneName = "Campaign";

struct CampaignSceneOptions {
    // Synthesised sounds on the car, enemies and pickups; off for silent tests.
    bool withSound = true;
    // Unset: the vehicle screen picks touch or keyboard-and-mouse from the display.
    std::optional<Ironrunner::ControllerType> controllerType;
    // The vehicle screen (read-outs, touch controls, radar, camera rigs) and the quest screens.
    bool withScreen = true;
    // The car drives itself to each live quest item (attract mode, end-to-end runs).
    bool withDemoDriver = false;
};

struct TownBuilders;
// The real cast of the campaign: enemies, pickups, breakables, radar items, the armed car and,
// with `withScreen`, the vehicle and quest screens.
TownBuilders CampaignBuilders(const CampaignSceneOptions& options);

void buildCampaignScene(engine::World& world, const CampaignSceneOptions& options);

// Registers "Campaign" with default options, at the next build index.
void registerCampaignScene(engine::World& world);

}  // namespace game::campaign_levels
