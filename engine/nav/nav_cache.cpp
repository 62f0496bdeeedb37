// The cached form of a built mesh: a header naming the input hash, the mesh parameters, the
// Detour tiles, and a checksum over all of it. Native byte order: the cache never leaves the
// machine that made it, and a foreign file simply fails the checks and is rebuilt.

#include <DetourCommon.h>

#include <cstring>

#include "engine/nav/nav_internal.h"

namespace engine::nav {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kFormat = 1;

void putBytes(std::vector<unsigned char>& out, const void* p, size_t n) {
    if (n == 0) return;
    size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}

template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    putBytes(out, &v, sizeof(T));
}

struct Reader {
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    size_t end = 0;
    template <class T>
    bool get(T& v) {
        if (end - at < sizeof(T)) return false;
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

}  // namespace

bool tileLooksSound(const unsigned char* data, size_t size) {
    if (size < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts) {
        if (c < 0 || c > (1 << 24)) return false;
    }
    // The same layout Detour reads the tile with.
    auto align = [](size_t v) { return (v + 3) & ~size_t(3); };
    size_t need = align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * size_t(h.vertCount)) +
                  align(sizeof(dtPoly) * size_t(h.polyCount)) + align(sizeof(dtLink) * size_t(h.maxLinkCount)) +
                  align(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
                  align(sizeof(float) * 3 * size_t(h.detailVertCount)) + align(4 * size_t(h.detailTriCount)) +
                  align(sizeof(dtBVNode) * size_t(h.bvNodeCount)) +
                  align(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
    return need == size;
}

std::vector<unsigned char> serializeMesh(const MeshBlobs& mesh, uint64_t hash) {
    std::vector<unsigned char> out;
    putBytes(out, kMagic, sizeof kMagic);
    put(out, kFormat);
    put(out, hash);
    put(out, mesh.params.orig);
    put(out, mesh.params.tileWidth);
    put(out, mesh.params.tileHeight);
    put(out, mesh.params.maxTiles);
    put(out, mesh.params.maxPolys);
    put(out, static_cast<int32_t>(mesh.polygons));
    put(out, static_cast<uint32_t>(mesh.tiles.size()));
    for (const auto& t : mesh.tiles) {
        put(out, static_cast<uint32_t>(t.size()));
        putBytes(out, t.data(), t.size());
    }
    const uint64_t sum = fnv1a(out.data(), out.size());
    put(out, sum);
    return out;
}

bool deserializeMesh(const std::vector<unsigned char>& bytes, uint64_t hash, MeshBlobs& out, std::string& why) {
    out = {};
    if (bytes.size() < sizeof kMagic + sizeof(uint64_t) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "not a navigation cache";
        return false;
    }
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    if (fnv1a(bytes.data(), bytes.size() - sizeof sum) != sum) {
        why = "checksum mismatch";
        return false;
    }
    Reader r{bytes, sizeof kMagic, bytes.size() - sizeof sum};
    uint32_t format = 0;
    uint64_t storedHash = 0;
    int32_t polygons = 0;
    uint32_t tileCount = 0;
    if (!r.get(format) || format != kFormat) {
        why = "another format version";
        return false;
    }
    if (!r.get(storedHash) || storedHash != hash) {
        why = "made from other geometry";
        return false;
    }
    if (!r.get(out.params.orig) || !r.get(out.params.tileWidth) || !r.get(out.params.tileHeight) ||
        !r.get(out.params.maxTiles) || !r.get(out.params.maxPolys) || !r.get(polygons) || !r.get(tileCount)) {
        why = "truncated header";
        return false;
    }
    if (tileCount == 0 || static_cast<int64_t>(tileCount) > out.params.maxTiles || out.params.maxTiles <= 0) {
        why = "bad tile count";
        return false;
    }
    out.polygons = polygons;
    out.tiles.reserve(tileCount);
    for (uint32_t i = 0; i < tileCount; ++i) {
        uint32_t size = 0;
        if (!r.get(size) || r.end - r.at < size) {
            why = "truncated tile";
            return false;
        }
        const unsigned char* p = bytes.data() + r.at;
        if (!tileLooksSound(p, size)) {
            why = "damaged tile";
            return false;
        }
        out.tiles.emplace_back(p, p + size);
        r.at += size;
    }
    if (r.at != r.end) {
        why = "trailing bytes";
        return false;
    }
    return true;
}

}  // namespace engine::nav
