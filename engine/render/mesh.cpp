/*
 * Fills and repairs the vertex and index arrays of meshes and builds primitive shapes on top of
 * that. A generator collects its shape in a Builder, whose triangle() settles the winding from the
 * vertex normals, and hands it over through done(), which calls finish(). append() leaves bounds
 * and version untouched, so finish() has to follow it, as merge() does once for all its parts.
 * positions, normals and uvs run in parallel, and append() relies on that when it pushes to all
 * three.
 */
#include "engine/render/mesh.h"

#include "engine/core/log.h"

namespace engine {

// Numbers out of range land on the nearest submesh: with three of them, -1 gives the first and 7
// the last.
SubMesh Mesh::submesh(int i) const {
    if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
    return submeshes[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(submeshes.size()) - 1))];
}

// Sums face normals per vertex before normalising. A cross product is twice as long as the
// triangle's area, so large faces pull harder: a right triangle with legs of 2 adds a vector of
// length 4, one with legs of 1 a vector of length 1. Indices are not checked here; finish()
// filters them before it calls this.
void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3::zero());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
        Vec3 n = Vec3::cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
    }
    for (auto& n : normals) n = n.normalized();
}

void Mesh::finish() {
    size_t n = positions.size();
    // Compacts the index list in place. kept cannot overtake i, so no index is overwritten before
    // it has been read.
    size_t kept = 0;
    bool dropped = false;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < n && indices[i + 1] < n && indices[i + 2] < n) {
            for (int k = 0; k < 3; ++k) indices[kept + k] = indices[i + k];
            kept += 3;
        } else {
            dropped = true;
        }
    }
    // Removing triangles shifts the indices after them, so the old ranges no longer fit and are
    // given up. Leftover indices have the same effect: a list of 7 keeps 6 and loses its ranges.
    if (dropped || indices.size() % 3 != 0) {
        Log::warning("Mesh '{}': dropped triangles with vertex indices out of range", name);
        submeshes.clear();
    }
    indices.resize(kept);
    for (auto& s : submeshes) {
        // The start is cut first because the count is limited by what remains after it. With 6
        // indices kept, {3, 9} becomes {3, 3} and {8, 3} becomes {6, 0}.
        s.firstIndex = std::min<uint32_t>(s.firstIndex, static_cast<uint32_t>(kept));
        s.indexCount = std::min<uint32_t>(s.indexCount, static_cast<uint32_t>(kept) - s.firstIndex);
    }
    if (normals.size() != n) recalculateNormals();
    if (uvs.size() != n) uvs.resize(n, Vec2{0, 0});
    bounds_ = {};
    if (n > 0) {
        // Starts from a real vertex; growing the zero box would pull the origin into the bounds of
        // a mesh that lies away from it.
        bounds_.min = bounds_.max = positions[0];
        for (auto& p : positions) bounds_.encapsulate(p);
    }
    ++version_;
}

void Mesh::append(const Mesh& other, const Mat4& t, bool newSubmesh) {
    uint32_t base = static_cast<uint32_t>(positions.size());
    uint32_t firstIndex = static_cast<uint32_t>(indices.size());
    // Normals need the inverse transpose to stay perpendicular under uneven scale: doubling x
    // turns the direction (1, 1, 0) into (0.5, 1, 0) before normalising. The inverse's translation
    // ends up in the bottom row, which transformDirection drops.
    Mat4 normalMatrix = t.inverse().transposed();
    bool mirrored = t.determinant3x3() < 0;
    // Colours stay empty while neither mesh has any. Otherwise the vertices already here are
    // filled up with white first, so that colour i keeps belonging to position i.
    if (!other.colors.empty() || !colors.empty()) {
        colors.resize(base, Color::white());
        for (size_t i = 0; i < other.positions.size(); ++i)
            colors.push_back(i < other.colors.size() ? other.colors[i] : Color::white());
    }
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(t.transformPoint(other.positions[i]));
        normals.push_back(i < other.normals.size() ? normalMatrix.transformDirection(other.normals[i]).normalized()
                                                   : Vec3::up());
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2{});
    }
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        indices.push_back(base + other.indices[i]);
        // A mirroring transform turns the winding inside out; swap to keep fronts in front.
        indices.push_back(base + other.indices[i + (mirrored ? 2 : 1)]);
        indices.push_back(base + other.indices[i + (mirrored ? 1 : 2)]);
    }
    uint32_t count = static_cast<uint32_t>(indices.size()) - firstIndex;
    if (newSubmesh || submeshes.empty()) {
        // Indices that had no range get one before the new range is added: 36 old indices and 6
        // new ones give {0, 36} and {36, 6}.
        if (submeshes.empty() && firstIndex > 0) submeshes.push_back({0, firstIndex});
        submeshes.push_back({firstIndex, count});
    } else {
        submeshes.back().indexCount += count;
    }
}

namespace meshes {
namespace {

struct Builder {
    MeshRef mesh = std::make_shared<Mesh>();

    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        mesh->uvs.push_back(uv);
        return static_cast<uint32_t>(mesh->positions.size() - 1);
    }
    // Adds the triangle wound so that its face points along the vertices' normals.
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        auto& p = mesh->positions;
        Vec3 face = Vec3::cross(p[b] - p[a], p[c] - p[a]);
        Vec3 n = mesh->normals[a] + mesh->normals[b] + mesh->normals[c];
        // Swapping two corners reverses the face normal, so callers may pass them in either order.
        // The vertices must already exist, since their normals decide.
        if (Vec3::dot(face, n) < 0) std::swap(b, c);
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    MeshRef done(std::string name) {
        mesh->name = std::move(name);
        mesh->finish();
        return mesh;
    }
};

// A ring of vertices at height y; the seam vertex is repeated so uvs wrap cleanly.
void addLathe(Builder& b, const std::vector<Vec2>& profile /* (radius, y) */, const std::vector<Vec2>& normals2,
              int segments) {
    uint32_t start = static_cast<uint32_t>(b.mesh->positions.size());
    int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * kPi;
            float ca = std::cos(a), sa = std::sin(a);
            Vec3 p{profile[r].x * ca, profile[r].y, profile[r].x * sa};
            Vec3 n = Vec3{normals2[r].x * ca, normals2[r].y, normals2[r].x * sa}.normalized();
            b.vertex(p, n, {static_cast<float>(s) / static_cast<float>(segments),
                            rows > 1 ? static_cast<float>(r) / static_cast<float>(rows - 1) : 0});
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t i0 = start + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            uint32_t i1 = i0 + 1, i2 = i0 + stride + 1, i3 = i0 + stride;
            // Skip the degenerate triangles at a pole.
            if (profile[r].x > kEpsilon) b.triangle(i0, i1, i2);
            // This triangle has its ring edge on row r + 1, the one above on row r, so each tests
            // the radius of its own edge.
            if (profile[r + 1].x > kEpsilon) b.triangle(i0, i2, i3);
        }
    }
}

// Fans out from a centre vertex. The rim has its own vertices with the flat normal, so the edge
// against a side wall shades hard; 24 segments make 26 vertices and 24 triangles.
void addDisc(Builder& b, float radius, float y, Vec3 normal, int segments) {
    uint32_t c = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.mesh->positions.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * kPi;
        b.vertex({radius * std::cos(a), y, radius * std::sin(a)}, normal,
                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) b.triangle(c, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s) + 1);
}

}  // namespace

// Corners are not shared between faces because each face needs its own normal: 24 vertices and 36
// indices.
MeshRef box(Vec3 size) {
    Builder b;
    Vec3 h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3::cross(Vec3::up(), n);
        Vec3 v = Vec3::cross(n, u);
        Vec3 c = Vec3::scale(n, h);
        Vec3 du = Vec3::scale(u, h), dv = Vec3::scale(v, h);
        uint32_t i0 = b.vertex(c - du - dv, n, {0, 0});
        uint32_t i1 = b.vertex(c + du - dv, n, {1, 0});
        uint32_t i2 = b.vertex(c + du + dv, n, {1, 1});
        uint32_t i3 = b.vertex(c - du + dv, n, {0, 1});
        b.quad(i0, i1, i2, i3);
    }
    return b.done("Box");
}

MeshRef sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    std::vector<Vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the bottom
        float y = -std::cos(phi), rad = std::sin(phi);
        profile.push_back({rad * radius, y * radius});
        normals.push_back({rad, y});
    }
    // The float sine of pi is not exactly 0. A radius of exactly 0 makes the pole's vertices
    // coincide and lets addLathe skip the empty triangles there.
    profile.front().x = profile.back().x = 0;
    addLathe(b, profile, normals, segments);
    return b.done("Sphere");
}

MeshRef cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    addLathe(b, {{radius, -h}, {radius, h}}, {{1, 0}, {1, 0}}, segments);
    addDisc(b, radius, h, Vec3::up(), segments);
    addDisc(b, radius, -h, Vec3::down(), segments);
    return b.done("Cylinder");
}

MeshRef capsule(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    // height includes both caps: height 2 and radius 0.5 give half = 0.5, with the poles at y = -1
    // and 1. A height below the diameter leaves half at 0, which makes a sphere of the given
    // radius.
    float half = std::max(height * 0.5f - radius, 0.0f);
    int capRings = std::max(segments / 4, 2);
    std::vector<Vec2> profile, normals;
    for (int r = 0; r <= capRings; ++r) {  // bottom cap, pole first
        float phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({std::sin(phi) * radius, -half - std::cos(phi) * radius});
        normals.push_back({std::sin(phi), -std::cos(phi)});
    }
    // The equator appears in both loops, at -half and at half; the strip between these two rows is
    // the straight side.
    for (int r = 0; r <= capRings; ++r) {  // top cap, equator first
        float phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({std::cos(phi) * radius, half + std::sin(phi) * radius});
        normals.push_back({std::cos(phi), std::sin(phi)});
    }
    profile.front().x = profile.back().x = 0;
    addLathe(b, profile, normals, segments);
    return b.done("Capsule");
}

MeshRef cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    // Side normals lean up by the slope; the apex ring is repeated per segment for clean normals.
    float slope = radius / std::max(height, kEpsilon);
    // Perpendicular to the side line: radius 0.5 and height 1 give (1, 0.5), about (0.89, 0.45)
    // once normalised, while the side runs along (-0.5, 1).
    Vec2 n = Vec2{1, slope}.normalized();
    addLathe(b, {{radius, 0}, {0, height}}, {{n.x, n.y}, {n.x, n.y}}, segments);
    addDisc(b, radius, 0, Vec3::down(), segments);
    return b.done("Cone");
}

MeshRef plane(Vec2 size, int subdivisions, Vec2 uvTiles) {
    subdivisions = std::clamp(subdivisions, 1, 256);
    Builder b;
    uint32_t stride = static_cast<uint32_t>(subdivisions + 1);
    for (int j = 0; j <= subdivisions; ++j) {
        for (int i = 0; i <= subdivisions; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(subdivisions);
            float v = static_cast<float>(j) / static_cast<float>(subdivisions);
            b.vertex({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, Vec3::up(), {u * uvTiles.x, v * uvTiles.y});
        }
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(subdivisions); ++j) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(subdivisions); ++i) {
            uint32_t a = j * stride + i;
            b.quad(a, a + 1, a + stride + 1, a + stride);
        }
    }
    return b.done("Plane");
}

MeshRef quad() {
    Builder b;
    Vec3 n{0, 0, -1};
    uint32_t i0 = b.vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t i1 = b.vertex({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t i2 = b.vertex({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t i3 = b.vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    // This order winds towards +z, against the normal, so triangle() swaps both halves and the
    // indices end up as 0, 2, 1 and 0, 3, 2.
    b.quad(i0, i1, i2, i3);
    return b.done("Quad");
}

MeshRef merge(const std::vector<MeshPart>& parts, bool submeshPerPart) {
    auto out = std::make_shared<Mesh>();
    out->name = "Merged";
    for (const auto& part : parts) {
        // A skipped part takes no submesh, so with submeshPerPart the parts after it move down by
        // one material index.
        if (!part.mesh) {
            Log::warning("meshes::merge: skipped a part without a mesh");
            continue;
        }
        out->append(*part.mesh, part.transform, submeshPerPart);
    }
    // The single range that append() built covers everything, which an empty list already means.
    if (!submeshPerPart) out->submeshes.clear();
    out->finish();
    return out;
}

}  // namespace meshes
}  // namespace engine
