#pragma once
// A campaign scene without the vehicle: an empty level layout with a ground, the campaign's
// managers, the three levels with their quest items, and the quest screens. Scenes and tests
// that need the campaign's rules without a car use it in place of the campaign scene.

namespace engine {
class World;
}

namespace game::campaign_levels {

void buildCampaignPlaceholderScene(engine::World& world);

}  // namespace game::campaign_levels
