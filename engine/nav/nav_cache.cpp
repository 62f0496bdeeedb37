// The cached form of a built mesh: a header naming the input hash, the mesh parameters, the
// Detour tiles, and a checksum over all of it. Native byte order: the cache never leaves the
// machine that made it, and a foreign file simply fails the checks and is rebuilt.
//
// The checksum only catches accidents: a file that keeps it (forged, or a flip it misses) is read
// as hostile, every count bounded by the bytes that are there and every index inside every tile
// checked before Detour sees it.

#include <DetourCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>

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

namespace {

// Reads a Detour structure out of the byte stream, which need not be aligned for it.
template <class T>
T structAt(const unsigned char* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

// Finite and within ten thousand kilometres of the origin: squared distances between such points
// stay finite in floats, which Detour's nearest-edge searches rely on to pick any edge at all.
bool finite3(const float* v) {
    constexpr float kFar = 1e7f;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kFar) return false;
    }
    return true;
}

}  // namespace

const char* tileProblem(const unsigned char* data, size_t size) {
    if (size < sizeof(dtMeshHeader)) return "tile smaller than its header";
    const auto h = structAt<dtMeshHeader>(data, 0);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a Detour tile";
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts) {
        if (c < 0 || c > (1 << 24)) return "tile counts out of range";
    }
    // The same layout Detour reads the tile with.
    auto align = [](size_t v) { return (v + 3) & ~size_t(3); };
    const size_t vertsAt = align(sizeof(dtMeshHeader));
    const size_t polysAt = vertsAt + align(sizeof(float) * 3 * size_t(h.vertCount));
    const size_t linksAt = polysAt + align(sizeof(dtPoly) * size_t(h.polyCount));
    const size_t detailMeshesAt = linksAt + align(sizeof(dtLink) * size_t(h.maxLinkCount));
    const size_t detailVertsAt = detailMeshesAt + align(sizeof(dtPolyDetail) * size_t(h.detailMeshCount));
    const size_t detailTrisAt = detailVertsAt + align(sizeof(float) * 3 * size_t(h.detailVertCount));
    const size_t bvAt = detailTrisAt + align(4 * size_t(h.detailTriCount));
    const size_t offMeshAt = bvAt + align(sizeof(dtBVNode) * size_t(h.bvNodeCount));
    const size_t need = offMeshAt + align(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
    if (need != size) return "tile size disagrees with its header";

    // Detour trusts every index below and writes through some of them while linking the tile in.
    if (h.maxLinkCount < 1) return "tile without room for links";
    if (!finite3(h.bmin) || !finite3(h.bmax) || !std::isfinite(h.bvQuantFactor) || h.bvQuantFactor <= 0) {
        return "tile bounds not finite or too far out";
    }
    for (int v = 0; v < h.vertCount; ++v) {
        const auto p = structAt<std::array<float, 3>>(data, vertsAt + sizeof(float) * 3 * size_t(v));
        if (!finite3(p.data())) return "vertex not finite or too far out";
    }
    for (int v = 0; v < h.detailVertCount; ++v) {
        const auto p = structAt<std::array<float, 3>>(data, detailVertsAt + sizeof(float) * 3 * size_t(v));
        if (!finite3(p.data())) return "detail vertex not finite or too far out";
    }
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase) {
        return "off-mesh connections outside the polygons";
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const auto poly = structAt<dtPoly>(data, polysAt + sizeof(dtPoly) * size_t(i));
        const unsigned char type = poly.getType();
        if (type == DT_POLYTYPE_GROUND) {
            if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return "polygon with a bad corner count";
        } else if (type == DT_POLYTYPE_OFFMESH_CONNECTION) {
            if (poly.vertCount != 2 || i < h.offMeshBase) return "bad off-mesh polygon";
        } else {
            return "polygon of an unknown type";
        }
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return "polygon corner out of range";
            const unsigned short n = poly.neis[j];
            if (n & DT_EXT_LINK) {
                if ((n & 0x7f00) != 0 || (n & 0xff) > 7) return "polygon edge to an unknown side";
            } else if (n > h.polyCount) {
                return "polygon neighbour out of range";
            }
        }
        if (type != DT_POLYTYPE_GROUND) continue;
        // Heights and nearest points read the polygon's detail triangles.
        if (i >= h.detailMeshCount) return "polygon without a detail mesh";
        const auto pd = structAt<dtPolyDetail>(data, detailMeshesAt + sizeof(dtPolyDetail) * size_t(i));
        if (size_t(pd.vertBase) + pd.vertCount > size_t(h.detailVertCount) ||
            size_t(pd.triBase) + pd.triCount > size_t(h.detailTriCount)) {
            return "detail mesh out of range";
        }
        // Detour's closest point on the polygon takes an edge of these triangles, one on the
        // polygon's boundary where it asks for that, and reads through a null pointer when there
        // is none.
        bool boundary = false;
        for (unsigned t = 0; t < pd.triCount; ++t) {
            const unsigned char* tri = data + detailTrisAt + 4 * (size_t(pd.triBase) + t);
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= poly.vertCount + pd.vertCount) return "detail triangle corner out of range";
                if (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) boundary = true;
            }
        }
        if (!boundary) return "polygon whose detail triangles have no boundary edge";
    }
    for (int n = 0; n < h.bvNodeCount; ++n) {
        const auto node = structAt<dtBVNode>(data, bvAt + sizeof(dtBVNode) * size_t(n));
        if (node.i >= 0) {
            if (node.i >= h.polyCount) return "search tree leaf out of range";
        } else if (node.i == std::numeric_limits<int>::min() || int64_t(n) - node.i > h.bvNodeCount) {
            return "search tree jump out of range";
        }
    }
    for (int c = 0; c < h.offMeshConCount; ++c) {
        const auto con = structAt<dtOffMeshConnection>(data, offMeshAt + sizeof(dtOffMeshConnection) * size_t(c));
        if (con.poly >= h.polyCount) return "off-mesh connection to a missing polygon";
        const auto poly = structAt<dtPoly>(data, polysAt + sizeof(dtPoly) * size_t(con.poly));
        if (poly.getType() != DT_POLYTYPE_OFFMESH_CONNECTION) return "off-mesh connection to a ground polygon";
        if (!finite3(con.pos) || !finite3(con.pos + 3) || !std::isfinite(con.rad)) {
            return "off-mesh connection not finite or too far out";
        }
    }
    return nullptr;
}

bool tileLooksSound(const unsigned char* data, size_t size) { return tileProblem(data, size) == nullptr; }

const char* tileShapeProblem(const unsigned char* data, const dtNavMeshParams& params) {
    // Called on a tile whose indices are sound. Detour's ray casts walk from polygon to neighbour
    // until the ray leaves the mesh, and never stop if two neighbours lie on the same side of their
    // common edge: so the tile sits where its grid place says, every ground polygon is convex,
    // wound the way the builder winds them and inside its tile, every inner edge is shared with a
    // neighbour that has the same edge back, and every edge to the next tile lies on that border.
    const auto h = structAt<dtMeshHeader>(data, 0);
    auto align = [](size_t v) { return (v + 3) & ~size_t(3); };
    const size_t vertsAt = align(sizeof(dtMeshHeader));
    const size_t polysAt = vertsAt + align(sizeof(float) * 3 * size_t(h.vertCount));
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-3f + 1e-5f * std::fabs(a); };
    const float x0 = params.orig[0] + float(h.x) * params.tileWidth;
    const float z0 = params.orig[2] + float(h.y) * params.tileHeight;
    if (!near(h.bmin[0], x0) || !near(h.bmin[2], z0) || !near(h.bmax[0], x0 + params.tileWidth) ||
        !near(h.bmax[2], z0 + params.tileHeight) || h.bmin[1] > h.bmax[1]) {
        return "tile bounds do not match its place";
    }
    std::vector<std::array<float, 3>> verts(static_cast<size_t>(h.vertCount));
    for (int v = 0; v < h.vertCount; ++v) {
        verts[size_t(v)] = structAt<std::array<float, 3>>(data, vertsAt + sizeof(float) * 3 * size_t(v));
    }
    auto polyAt = [&](int i) { return structAt<dtPoly>(data, polysAt + sizeof(dtPoly) * size_t(i)); };
    const float slack = 1e-3f + 1e-5f * std::max(params.tileWidth, params.tileHeight);
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly poly = polyAt(i);
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        const int n = poly.vertCount;
        double area = 0;
        for (int j = 0; j < n; ++j) {
            const auto& a = verts[poly.verts[j]];
            const auto& b = verts[poly.verts[(j + 1) % n]];
            const auto& c = verts[poly.verts[(j + 2) % n]];
            if (a[0] < h.bmin[0] - slack || a[0] > h.bmax[0] + slack || a[2] < h.bmin[2] - slack ||
                a[2] > h.bmax[2] + slack) {
                return "polygon outside its tile";
            }
            area += double(a[0]) * b[2] - double(b[0]) * a[2];
            const double turn = (double(b[0]) - a[0]) * (double(c[2]) - b[2]) - (double(b[2]) - a[2]) * (double(c[0]) - b[0]);
            if (turn > 1e-6) return "polygon not convex or wound the wrong way";
        }
        if (area > -1e-8) return "polygon not convex or wound the wrong way";
        for (int j = 0; j < n; ++j) {
            const unsigned short next = poly.neis[j];
            const unsigned short a = poly.verts[j];
            const unsigned short b = poly.verts[(j + 1) % n];
            if (next & DT_EXT_LINK) {
                const int side = next & 0xff;
                const float ax = verts[a][0], az = verts[a][2], bx = verts[b][0], bz = verts[b][2];
                const bool onBorder = side == 0   ? near(ax, h.bmax[0]) && near(bx, h.bmax[0])
                                      : side == 4 ? near(ax, h.bmin[0]) && near(bx, h.bmin[0])
                                      : side == 2 ? near(az, h.bmax[2]) && near(bz, h.bmax[2])
                                      : side == 6 ? near(az, h.bmin[2]) && near(bz, h.bmin[2])
                                                  : false;
                if (!onBorder) return "edge to the next tile not on the tile's border";
                continue;
            }
            if (next == 0) continue;
            const int k = next - 1;
            if (k == i) return "polygon its own neighbour";
            const dtPoly other = polyAt(k);
            bool back = false;
            for (int m = 0; m < other.vertCount && other.getType() == DT_POLYTYPE_GROUND; ++m) {
                back = back || (other.verts[m] == b && other.verts[(m + 1) % other.vertCount] == a &&
                                other.neis[m] == i + 1);
            }
            if (!back) return "neighbours that do not share their edge";
        }
    }
    return nullptr;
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
    if (!finite3(out.params.orig) || !std::isfinite(out.params.tileWidth) || !std::isfinite(out.params.tileHeight) ||
        out.params.tileWidth <= 0 || out.params.tileHeight <= 0) {
        why = "bad mesh origin or tile size";
        return false;
    }
    // The limits the builder works within: 32-bit polygon references share 22 bits between the tile
    // and the polygon index, and Detour sets aside room for maxTiles tiles up front.
    auto bitsFor = [](int v) {
        int bits = 0;
        while ((1 << bits) < v) ++bits;
        return bits;
    };
    if (out.params.maxTiles <= 0 || out.params.maxTiles > (1 << 14) || out.params.maxPolys <= 0 ||
        out.params.maxPolys > (1 << 16) || bitsFor(out.params.maxTiles) + bitsFor(out.params.maxPolys) > 22) {
        why = "bad mesh limits";
        return false;
    }
    // Every tile takes at least its size field and a header, so the bytes left bound the count.
    const size_t smallestTile = sizeof(uint32_t) + sizeof(dtMeshHeader);
    if (tileCount == 0 || static_cast<int64_t>(tileCount) > out.params.maxTiles ||
        tileCount > (r.end - r.at) / smallestTile) {
        why = "bad tile count";
        return false;
    }
    out.polygons = polygons;
    out.tiles.reserve(tileCount);
    std::set<std::tuple<int, int, int>> places;
    for (uint32_t i = 0; i < tileCount; ++i) {
        uint32_t size = 0;
        if (!r.get(size) || r.end - r.at < size) {
            why = "truncated tile";
            return false;
        }
        const unsigned char* p = bytes.data() + r.at;
        if (const char* problem = tileProblem(p, size)) {
            why = std::string("damaged tile: ") + problem;
            return false;
        }
        if (const char* problem = tileShapeProblem(p, out.params)) {
            why = std::string("damaged tile: ") + problem;
            return false;
        }
        const auto header = structAt<dtMeshHeader>(p, 0);
        if (header.polyCount > out.params.maxPolys) {
            why = "tile with more polygons than the mesh allows";
            return false;
        }
        if (!places.emplace(header.x, header.y, header.layer).second) {
            why = "two tiles in one place";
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
