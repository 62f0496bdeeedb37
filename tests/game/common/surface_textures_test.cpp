// The game's surface textures: the same seed gives the same pixels, they tile, and none is flat.
#include "game/common/surface_textures.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::ImageRef;
namespace textures = game::surfaces;

namespace {

TEST(SurfaceTextures, GeneratedPicturesAreDeterministicAndTile) {
    struct Case {
        const char* name;
        ImageRef (*make)(int, uint32_t);
    };
    const Case cases[] = {{"asphalt", textures::asphalt}, {"grass", textures::grass}, {"brick", textures::brick},
                          {"wood", textures::wood},       {"concrete", textures::concrete}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = c.make(64, 7);
        auto b = c.make(64, 7);
        auto other = c.make(64, 8);
        EXPECT_EQ(a->width, 64);
        EXPECT_TRUE(a->repeat);
        EXPECT_EQ(a->rgba, b->rgba);
        EXPECT_NE(a->rgba, other->rgba);
        // Not flat: some contrast somewhere.
        auto [lo, hi] = std::minmax_element(a->rgba.begin(), a->rgba.end());
        EXPECT_GT(*hi - *lo, 20);
    }
}

}  // namespace
