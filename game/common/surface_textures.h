#pragma once
// The game's surface textures, generated at start; each tiles (repeat = true). Same seed, same
// pixels. Scenes take them by name from GameAssets::texture.

#include "engine/core/screen_draw.h"

#include <cstdint>

namespace game::surfaces {

engine::ImageRef asphalt(int size = 256, uint32_t seed = 1);
engine::ImageRef grass(int size = 256, uint32_t seed = 2);
engine::ImageRef brick(int size = 256, uint32_t seed = 3);
engine::ImageRef wood(int size = 256, uint32_t seed = 4);
engine::ImageRef concrete(int size = 256, uint32_t seed = 5);
// Road with lane markings along v, for street planes.
engine::ImageRef road(int size = 256, uint32_t seed = 6);
engine::ImageRef water(int size = 128, uint32_t seed = 7);

}  // namespace game::surfaces
