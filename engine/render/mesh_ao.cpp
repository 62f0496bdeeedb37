#include "engine/render/mesh_ao.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine::meshes {

namespace {

struct Triangle {
    Vec3 a, e1, e2;
    Vec3 center;
    float radius;
};

// Nearest hit along the ray within (0, maxT), either side of the triangle; maxT when none.
float nearestHit(const std::vector<const Triangle*>& tris, Vec3 origin, Vec3 dir, float maxT) {
    float best = maxT;
    for (const Triangle* t : tris) {
        Vec3 p = Vec3::cross(dir, t->e2);
        float det = Vec3::dot(t->e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        float inv = 1.0f / det;
        Vec3 s = origin - t->a;
        float u = Vec3::dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        Vec3 q = Vec3::cross(s, t->e1);
        float v = Vec3::dot(dir, q) * inv;
        if (v < 0 || u + v > 1) continue;
        float d = Vec3::dot(t->e2, q) * inv;
        if (d > 1e-6f && d < best) best = d;
    }
    return best;
}

// Any unit vector at right angles to `n`.
Vec3 perpendicular(Vec3 n) {
    Vec3 a = std::fabs(n.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return Vec3::cross(n, a).normalized();
}

struct PositionKey {
    int64_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
    size_t operator()(const PositionKey& k) const {
        return static_cast<size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
};

}  // namespace

std::vector<float> ambientOcclusion(const Mesh& mesh, const OcclusionBake& bake) {
    const size_t n = mesh.positions.size();
    std::vector<float> open(n, 1.0f);
    if (n == 0 || bake.rays <= 0 || bake.distance <= 0 || bake.strength <= 0) return open;

    Bounds box;
    box.min = box.max = mesh.positions[0];
    for (Vec3 p : mesh.positions) box.encapsulate(p);
    const float size = std::max((box.max - box.min).length(), 1e-6f);

    std::vector<Triangle> tris;
    tris.reserve(mesh.indices.size() / 3);
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
        if (ia >= n || ib >= n || ic >= n) continue;
        Vec3 a = mesh.positions[ia], b = mesh.positions[ib], c = mesh.positions[ic];
        if (Vec3::cross(b - a, c - a).lengthSquared() < 1e-20f) continue;
        Vec3 center = (a + b + c) / 3.0f;
        float r = std::max({Vec3::distance(a, center), Vec3::distance(b, center), Vec3::distance(c, center)});
        tris.push_back({a, b - a, c - a, center, r});
    }

    // Where faces meet in one point with their own normals (a box's corner, a crease), the
    // rays start a hair off the averaged normal: just outside a convex corner, just inside
    // the room at a concave one, never exactly on the faces that meet there.
    const float cell = size * 1e-4f;
    auto key = [&](Vec3 p) {
        return PositionKey{static_cast<int64_t>(std::llround(p.x / cell)), static_cast<int64_t>(std::llround(p.y / cell)),
                           static_cast<int64_t>(std::llround(p.z / cell))};
    };
    std::unordered_map<PositionKey, Vec3, PositionHash> shared;
    for (size_t i = 0; i < n && i < mesh.normals.size(); ++i) shared[key(mesh.positions[i])] += mesh.normals[i].normalized();

    // Directions spread evenly over the hemisphere around +y, denser towards the pole
    // (cosine-weighted), so a plain average weighs them as light from the sky would.
    std::vector<Vec3> dirs;
    const int rays = std::min(bake.rays, 256);
    const float golden = 2.39996323f;
    for (int i = 0; i < rays; ++i) {
        float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(rays);
        float r = std::sqrt(u);
        float phi = golden * static_cast<float>(i);
        dirs.push_back({r * std::cos(phi), std::sqrt(std::max(0.0f, 1.0f - u)), r * std::sin(phi)});
    }

    const float offset = size * 1e-3f;
    std::vector<const Triangle*> near;
    for (size_t v = 0; v < n; ++v) {
        Vec3 normal = v < mesh.normals.size() ? mesh.normals[v].normalized() : Vec3{};
        if (normal.lengthSquared() < 0.5f) continue;
        Vec3 p = mesh.positions[v];
        Vec3 away = shared[key(p)].normalized();
        if (away.lengthSquared() < 0.5f || Vec3::dot(away, normal) < 0.1f) away = normal;
        Vec3 origin = p + away * offset;

        near.clear();
        for (const Triangle& t : tris) {
            if (Vec3::distance(t.center, origin) <= t.radius + bake.distance) near.push_back(&t);
        }
        if (near.empty()) continue;

        Vec3 tx = perpendicular(normal);
        Vec3 tz = Vec3::cross(normal, tx);
        float shade = 0;
        for (Vec3 d : dirs) {
            Vec3 dir = tx * d.x + normal * d.y + tz * d.z;
            float t = nearestHit(near, origin, dir, bake.distance);
            if (t < bake.distance) {
                float k = t / bake.distance;
                shade += 1.0f - k * k;  // near surfaces shade fully, far ones fade out
            }
        }
        shade /= static_cast<float>(dirs.size());
        open[v] = std::max(std::clamp(bake.floor, 0.0f, 1.0f), 1.0f - std::clamp(bake.strength, 0.0f, 1.0f) * shade);
    }
    return open;
}

void bakeAmbientOcclusion(Mesh& mesh, const OcclusionBake& bake) {
    if (mesh.normals.size() != mesh.positions.size()) mesh.recalculateNormals();
    std::vector<float> open = ambientOcclusion(mesh, bake);
    mesh.colors.resize(mesh.positions.size(), Color::white());
    for (size_t i = 0; i < open.size(); ++i) {
        Color& c = mesh.colors[i];
        c = {c.r * open[i], c.g * open[i], c.b * open[i], c.a};
    }
    mesh.finish();
}

}  // namespace engine::meshes
