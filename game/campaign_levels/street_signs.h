#pragma once
// Street name signs at the town's crossings, so the streets the objectives name can be found:
// on a post at one corner of every crossing, a panel along each road with that road's name,
// readable from either side; and the town's other signs on posts of their own (bus stops).
// Made in code, text included (DejaVu Sans Bold baked into a picture per name); one renderer per
// name.

#include "engine/core/world.h"
#include "game/campaign_levels/town_layout.h"

namespace game::campaign_levels {

// Returns the number of mesh renderers made.
int BuildStreetSigns(engine::World& world, engine::SceneObject& parent, const TownLayout& town, int layer);

}  // namespace game::campaign_levels
