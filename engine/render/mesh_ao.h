#pragma once
// Baked ambient occlusion for meshes made in code: creases, inner corners and contacts get
// darker vertex colours, so models read without any occlusion pass at draw time.

#include "engine/render/mesh.h"

namespace engine::meshes {

struct OcclusionBake {
    int rays = 32;          // directions tried per vertex over its hemisphere
    float distance = 0.5f;  // how far (in the mesh's units) a surface still shades
    float strength = 0.8f;  // 0: no change; 1: a fully enclosed vertex turns black
    float floor = 0.25f;    // the darkest a vertex gets, as a share of its colour
};

// How open each vertex is (1: nothing near above it, down towards `floor`), from rays cast
// over the hemisphere around its normal against the mesh's own triangles; nearer hits shade
// more. Cost grows with vertices times nearby triangles: meant for models of a few hundred to
// a few thousand triangles, once when they are built.
std::vector<float> ambientOcclusion(const Mesh& mesh, const OcclusionBake& bake = {});

// Multiplies the mesh's vertex colours (white where it has none) by its occlusion and marks it
// for upload again. Bake before merging a model into larger meshes so the parts shade each
// other; call `finish()` first if normals are missing.
void bakeAmbientOcclusion(Mesh& mesh, const OcclusionBake& bake = {});

}  // namespace engine::meshes
