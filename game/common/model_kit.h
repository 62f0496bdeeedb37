#pragma once
// Model-making helpers beyond the engine's boxes and cylinders (tapered blocks), and the shading
// baked into the vertices of every model made in code: each builder hands its finished meshes to
// `finishModelMesh`, the one place where baked shading is applied.

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_ao.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <memory>
#include <vector>

namespace game::kit {

// Scrambles the bits of `x` (a 32-bit finaliser): the seed of each house's or hill's variation,
// so a layout always comes out the same.
inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Darkens the mesh towards its lowest point: `floorShade` at the bottom, white from `fadeHeight`
// metres above it. Colours already in the mesh are multiplied, so it can run after other bakes.
inline void groundGradient(engine::Mesh& mesh, float floorShade = 0.72f, float fadeHeight = 1.2f) {
    if (mesh.positions.empty()) return;
    float low = mesh.positions.front().y;
    for (const engine::Vec3& p : mesh.positions) low = std::min(low, p.y);
    if (mesh.colors.size() != mesh.positions.size()) mesh.colors.assign(mesh.positions.size(), engine::Color::white());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const float t = std::clamp((mesh.positions[i].y - low) / std::max(0.01f, fadeHeight), 0.0f, 1.0f);
        const float shade = floorShade + (1 - floorShade) * t;
        engine::Color& c = mesh.colors[i];
        c = engine::Color(c.r * shade, c.g * shade, c.b * shade, c.a);
    }
}

// Models above this many triangles are scenery seen from afar (the skyline): creases there are
// too small to see and the bake's cost grows with the size.
inline constexpr size_t kOcclusionBakeTriangleLimit = 4000;

// Every model mesh passes here once, after its parts are merged and before it is shown: creases
// and contacts between the merged parts darken (the engine's occlusion bake, over a reach that
// suits cars and people), then the ground gradient.
inline engine::MeshRef finishModelMesh(engine::MeshRef mesh, float floorShade = 0.72f, float fadeHeight = 1.2f) {
    if (!mesh) return mesh;
    if (mesh->indices.size() / 3 <= kOcclusionBakeTriangleLimit) {
        mesh->finish();  // the bake needs the normals
        engine::meshes::OcclusionBake bake;
        bake.rays = 24;
        bake.distance = 0.35f;
        bake.strength = 0.7f;
        bake.floor = 0.45f;
        engine::meshes::bakeAmbientOcclusion(*mesh, bake);
    }
    groundGradient(*mesh, floorShade, fadeHeight);
    mesh->finish();
    return mesh;
}

// A six-sided block whose top face is smaller than (or offset from) its bottom: a cabin, a
// bonnet that narrows, a torso wider at the shoulders. Corners run -x-z, -x+z, +x+z, +x-z.
inline engine::MeshRef taperedBlock(std::array<engine::Vec3, 4> bottom, std::array<engine::Vec3, 4> top) {
    using engine::Vec3;
    auto mesh = std::make_shared<engine::Mesh>();
    Vec3 centre{};
    for (size_t i = 0; i < 4; ++i) centre = centre + (bottom[i] + top[i]) * 0.125f;
    auto face = [&](std::array<Vec3, 4> c) {
        Vec3 n = Vec3::cross(c[1] - c[0], c[2] - c[0]);
        const Vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        if (Vec3::dot(n, mid - centre) < 0) {
            std::swap(c[1], c[3]);
            n = n * -1.0f;
        }
        n = n.normalized();
        const uint32_t base = uint32_t(mesh->positions.size());
        const engine::Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (size_t i = 0; i < 4; ++i) {
            mesh->positions.push_back(c[i]);
            mesh->normals.push_back(n);
            mesh->uvs.push_back(uv[i]);
        }
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    face({bottom[0], bottom[1], bottom[2], bottom[3]});
    face({top[0], top[1], top[2], top[3]});
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        face({bottom[i], bottom[j], top[j], top[i]});
    }
    mesh->finish();
    return mesh;
}

// A block from w0 wide over z0a..z0b at height y0 to w1 wide over z1a..z1b at y1.
inline engine::MeshRef frustum(float w0, float z0a, float z0b, float y0, float w1, float z1a, float z1b, float y1) {
    using engine::Vec3;
    return taperedBlock({Vec3{-w0 / 2, y0, z0a}, Vec3{-w0 / 2, y0, z0b}, Vec3{w0 / 2, y0, z0b}, Vec3{w0 / 2, y0, z0a}},
                        {Vec3{-w1 / 2, y1, z1a}, Vec3{-w1 / 2, y1, z1b}, Vec3{w1 / 2, y1, z1b}, Vec3{w1 / 2, y1, z1a}});
}

}  // namespace game::kit
