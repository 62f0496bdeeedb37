#pragma once
// The town's static world made in code from its layout: ground, streets and squares, buildings
// with their facades and roofs, barriers, ramps, water, rails, lamps and the edge walls. All of
// it sits on the "Static" layer, tagged "Ground" (projectiles burst on it), with colliders and
// with the streets and squares marked walkable for navigation. Also the sun, sky and fog.

#include "engine/core/world.h"
#include "game/ironrunner/types.h"
#include "game/campaign_levels/town_layout.h"

#include <functional>

namespace game::campaign_levels {

inline constexpr std::string_view kStaticLayer = "Static";

// Gives an object a radar presence; the town calls it for every building.
using RadarTagger = std::function<void(engine::SceneObject&, Ironrunner::RadarTargetType)>;

struct TownGeometry {
    engine::SceneObject* root = nullptr;
    int meshRenderers = 0;
};

TownGeometry BuildTownGeometry(engine::World& world, const TownLayout& town, const RadarTagger& radar = {});

// Daylight: a low warm sun with shadows, a hazy sky and distance fog that hides the town's edge.
// Does nothing without a renderer.
void ApplyTownAtmosphere(engine::World& world);

}  // namespace game::campaign_levels
