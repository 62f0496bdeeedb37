// Baked occlusion: inner corners darken, open faces and convex shapes stay as they were.

#include "engine/render/mesh_ao.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A floor (4 x 4, facing up, from x = 0 on) meeting a wall (facing +x) along the z axis: a
// concave crease, with vertices every metre on both.
Mesh floorAndWall() {
    MeshRef grid = meshes::plane({4, 4}, 4);
    Mesh m;
    m.append(*grid, Mat4::translation({2, 0, 0}));
    const size_t floorVerts = m.positions.size();
    m.append(*grid, Mat4::identity());
    for (size_t i = floorVerts; i < m.positions.size(); ++i) {
        Vec3 p = m.positions[i];
        m.positions[i] = {0, p.x + 2, p.z};
        m.normals[i] = {1, 0, 0};
    }
    m.finish();
    return m;
}

size_t vertexAt(const Mesh& m, Vec3 p, Vec3 normal) {
    for (size_t i = 0; i < m.positions.size(); ++i) {
        if (Vec3::distance(m.positions[i], p) < 1e-4f && Vec3::dot(m.normals[i], normal) > 0.9f) return i;
    }
    ADD_FAILURE() << "no vertex there";
    return 0;
}

}  // namespace

TEST(MeshOcclusion, CreaseDarkensAndOpenFloorStaysBright) {
    Mesh m = floorAndWall();
    m.colors = std::vector<Color>(m.positions.size(), Color(0.8f, 0.6f, 0.4f, 0.5f));
    const uint64_t before = m.version();
    meshes::bakeAmbientOcclusion(m, {.rays = 64, .distance = 0.5f, .strength = 0.8f, .floor = 0.2f});
    ASSERT_EQ(m.colors.size(), m.positions.size());
    EXPECT_GT(m.version(), before) << "baked colours must be uploaded again";

    const size_t foot = vertexAt(m, {0, 0, 0}, {0, 1, 0});  // floor vertex on the wall's foot
    const float crease = m.colors[foot].r / 0.8f;
    const float open = m.colors[vertexAt(m, {2, 0, 0}, {0, 1, 0})].r / 0.8f;     // 2 m from the wall
    const float wallTop = m.colors[vertexAt(m, {0, 2, 0}, {1, 0, 0})].r / 0.8f;  // 2 m above the floor
    EXPECT_LT(crease, 0.75f);
    EXPECT_GT(crease, 0.2f - 1e-4f) << "never darker than the floor setting";
    EXPECT_NEAR(open, 1.0f, 1e-4f);
    EXPECT_NEAR(wallTop, 1.0f, 1e-4f);
    EXPECT_NEAR(m.colors[foot].g / m.colors[foot].r, 0.6f / 0.8f, 1e-4f) << "hue kept: all channels scaled alike";
    EXPECT_FLOAT_EQ(m.colors[foot].a, 0.5f) << "alpha untouched";
}

TEST(MeshOcclusion, ConvexShapesDoNotShadeThemselves) {
    // Every vertex of a box sits where faces meet at a convex edge: any darkening here would
    // be the rays catching the faces they start on.
    for (MeshRef shape : {meshes::box({1, 1, 1}), meshes::sphere(0.5f, 12, 8), meshes::cylinder(0.3f, 1.0f, 10)}) {
        SCOPED_TRACE(shape->name);
        std::vector<float> open = meshes::ambientOcclusion(*shape, {.rays = 32, .distance = 1.0f});
        ASSERT_EQ(open.size(), shape->positions.size());
        for (float o : open) EXPECT_NEAR(o, 1.0f, 1e-4f);
    }
    Mesh plain = *meshes::box({1, 1, 1});
    meshes::bakeAmbientOcclusion(plain);
    ASSERT_EQ(plain.colors.size(), plain.positions.size()) << "a mesh without colours gets them";
    for (const Color& c : plain.colors) EXPECT_EQ(c, Color::white());
}

TEST(MeshOcclusion, BoxStandingOnGroundShadesTheGroundAroundItsFoot) {
    // One mesh: a ground plane with a grid of vertices and a box on it. Ground vertices next
    // to the box darken, those a few metres off do not; the box's top stays bright.
    Mesh m;
    m.append(*meshes::plane({6, 6}, 12), Mat4::identity());
    const size_t groundVerts = m.positions.size();
    m.append(*meshes::box({1, 1, 1}), Mat4::translation({0, 0.5f, 0}), true);
    m.finish();
    std::vector<float> open = meshes::ambientOcclusion(m, {.rays = 48, .distance = 1.0f});
    float nearFoot = 1, farOff = 0, top = 1;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vec3 p = m.positions[i];
        if (i < groundVerts) {
            float d = std::max(std::fabs(p.x), std::fabs(p.z));
            if (std::fabs(d - 0.5f) < 1e-3f) nearFoot = std::min(nearFoot, open[i]);  // where a side meets the ground
            if (d > 2.5f) farOff = std::max(farOff, open[i]);
        } else if (m.normals[i].y > 0.9f) {
            top = std::min(top, open[i]);
        }
    }
    EXPECT_LT(nearFoot, 0.92f);
    EXPECT_NEAR(farOff, 1.0f, 1e-4f);
    EXPECT_NEAR(top, 1.0f, 1e-4f);
}
