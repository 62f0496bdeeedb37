#pragma once
// Meshes made in code. Triangles wind clockwise seen from their front (the outward normal is
// cross(b - a, c - a)), the usual winding in this left-handed frame.

#include "engine/core/math.h"
#include "engine/render/matrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    void encapsulate(Vec3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// Each submesh is drawn with its own material (the renderer's material of the same index).
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    // Per-vertex colours multiplied over the material's colour; empty means white. Models bake
    // their shading in here (darker towards the ground, occlusion in creases).
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    // Empty: one submesh over every index.
    std::vector<SubMesh> submeshes;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    int submeshCount() const { return submeshes.empty() ? 1 : static_cast<int>(submeshes.size()); }
    SubMesh submesh(int i) const;

    const Bounds& bounds() const { return bounds_; }
    // After changing the arrays: fills missing normals and uvs, drops out-of-range triangles
    // (logging once), recomputes bounds and marks the mesh for upload again.
    void finish();
    void recalculateNormals();
    uint64_t version() const { return version_; }

    // Appends `other` transformed by `transform` as a new submesh (or into the last one).
    void append(const Mesh& other, const Mat4& transform, bool newSubmesh = false);

private:
    Bounds bounds_;
    uint64_t version_ = 1;
};
using MeshRef = std::shared_ptr<Mesh>;

struct MeshPart {
    MeshRef mesh;
    Mat4 transform;
};

namespace meshes {

// Centred on the origin.
MeshRef box(Vec3 size = {1, 1, 1});
MeshRef sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Along y, centred on the origin.
MeshRef cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
MeshRef capsule(float radius = 0.5f, float height = 2.0f, int segments = 24);
// Apex up (+y), base at y = 0.
MeshRef cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
// In the xz plane facing up; uvs repeat `uvTiles` times across.
MeshRef plane(Vec2 size = {10, 10}, int subdivisions = 1, Vec2 uvTiles = {1, 1});
// A 1x1 quad in the xy plane facing -z (towards a camera that looks along +z).
MeshRef quad();
// One mesh from several; each part becomes its own submesh when `submeshPerPart`.
MeshRef merge(const std::vector<MeshPart>& parts, bool submeshPerPart = false);

}  // namespace meshes

}  // namespace engine
