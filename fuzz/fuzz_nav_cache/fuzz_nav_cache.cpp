// The navigation cache reader, and Detour behind it: whatever a file holds, it is refused or it
// gives tiles that Detour links and answers queries on without reading out of bounds.
//
// The checksum only catches accidents, so the target seals every input with a valid one and takes
// the geometry hash from the file: the fuzzer then spends its time on the structure, as a forger
// would.

#include "engine/nav/nav_internal.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void exercise(const engine::nav::MeshBlobs& blobs) {
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    bool ready = mesh && query && dtStatusSucceed(mesh->init(&blobs.params));
    for (size_t i = 0; ready && i < blobs.tiles.size(); ++i) {
        const auto& t = blobs.tiles[i];
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
        std::memcpy(copy, t.data(), t.size());
        if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            ready = false;
        }
    }
    if (ready && dtStatusSucceed(query->init(mesh, 512))) {
        dtQueryFilter filter;
        const float extents[3] = {4, 4, 4};
        // Query at the corners and middle of every tile, as agents being placed would.
        std::vector<dtPolyRef> found;
        std::vector<float> points;
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(i);
            if (!tile || !tile->header) continue;
            const float* lo = tile->header->bmin;
            const float* hi = tile->header->bmax;
            const float probes[3][3] = {{lo[0], lo[1], lo[2]},
                                        {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2},
                                        {hi[0], hi[1], hi[2]}};
            for (const auto& p : probes) {
                dtPolyRef ref = 0;
                float nearest[3];
                if (dtStatusSucceed(query->findNearestPoly(p, extents, &filter, &ref, nearest)) && ref) {
                    float height = 0;
                    query->getPolyHeight(ref, nearest, &height);
                    found.push_back(ref);
                    points.insert(points.end(), nearest, nearest + 3);
                }
            }
        }
        if (found.size() >= 2) {
            dtPolyRef path[64];
            int count = 0;
            const float* a = &points[0];
            const float* b = &points[points.size() - 3];
            query->findPath(found.front(), found.back(), a, b, &filter, path, &count, 64);
            if (count > 0) {
                float straight[64 * 3];
                int corners = 0;
                query->findStraightPath(a, b, path, count, straight, nullptr, nullptr, &corners, 64);
            }
            float t = 0;
            float normal[3];
            int hits = 0;
            query->raycast(found.front(), a, b, &filter, &t, normal, path, &hits, 64);
        }
    }
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // magic, format, then the geometry hash the file says it was built from
    constexpr size_t kHashAt = 8 + 4;
    if (size < kHashAt + sizeof(uint64_t) + sizeof(uint64_t)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    uint64_t hash = 0;
    std::memcpy(&hash, bytes.data() + kHashAt, sizeof hash);
    const uint64_t sum = engine::nav::fnv1a(bytes.data(), bytes.size() - sizeof sum);
    std::memcpy(bytes.data() + bytes.size() - sizeof sum, &sum, sizeof sum);

    engine::nav::MeshBlobs blobs;
    std::string why;
    if (!engine::nav::deserializeMesh(bytes, hash, blobs, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    exercise(blobs);
    return 0;
}
