#pragma once
// Pictures generated in code at start: the means for surface textures that tile (seeded noise
// and a repeating picture to paint into) and simple flat icons with transparent backgrounds.
// Same seed, same pixels.

#include "engine/core/screen_draw.h"

#include <cstdint>
#include <memory>

namespace engine::textures {

// A hash of a lattice point in 0..1.
float hash01(int x, int y, uint32_t seed);
// Tileable value noise: the lattice wraps every `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed);
// Fractal noise over the unit square (u, v in 0..1), tileable.
float fbm(float u, float v, int baseCells, int octaves, uint32_t seed);
// A square picture of `size` (4 to 2048) pixels that repeats when sampled past its edges.
std::shared_ptr<Image> tiling(const char* name, int size);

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
