// Vertex colours survive merging meshes: a mesh without them counts as white.

#include "engine/render/mesh.h"

#include <gtest/gtest.h>

using namespace engine;

// Appends a box without colours, a coloured triangle and the box again to one mesh, showing that
// the colour list starts only with the first coloured part and is then filled with white for the
// plain ones.
TEST(MeshColors, AppendKeepsEveryVertexItsColour) {
    Mesh shaded;
    shaded.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    shaded.indices = {0, 1, 2};
    shaded.colors = {Color::red(), Color::green(), Color::blue()};
    MeshRef plain = meshes::box({1, 1, 1});

    Mesh merged;
    merged.append(*plain, Mat4::identity());
    EXPECT_TRUE(merged.colors.empty()) << "nothing to carry, nothing stored";
    merged.append(shaded, Mat4::translation({2, 0, 0}));
    ASSERT_EQ(merged.colors.size(), merged.positions.size());
    for (size_t i = 0; i < plain->positions.size(); ++i) EXPECT_EQ(merged.colors[i], Color::white());
    // The triangle's vertices follow the box's, so + 1 is its second, green.
    EXPECT_EQ(merged.colors[plain->positions.size() + 1], Color::green());
    merged.append(*plain, Mat4::identity());
    ASSERT_EQ(merged.colors.size(), merged.positions.size());
    EXPECT_EQ(merged.colors.back(), Color::white());
}
