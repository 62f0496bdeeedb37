#pragma once
// Pictures generated in code at start: surface textures that tile (repeat = true) and simple
// flat icons with transparent backgrounds. Same seed, same pixels.

#include "engine/core/screen_draw.h"

#include <cstdint>

namespace engine::textures {

ImageRef asphalt(int size = 256, uint32_t seed = 1);
ImageRef grass(int size = 256, uint32_t seed = 2);
ImageRef brick(int size = 256, uint32_t seed = 3);
ImageRef wood(int size = 256, uint32_t seed = 4);
ImageRef concrete(int size = 256, uint32_t seed = 5);
// Road with lane markings along v, for street planes.
ImageRef road(int size = 256, uint32_t seed = 6);
ImageRef water(int size = 128, uint32_t seed = 7);

enum class Icon {
    Dot,       // filled circle
    SoftDot,   // circle fading out to the edge (particles, glows)
    Ring,
    Square,
    Triangle,  // pointing up
    Diamond,
    Cross,     // an X
    Plus,
    Arrow,     // pointing along +x (right)
    Star,
};

// White shapes (tint them with a colour when drawing) unless `color` says otherwise.
ImageRef icon(Icon shape, int size = 64, Color color = Color::white());
// A single white pixel (plain quads).
ImageRef white();

}  // namespace engine::textures
