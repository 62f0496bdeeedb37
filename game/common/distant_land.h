#pragma once
// The country round a playable area, so no camera looks out onto a flat band or the void:
// hills that rise from the edge of the flat ground to a crest all round, a tree line on their
// lower slopes and a city's skyline in the haze over an arc of the horizon. A few large meshes
// in the area's coordinates (centred on the origin), for static renderers without shadows;
// fog in the horizon's colour melts them into the sky.

#include "engine/render/mesh.h"

#include <cstdint>

namespace game {

struct DistantLandOptions {
    float innerRadius = 225;  // where the flat ground ends and the hills begin
    float depth = 520;        // from the inner radius to the far edge
    float crest = 46;         // the hills' height at their highest
    int trees = 260;
    int towers = 40;
    float skylineFrom = 0.35f, skylineArc = 1.1f;  // radians about the vertical, from +z towards +x
    uint32_t seed = 9127;
};

struct DistantLand {
    engine::MeshRef hills;     // coloured in its vertices: paint white
    engine::MeshRef crowns;    // shaded in its vertices: paint leaf green
    engine::MeshRef trunks;
    engine::MeshRef skyline;
};

// The hills' height at `radius` from the centre and `angle` (radians) about it.
float DistantHillHeight(const DistantLandOptions& options, float radius, float angle);
DistantLand BuildDistantLand(const DistantLandOptions& options = {});

}  // namespace game
