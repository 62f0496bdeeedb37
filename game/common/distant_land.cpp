/*
 * Builds four merged meshes round the origin: hills, tree crowns, trunks and skyline. One height
 * function serves as the ground for all of them: the hill grid samples it, and trees and towers
 * take their base from it, sunk a little below. All variation is drawn from a single seeded
 * sequence, so equal options give equal land.
 */
#include "game/common/distant_land.h"

#include "game/common/model_kit.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace game {

using engine::Color;
using engine::Mat4;
using engine::Mesh;
using engine::MeshRef;
using engine::Quat;
using engine::Vec3;

namespace {

// A repeatable number sequence. Each draw hashes the previous state and returns its low 16 bits
// scaled to 0 to 1, both ends included. The added constant matters because the hash maps 0 to 0,
// so a zero state would otherwise repeat for ever.
struct Dice {
    uint32_t state;
    float next() {
        state = kit::hash32(state + 0x9e3779b9U);
        return float(state & 0xffff) / 65535.0f;
    }
};

MeshRef finished(Mesh&& mesh, const char* name) {
    auto out = std::make_shared<Mesh>(std::move(mesh));
    out->name = name;
    out->finish();
    return out;
}

}  // namespace

// Smoothstep over the first 170 units past the inner radius, scaled by the crest and a roll
// between 0.24 and 1. With the defaults, radius 310 gives t = 0.5 and rise = 0.5, so the height
// lies between about 5.1 and 22.6. At the inner radius and within it the result is -0.4.
float DistantHillHeight(const DistantLandOptions& o, float radius, float angle) {
    const float t = std::clamp((radius - o.innerRadius) / 170.0f, 0.0f, 1.0f);
    const float rise = t * t * (3 - 2 * t);
    // The angle is multiplied by whole numbers only, so the height after a full turn equals that
    // at the start and the ring closes without a step.
    const float roll = 0.62f + 0.2f * std::sin(3 * angle + 1.3f) + 0.12f * std::sin(7 * angle + 0.4f) +
                       0.06f * std::sin(17 * angle + 2.1f);
    return -0.4f + rise * o.crest * roll;
}

// The order of the draws is part of the result: hills first, then trees, then towers. Changing the
// number of trees therefore also changes the towers that follow.
DistantLand BuildDistantLand(const DistantLandOptions& o) {
    DistantLand land;
    Dice dice{o.seed};
    const float outer = o.innerRadius + o.depth;
    constexpr int kAround = 96, kOut = 9;

    // Hills: a ring of quads, denser near the town, greener low down and paler on the crest.
    Mesh hills;
    const Color low = Color::rgb8(96, 140, 70), high = Color::rgb8(120, 150, 96);
    for (int j = 0; j <= kOut; ++j) {
        const float f = float(j) / float(kOut);
        // Squaring f packs the rows near the inner edge: with a depth of 520 the first row is
        // about 6 wide and the last about 109.
        const float r = o.innerRadius + (outer - o.innerRadius) * f * f;
        // Runs to kAround inclusive: the last column repeats the first one's position but carries
        // its own u, so the texture does not run backwards across the seam.
        for (int i = 0; i <= kAround; ++i) {
            const float a = float(i) / float(kAround) * 2 * engine::kPi;
            const float h = DistantHillHeight(o, r, a);
            hills.positions.push_back({std::sin(a) * r, h, std::cos(a) * r});
            hills.uvs.push_back({float(i) * 0.25f, f * 6});
            const Color c = Color::lerp(low, high, std::clamp(h / std::max(1.0f, o.crest), 0.0f, 1.0f));
            const float n = 0.9f + 0.2f * dice.next();
            hills.colors.push_back(Color(c.r * n, c.g * n, c.b * n, 1));
        }
    }
    for (int j = 0; j < kOut; ++j) {
        for (int i = 0; i < kAround; ++i) {
            // A row holds 97 vertices, so the quad at j = 1, i = 0 uses 97 and 98 from its own row
            // and 194 and 195 from the next one out.
            const uint32_t a = uint32_t(j * (kAround + 1) + i), b = a + 1, c = a + uint32_t(kAround + 1), d = c + 1;
            hills.indices.insert(hills.indices.end(), {a, c, b, b, c, d});
        }
    }
    hills.recalculateNormals();
    // The surface faces the sky; turn the winding round if the grid came out the other way.
    if (hills.normals.size() > size_t(kAround + 2) && hills.normals[size_t(kAround + 2)].y < 0) {
        // One vertex of the second row speaks for the whole grid, since every quad is wound alike.
        // Swapping two corners reverses a triangle, and the normals must then be computed again.
        for (size_t k = 0; k + 2 < hills.indices.size(); k += 3) std::swap(hills.indices[k + 1], hills.indices[k + 2]);
        hills.recalculateNormals();
    }
    land.hills = finished(std::move(hills), "hills");

    // Trees on the lower slopes: a trunk under two cones, each tree its own shade of green.
    const MeshRef cone = engine::meshes::cone(1, 1, 7);
    // Four-sided trunks without caps: their feet are in the hill and their tops in the crowns.
    Mesh trunk;
    {
        const MeshRef post = engine::meshes::cylinder(1, 1, 4);
        trunk.positions = post->positions;
        trunk.normals = post->normals;
        trunk.uvs = post->uvs;
        for (size_t k = 0; k + 2 < post->indices.size(); k += 3) {
            bool cap = true;
            // A triangle counts as cap only if all three normals point mostly up or down. Vertices
            // are copied whole, so the indices kept for the sides stay valid.
            for (size_t j = k; j < k + 3; ++j) cap = cap && std::fabs(post->normals[post->indices[j]].y) > 0.5f;
            if (!cap) trunk.indices.insert(trunk.indices.end(), post->indices.begin() + long(k), post->indices.begin() + long(k + 3));
        }
    }
    Mesh crowns, trunks;
    for (int k = 0; k < o.trees; ++k) {
        const float a = dice.next() * 2 * engine::kPi;
        // With the defaults trees stand between radius 243 and 353, short of 395 where the slope
        // levels off.
        const float r = o.innerRadius + 18 + dice.next() * 110;
        const float y = DistantHillHeight(o, r, a) - 0.5f;
        const float size = 0.8f + dice.next() * 0.7f;
        const Vec3 at{std::sin(a) * r, y, std::cos(a) * r};
        const size_t first = crowns.positions.size();
        crowns.append(*cone, Mat4::trs(at + Vec3{0, 4.5f * size, 0}, {}, {2.6f * size, 5.5f * size, 2.6f * size}));
        crowns.append(*cone, Mat4::trs(at + Vec3{0, 7.5f * size, 0}, {}, {1.9f * size, 4.5f * size, 1.9f * size}));
        const float shade = 0.75f + 0.35f * dice.next();
        const float warm = 0.85f + 0.15f * dice.next();
        // Gives every vertex a colour entry; the loop below writes only from this tree's first
        // vertex, so earlier trees keep their shades.
        crowns.colors.resize(crowns.positions.size(), Color::white());
        for (size_t v = first; v < crowns.positions.size(); ++v) {
            // Height above the foot as a share of 12 * size: the tree's shade is taken at 70% at
            // the foot and in full at the top, 85% halfway.
            const float up = std::clamp((crowns.positions[v].y - at.y) / (12 * size), 0.0f, 1.0f);
            const float s = shade * (0.7f + 0.3f * up);
            crowns.colors[v] = Color(s * warm, s, s * 0.9f, 1);
        }
        trunks.append(trunk, Mat4::trs(at + Vec3{0, 2.5f * size, 0}, {}, {0.3f * size, 5 * size, 0.3f * size}));
    }
    land.crowns = finished(std::move(crowns), "tree line");
    land.trunks = finished(std::move(trunks), "tree line trunks");

    // The city far off: towers of a few heights behind the crest, some with a mast.
    Mesh city;
    const MeshRef block = engine::meshes::box({1, 1, 1});
    for (int k = 0; k < o.towers; ++k) {
        // The default spacing is 1.1 / 40 = 0.0275 radians, more than the jitter of up to 0.02, so
        // towers keep their order along the arc.
        const float a = o.skylineFrom + o.skylineArc * float(k) / float(std::max(1, o.towers)) + 0.02f * dice.next();
        const float r = o.innerRadius + 300 + dice.next() * 120;
        const float base = DistantHillHeight(o, r, a) - 2;
        // Multiplying two draws favours low towers: heights run from 25 to 115 but average about
        // 47 rather than 70.
        const float h = 25 + dice.next() * dice.next() * 90;
        const float w = 12 + dice.next() * 18;
        const Vec3 at{std::sin(a) * r, base + h / 2, std::cos(a) * r};
        const Quat turn = Quat::euler(0, a * engine::kRadToDeg, 0);
        city.append(*block, Mat4::trs(at, turn, {w, h, w * (0.7f + 0.6f * dice.next())}));
        // Blocks are placed by their centres, so a mast 12 high sits h / 2 + 6 above the tower's
        // centre to stand on its roof.
        if (h > 70) city.append(*block, Mat4::trs(at + Vec3{0, h / 2 + 6, 0}, turn, {1, 12, 1}));
    }
    // The gradient is measured from the lowest point of the whole skyline, not of each tower: 0.8
    // there, full brightness 60 higher.
    land.skyline = kit::finishModelMesh(finished(std::move(city), "skyline"), 0.8f, 60.0f);
    return land;
}

}  // namespace game
