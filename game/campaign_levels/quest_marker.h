#pragma once
// A quest item as the player sees it: a trigger volume with Campaign::QuestItem, a glowing ring
// on the road, a beam of light, a lamp and a floating marker that turns and bobs, so the live
// objective can be seen from down the street. It starts switched off, under its level.

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/campaign_levels/town_geometry.h"

#include <string>

namespace Campaign {
class QuestItem;
}

namespace game::campaign_levels {

// Turns and bobs the floating marker on game time (so it stands still while paused).
class QuestBeacon : public engine::Component {
public:
    void update() override;

    engine::Ref<engine::SceneObject> marker;
    float degreesPerSecond = 90;
    float bobHeight = 0.4f;
    float baseHeight = 3.2f;
};

// Metres across the trigger volume: wide enough that a car driving the street's middle lane
// cannot miss it.
inline constexpr float kQuestItemSize = 8;

Campaign::QuestItem& BuildQuestMarker(engine::World& world, engine::SceneObject& levelRoot, const std::string& objectiveId,
                                      Vec3 position, const RadarTagger& radar = {});

}  // namespace game::campaign_levels
