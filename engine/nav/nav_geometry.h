#pragma once
// What the navigation mesh is built from. Both components only describe geometry in their
// object's local frame; the navigation service reads them (with the object's world pose) when
// it builds, so moving or changing them takes effect at the next build.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// Marks geometry as ground agents may walk on: floors, roads, ramps, platforms. Slopes steeper
// than the build's maximum slope are not walkable but still block.
class NavSurface : public Component {
public:
    enum class Shape { Box, Triangles };

    Shape shape = Shape::Box;

    // Box: centre and full size in local units (a ground plate is a wide, thin box).
    Vec3 center{};
    Vec3 size{1, 1, 1};

    // Triangles: local vertices and three indices per triangle. With doubleSided (the default)
    // every triangle counts as facing up, so winding does not matter for floors; otherwise a
    // triangle faces up when cross(b - a, c - a) points up.
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    bool doubleSided = true;

    void setBox(Vec3 boxSize, Vec3 boxCenter = {}) {
        shape = Shape::Box;
        size = boxSize;
        center = boxCenter;
    }
    void setTriangles(std::vector<Vec3> verts, std::vector<uint32_t> tris) {
        shape = Shape::Triangles;
        vertices = std::move(verts);
        indices = std::move(tris);
    }
};

// A box nothing walks through, such as a building: its footprint (grown by the agent radius)
// is cut out of the walkable ground between its bottom and top.
class NavObstacle : public Component {
public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
};

}  // namespace engine
