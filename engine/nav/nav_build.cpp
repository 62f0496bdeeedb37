// Turning the scene's surfaces and obstacles into Detour tiles.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_internal.h"

namespace engine::nav {

namespace {

// Recast reports its own failures through the context; they become our warnings.
class BuildContext : public rcContext {
public:
    // rcContext(true) switches on both logging and timers; the timers go off again, as nothing
    // here reads them.
    BuildContext() : rcContext(true) { enableTimer(false); }

protected:
    // Progress and warning messages from Recast are dropped. The view is built from the given
    // length, so it does not depend on a terminator.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            Log::warning("Navigation build: {}", std::string_view(msg, static_cast<size_t>(len)));
    }
};

// Ties a Recast object to a scope, so that the many early returns and continues in buildTiles
// still free it. Copying is deleted because two owners would free the same pointer. A failed
// allocation leaves p null, which has to be tested before dereferencing.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* q) : p(q) {}
    ~Owned() { Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

void addTriangle(BuildInput& in, Vec3 a, Vec3 b, Vec3 c, bool orientUp) {
    // A negative y of the cross product means the triangle faces down; swapping two corners turns
    // it over. Recast's slope test accepts only upward normals, so without this the triangle would
    // not be walkable.
    if (orientUp && Vec3::cross(b - a, c - a).y < 0) std::swap(b, c);
    // Triangles share no vertices: each call adds three of its own. With 18 floats stored, the new
    // indices are 6, 7 and 8.
    int base = static_cast<int>(in.verts.size() / 3);
    for (Vec3 v : {a, b, c}) {
        in.verts.push_back(v.x);
        in.verts.push_back(v.y);
        in.verts.push_back(v.z);
    }
    in.tris.push_back(base);
    in.tris.push_back(base + 1);
    in.tris.push_back(base + 2);
}

// Bits 0, 1 and 2 of a corner's index pick the positive side of x, y and z. For centre 0 and size
// 2 on each axis, corner 5 (binary 101) is (1, -1, 1) before the object's transform. The face
// table in addBox relies on this numbering.
std::array<Vec3, 8> boxCorners(const SceneObject& o, Vec3 center, Vec3 size) {
    std::array<Vec3, 8> c;
    Vec3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                   center.z + ((i & 4) ? h.z : -h.z)};
        c[static_cast<size_t>(i)] = o.transformPoint(local);
    }
    return c;
}

bool allFinite(const std::array<Vec3, 8>& c) {
    return std::all_of(c.begin(), c.end(), [](Vec3 v) { return v.isFinite(); });
}

void addBox(BuildInput& in, const std::array<Vec3, 8>& c) {
    // Faces as corner indices (bit 0: +x, bit 1: +y, bit 2: +z); each is wound to face outward,
    // whatever the object's scale does to handedness.
    static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    Vec3 mid{};
    for (Vec3 v : c) mid += v * 0.125f;
    for (const auto& f : faces) {
        Vec3 a = c[static_cast<size_t>(f[0])], b = c[static_cast<size_t>(f[1])];
        Vec3 d = c[static_cast<size_t>(f[2])], e = c[static_cast<size_t>(f[3])];
        Vec3 faceMid = (a + b + d + e) * 0.25f;
        // The four corners run round the face. If their normal points toward the middle of the
        // box, swapping the opposite corners b and e reverses the direction and keeps the diagonal
        // a-d that both triangles share. A top face wound inward would count as facing down and
        // not be walkable.
        if (Vec3::dot(Vec3::cross(b - a, d - a), faceMid - mid) < 0) std::swap(b, e);
        addTriangle(in, a, b, d, false);
        addTriangle(in, a, d, e, false);
    }
}

// Convex hull of the corners seen from above (monotone chain).
std::vector<Vec3> footprint(std::array<Vec3, 8> c) {
    // The chain needs its points sorted by x, then z. The corners of an upright box coincide in
    // pairs when seen from above; the <= 0 tests below drop such repeats, and points along a
    // straight edge, so 8 corners become 4.
    std::sort(c.begin(), c.end(), [](Vec3 a, Vec3 b) { return a.x != b.x ? a.x < b.x : a.z < b.z; });
    auto cross = [](Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
    // Sixteen slots suffice: the first pass keeps at most 8 points and the second adds at most 7.
    std::vector<Vec3> hull(16);
    size_t k = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], c[i]) <= 0) --k;
        hull[k++] = c[i];
    }
    // The second pass walks back along the other side. Its limit t stops it from removing the end
    // point of the first chain.
    for (size_t i = c.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], c[i - 1]) <= 0) --k;
        hull[k++] = c[i - 1];
    }
    // The walk back ends on the starting point, so the last entry is a repeat and is cut off. A
    // box that looks like a line or a point from above leaves fewer than three points, which
    // gatherInput discards.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

// Smallest power of two that is at least v, and 1 for v of 1 or less: 15 gives 16.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Smallest r for which 2^r reaches v, so exact for the powers nextPow2 returns: 16 gives 4.
int ilog2(int v) {
    int r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

}  // namespace

// Collects triangles and obstacle outlines in world space. Non-finite geometry is left out here,
// before it can reach the bounds that the grid size is computed from. The output follows the order
// in which the world lists the components, and hashInput depends on that order.
BuildInput gatherInput(World& world, const NavBuildSettings& settings) {
    BuildInput in;
    for (NavSurface* s : world.findComponentsOfType<NavSurface>()) {
        SceneObject& o = s->object();
        if (s->shape == NavSurface::Shape::Box) {
            auto c = boxCorners(o, s->center, s->size);
            if (!allFinite(c) || !s->size.isFinite()) {
                Log::warning("Walkable surface {} has a non-finite box; it is left out of the navigation mesh", o.name);
                continue;
            }
            addBox(in, c);
            continue;
        }
        if (s->indices.size() % 3 != 0) {
            Log::warning("Walkable surface {} has {} indices, not whole triangles; the extra ones are ignored", o.name,
                         s->indices.size());
        }
        size_t bad = 0;
        // The i + 2 test stops before an incomplete triangle: 7 indices give the triangles at 0
        // and 3, and the last index is ignored.
        for (size_t i = 0; i + 2 < s->indices.size(); i += 3) {
            uint32_t ia = s->indices[i], ib = s->indices[i + 1], ic = s->indices[i + 2];
            if (ia >= s->vertices.size() || ib >= s->vertices.size() || ic >= s->vertices.size()) {
                // Counted rather than logged here, so a damaged surface gives one warning instead
                // of one per triangle.
                ++bad;
                continue;
            }
            Vec3 a = o.transformPoint(s->vertices[ia]);
            Vec3 b = o.transformPoint(s->vertices[ib]);
            Vec3 c = o.transformPoint(s->vertices[ic]);
            if (!a.isFinite() || !b.isFinite() || !c.isFinite()) {
                ++bad;
                continue;
            }
            // A double-sided surface is turned to face up whatever its winding; others keep
            // theirs, so their downward triangles do not become walkable.
            addTriangle(in, a, b, c, s->doubleSided);
        }
        if (bad > 0) {
            Log::warning("Walkable surface {}: {} triangles with missing or non-finite vertices were left out", o.name,
                         bad);
        }
    }
    for (NavObstacle* ob : world.findComponentsOfType<NavObstacle>()) {
        auto c = boxCorners(ob->object(), ob->center, ob->size);
        if (!allFinite(c)) {
            Log::warning("Obstacle {} has a non-finite box; it does not cut the navigation mesh", ob->object().name);
            continue;
        }
        BuildInput::Obstacle o;
        o.bottom = c[0].y;
        o.top = c[0].y;
        for (Vec3 v : c) {
            o.bottom = std::min(o.bottom, v.y);
            o.top = std::max(o.top, v.y);
        }
        // Ground level with the obstacle's bottom is covered too: the surface under a building
        // lies a little below it once voxelised.
        o.bottom -= std::max(settings.agentMaxClimb, settings.cellHeight * 2);
        // The outline takes the lowered bottom as its y, so it must be made after the subtraction.
        // This also brings the bottom into hashInput, which hashes the outline and adds only the
        // top.
        for (Vec3 v : footprint(c)) {
            o.footprint.push_back(v.x);
            o.footprint.push_back(o.bottom);
            o.footprint.push_back(v.z);
        }
        // Nine floats are three points, the least that encloses an area.
        if (o.footprint.size() >= 9) in.obstacles.push_back(std::move(o));
    }
    // rcCalcBounds starts from the first vertex, so it must not run on an empty list. Obstacles do
    // not widen the bounds, as they only take ground away. The top is raised by one agent height
    // above the highest surface.
    if (!in.verts.empty()) {
        rcCalcBounds(in.verts.data(), static_cast<int>(in.verts.size() / 3), in.bmin, in.bmax);
        in.bmax[1] += settings.agentHeight;
    }
    return in;
}

// Each byte is mixed in by XOR, then a multiplication that wraps at 64 bits. Passing the previous
// result as the seed continues the same hash, so hashing pieces in turn equals hashing them joined
// together.
uint64_t fnv1a(const void* data, size_t size, uint64_t seed) {
    auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Identifies the input by its raw bytes, so any change of a setting, vertex, index or obstacle is
// meant to give another value. A new setting that affects buildTiles must be added here too, or
// meshes built with different values of it would hash alike.
uint64_t hashInput(const BuildInput& in, const NavBuildSettings& s) {
    // Bump when the build pipeline changes what it makes from the same input.
    const uint32_t pipelineVersion = 1;
    uint64_t h = fnv1a(&pipelineVersion, sizeof pipelineVersion);
    const float fields[] = {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
                            s.cellSize,    s.cellHeight,  s.minRegionSize};
    h = fnv1a(fields, sizeof fields, h);
    h = fnv1a(&s.tileSize, sizeof s.tileSize, h);
    h = fnv1a(in.verts.data(), in.verts.size() * sizeof(float), h);
    h = fnv1a(in.tris.data(), in.tris.size() * sizeof(int), h);
    for (const auto& o : in.obstacles) {
        h = fnv1a(o.footprint.data(), o.footprint.size() * sizeof(float), h);
        h = fnv1a(&o.top, sizeof o.top, h);
    }
    return h;
}

// Cuts the area into square tiles and takes each through Recast: voxels, walkable areas, regions,
// contours, polygons, then a packed Detour tile. A tile with no ground, too much detail or a
// packing failure is skipped, while a failed Recast step ends the whole build with false. The
// output may then hold the tiles finished so far, so callers must go by the result.
bool buildTiles(const BuildInput& in, const NavBuildSettings& s, MeshBlobs& out) {
    out = {};
    if (in.tris.empty()) {
        Log::warning("No walkable surfaces: the scene has no navigation");
        return false;
    }
    int gw = 0, gh = 0;
    // The grid size is rounded to the nearest cell, so an extent under half a cell gives 0: 0.1
    // units with cells of 0.25 is no cell.
    rcCalcGridSize(in.bmin, in.bmax, s.cellSize, &gw, &gh);
    if (gw <= 0 || gh <= 0) {
        Log::warning("The walkable surfaces have no extent: the scene has no navigation");
        return false;
    }
    const int ts = s.tileSize;
    // Rounds up so that a partly filled last tile is kept: 130 cells with tiles of 64 give 3
    // tiles.
    const int tw = (gw + ts - 1) / ts, th = (gh + ts - 1) / ts;
    const float tcs = static_cast<float>(ts) * s.cellSize;
    // 32-bit polygon references share 22 bits between tile and polygon indices.
    if (static_cast<int64_t>(tw) * th > (1 << 14)) {
        Log::warning(
            "The walkable area ({:.0f} x {:.0f}) needs {} tiles, more than the navigation mesh can hold; "
            "the scene has no navigation",
            in.bmax[0] - in.bmin[0], in.bmax[2] - in.bmin[2], static_cast<int64_t>(tw) * th);
        return false;
    }
    // Whatever the tile index does not use goes to polygons, up to 16 bits. 3000 tiles round up to
    // 4096, which takes 12 bits and leaves 10, or 1024 polygons per tile. At the limit of 16384
    // tiles only 8 bits, or 256 polygons, remain.
    const int tileBits = ilog2(nextPow2(tw * th));
    const int polyBits = std::min(22 - tileBits, 16);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so voxels never grant an agent more than
    // its settings do. With cells of 0.25, height 2 is 8 cells, radius 0.6 is 3 and climb 0.4 is
    // 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // The setting is the side of a square in cells: 8 means that isolated regions under 64 cells
    // are dropped.
    cfg.minRegionArea = static_cast<int>(s.minRegionSize * s.minRegionSize);
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = ts;
    // Each tile is voxelised with a margin of its neighbours' ground. Erosion reaches
    // walkableRadius cells inward, so without the margin it would eat into every tile edge and the
    // tiles would not join. Radius 3 gives a border of 6, and a 64-cell tile becomes 76 cells
    // wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = ts + cfg.borderSize * 2;
    cfg.height = ts + cfg.borderSize * 2;
    cfg.detailSampleDist = s.cellSize * 6;
    cfg.detailSampleMaxError = s.cellHeight;

    // Triangle bounds seen from above, to pick each tile's share.
    const int ntris = in.triangleCount();
    std::vector<float> triBox(static_cast<size_t>(ntris) * 4);
    for (int t = 0; t < ntris; ++t) {
        float* b = &triBox[static_cast<size_t>(t) * 4];
        b[0] = b[2] = 1e30f;
        b[1] = b[3] = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &in.verts[static_cast<size_t>(in.tris[static_cast<size_t>(t * 3 + k)]) * 3];
            b[0] = std::min(b[0], v[0]);
            b[1] = std::max(b[1], v[0]);
            b[2] = std::min(b[2], v[2]);
            b[3] = std::max(b[3], v[2]);
        }
    }

    out.params.orig[0] = in.bmin[0];
    out.params.orig[1] = in.bmin[1];
    out.params.orig[2] = in.bmin[2];
    out.params.tileWidth = tcs;
    out.params.tileHeight = tcs;
    // Both limits are powers of two because the tile and polygon indices occupy whole bits of a
    // reference.
    out.params.maxTiles = 1 << tileBits;
    out.params.maxPolys = 1 << polyBits;

    BuildContext ctx;
    std::vector<int> tileTris;
    std::vector<unsigned char> areas;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            rcConfig tc = cfg;
            // Bounds of the tile including its border. With 64 cells of 0.25 and a border of 6,
            // tile 1 covers 16 to 32 from the origin and is voxelised from 14.5 to 33.5, which
            // matches the 76 cells of tc.width.
            tc.bmin[0] = in.bmin[0] + static_cast<float>(tx) * tcs - static_cast<float>(cfg.borderSize) * cfg.cs;
            tc.bmin[1] = in.bmin[1];
            tc.bmin[2] = in.bmin[2] + static_cast<float>(ty) * tcs - static_cast<float>(cfg.borderSize) * cfg.cs;
            tc.bmax[0] = in.bmin[0] + static_cast<float>(tx + 1) * tcs + static_cast<float>(cfg.borderSize) * cfg.cs;
            tc.bmax[1] = in.bmax[1];
            tc.bmax[2] = in.bmin[2] + static_cast<float>(ty + 1) * tcs + static_cast<float>(cfg.borderSize) * cfg.cs;

            tileTris.clear();
            for (int t = 0; t < ntris; ++t) {
                const float* b = &triBox[static_cast<size_t>(t) * 4];
                // Only boxes are compared, so a triangle may be listed without touching the tile;
                // rasterizing clips it. One that crosses several tiles is listed in each.
                if (b[1] < tc.bmin[0] || b[0] > tc.bmax[0] || b[3] < tc.bmin[2] || b[2] > tc.bmax[2]) continue;
                for (int k = 0; k < 3; ++k) tileTris.push_back(in.tris[static_cast<size_t>(t * 3 + k)]);
            }
            if (tileTris.empty()) continue;
            const int nt = static_cast<int>(tileTris.size() / 3);
            const int nv = static_cast<int>(in.verts.size() / 3);

            Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
            if (!solid || !rcCreateHeightfield(&ctx, *solid, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
                return false;
            // Areas start at 0, which is not walkable, and the next call marks only triangles
            // within the slope limit. Steep ones are still rasterized, so they stand as solid
            // walls.
            areas.assign(static_cast<size_t>(nt), 0);
            rcMarkWalkableTriangles(&ctx, tc.walkableSlopeAngle, in.verts.data(), nv, tileTris.data(), nt,
                                    areas.data());
            if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, tileTris.data(), areas.data(), nt, *solid,
                                      tc.walkableClimb))
                return false;
            // Low steps are made walkable first; the two filters after it then take away ledges
            // and places without headroom, including any the first one opened up.
            rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, *solid);
            rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, *solid);

            Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
            if (!chf || !rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *solid, *chf))
                return false;
            // Obstacles go before erosion, so agents keep their radius away from them too.
            for (const auto& o : in.obstacles) {
                float ominx = 1e30f, omaxx = -1e30f, ominz = 1e30f, omaxz = -1e30f;
                for (size_t i = 0; i < o.footprint.size(); i += 3) {
                    ominx = std::min(ominx, o.footprint[i]);
                    omaxx = std::max(omaxx, o.footprint[i]);
                    ominz = std::min(ominz, o.footprint[i + 2]);
                    omaxz = std::max(omaxz, o.footprint[i + 2]);
                }
                // Skips obstacles whose outline lies wholly outside this tile and its border.
                // Those within the border still count, since erosion around them can reach into
                // the tile.
                if (omaxx < tc.bmin[0] || ominx > tc.bmax[0] || omaxz < tc.bmin[2] || ominz > tc.bmax[2]) continue;
                rcMarkConvexPolyArea(&ctx, o.footprint.data(), static_cast<int>(o.footprint.size() / 3), o.bottom,
                                     o.top, RC_NULL_AREA, *chf);
            }
            if (!rcErodeWalkableArea(&ctx, tc.walkableRadius, *chf)) return false;
            // rcBuildRegions grows its regions from this distance field, so the field must come
            // first, and after erosion, which changes the walkable area.
            if (!rcBuildDistanceField(&ctx, *chf)) return false;
            if (!rcBuildRegions(&ctx, *chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea)) return false;

            Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
            if (!cset || !rcBuildContours(&ctx, *chf, tc.maxSimplificationError, tc.maxEdgeLen, *cset)) return false;
            // Ground may vanish in the filters, under obstacles or by erosion; such a tile is
            // simply absent and is no failure.
            if (cset->nconts == 0) continue;
            Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
            if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, tc.maxVertsPerPoly, *pmesh)) return false;
            if (pmesh->npolys == 0) continue;
            Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
            if (!dmesh ||
                !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, tc.detailSampleDist, tc.detailSampleMaxError, *dmesh))
                return false;
            // A polygon index beyond maxPolys would not fit in the bits left for it in a
            // reference, and Detour's 16-bit vertex indices set the other limit. Only this tile is
            // lost.
            if (pmesh->nverts >= 0xffff || pmesh->npolys > out.params.maxPolys) {
                Log::warning("Navigation tile {},{} is too detailed ({} polygons) and is left out", tx, ty,
                             pmesh->npolys);
                continue;
            }
            // Detour's query filter passes a polygon only if it shares a flag bit with the filter,
            // so a polygon with flags 0 can never be walked.
            for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

            // Zeroed so that the fields not set below, such as the off-mesh connections, count as
            // none.
            dtNavMeshCreateParams p{};
            p.verts = pmesh->verts;
            p.vertCount = pmesh->nverts;
            p.polys = pmesh->polys;
            p.polyAreas = pmesh->areas;
            p.polyFlags = pmesh->flags;
            p.polyCount = pmesh->npolys;
            p.nvp = pmesh->nvp;
            p.detailMeshes = dmesh->meshes;
            p.detailVerts = dmesh->verts;
            p.detailVertsCount = dmesh->nverts;
            p.detailTris = dmesh->tris;
            p.detailTriCount = dmesh->ntris;
            // These three are in world units, unlike the cell counts of the same names in cfg.
            p.walkableHeight = s.agentHeight;
            p.walkableRadius = s.agentRadius;
            p.walkableClimb = s.agentMaxClimb;
            p.tileX = tx;
            p.tileY = ty;
            p.tileLayer = 0;
            // The polygon mesh's bounds no longer include the border, unlike tc.bmin and tc.bmax,
            // so neighbouring tiles meet edge to edge.
            rcVcopy(p.bmin, pmesh->bmin);
            rcVcopy(p.bmax, pmesh->bmax);
            p.cs = tc.cs;
            p.ch = tc.ch;
            p.buildBvTree = true;
            unsigned char* data = nullptr;
            int size = 0;
            if (!dtCreateNavMeshData(&p, &data, &size)) {
                Log::warning("Navigation tile {},{} could not be packed and is left out", tx, ty);
                continue;
            }
            // The bytes are copied into the output, which owns them from here on; Detour's buffer
            // must go back through dtFree.
            out.tiles.emplace_back(data, data + size);
            dtFree(data);
            out.polygons += pmesh->npolys;
        }
    }
    if (out.tiles.empty()) {
        Log::warning(
            "The walkable surfaces gave no walkable ground (too small, too steep or covered by obstacles): "
            "the scene has no navigation");
        return false;
    }
    return true;
}

}  // namespace engine::nav

namespace engine::nav {

// A zero nx_ marks the grid as empty; heightAt tests it before it touches the arrays.
void SurfaceHeights::clear() {
    tris_.clear();
    start_.clear();
    items_.clear();
    nx_ = nz_ = 0;
}

// Keeps the upward triangles within the slope limit and files them in a flat grid seen from above,
// so that heightAt tests only the few in one cell. The heights come from the source triangles, not
// from the voxelised mesh.
void SurfaceHeights::build(const BuildInput& in, float maxSlopeDegrees) {
    clear();
    // Smallest upward part of a unit normal: a limit of 45 degrees gives about 0.707. The cap at
    // 89 keeps vertical walls out, and the small allowance keeps slopes exactly at the limit.
    const float minUp = std::cos(std::min(maxSlopeDegrees, 89.0f) * kDegToRad) - 1e-4f;
    for (size_t t = 0; t + 2 < in.tris.size(); t += 3) {
        const float* a = &in.verts[static_cast<size_t>(in.tris[t]) * 3];
        const float* b = &in.verts[static_cast<size_t>(in.tris[t + 1]) * 3];
        const float* c = &in.verts[static_cast<size_t>(in.tris[t + 2]) * 3];
        Vec3 n = Vec3::cross(Vec3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, Vec3{c[0] - a[0], c[1] - a[1], c[2] - a[2]});
        float len = n.length();
        // The length test comes first, so a triangle without area is dropped before the division.
        if (len < 1e-8f || n.y / len < minUp) continue;
        tris_.insert(tris_.end(), a, a + 3);
        tris_.insert(tris_.end(), b, b + 3);
        tris_.insert(tris_.end(), c, c + 3);
    }
    if (tris_.empty()) return;
    const float w = in.bmax[0] - in.bmin[0], d = in.bmax[2] - in.bmin[2];
    // Cells are at least 2 units, and grow so that a side has about 256 at most. An area of 300 by
    // 100 gets cells of 2, a grid of 150 by 50.
    cell_ = std::max({2.0f, w / 256.0f, d / 256.0f});
    originX_ = in.bmin[0];
    originZ_ = in.bmin[2];
    nx_ = std::max(1, static_cast<int>(std::ceil(w / cell_)));
    nz_ = std::max(1, static_cast<int>(std::ceil(d / cell_)));
    const size_t ntris = tris_.size() / 9;
    // Cell range of a triangle's bounding box. Clamping puts a vertex on the far edge into the
    // last cell: 300 / 2 is 150, but the last index is 149. Both passes below must use this same
    // range, or the counts would not match the items written.
    auto span = [&](size_t t, int& x0, int& x1, int& z0, int& z1) {
        const float* v = &tris_[t * 9];
        float minx = std::min({v[0], v[3], v[6]}), maxx = std::max({v[0], v[3], v[6]});
        float minz = std::min({v[2], v[5], v[8]}), maxz = std::max({v[2], v[5], v[8]});
        x0 = std::clamp(static_cast<int>((minx - originX_) / cell_), 0, nx_ - 1);
        x1 = std::clamp(static_cast<int>((maxx - originX_) / cell_), 0, nx_ - 1);
        z0 = std::clamp(static_cast<int>((minz - originZ_) / cell_), 0, nz_ - 1);
        z1 = std::clamp(static_cast<int>((maxz - originZ_) / cell_), 0, nz_ - 1);
    };
    // The extra slot at the end stays 0 and gives start_ its closing entry. Counts of 2, 0, 3
    // become starts of 0, 2, 2, 5, so cell c holds the items from start_[c] up to start_[c + 1],
    // and the last start is the total.
    std::vector<int> counts(static_cast<size_t>(nx_) * nz_ + 1, 0);
    for (size_t t = 0; t < ntris; ++t) {
        int x0, x1, z0, z1;
        span(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++counts[static_cast<size_t>(z * nx_ + x)];
    }
    start_.assign(counts.size(), 0);
    for (size_t i = 1; i < counts.size(); ++i) start_[i] = start_[i - 1] + counts[i - 1];
    items_.assign(static_cast<size_t>(start_.back()), 0);
    // A working copy of the starts, moved on as each cell fills, so that start_ itself stays
    // intact.
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t t = 0; t < ntris; ++t) {
        int x0, x1, z0, z1;
        span(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                items_[static_cast<size_t>(fill[static_cast<size_t>(z * nx_ + x)]++)] = static_cast<int>(t);
    }
}

// Finds the surface height at a point between lo and hi, choosing the one nearest to prefer where
// floors lie above each other. Returns false and leaves out untouched if there is none.
bool SurfaceHeights::heightAt(float x, float z, float lo, float hi, float prefer, float& out) const {
    if (nx_ == 0) return false;
    // floor, unlike a plain cast, sends a point just outside to a negative cell: -0.5 becomes -1
    // and is rejected instead of landing in cell 0.
    int cx = static_cast<int>(std::floor((x - originX_) / cell_)),
        cz = static_cast<int>(std::floor((z - originZ_) / cell_));
    if (cx < 0 || cz < 0 || cx >= nx_ || cz >= nz_) return false;
    const size_t c = static_cast<size_t>(cz * nx_ + cx);
    bool found = false;
    float best = 0;
    for (int i = start_[c]; i < start_[c + 1]; ++i) {
        const float* v = &tris_[static_cast<size_t>(items_[static_cast<size_t>(i)]) * 9];
        // Barycentric coordinates seen from above.
        float v0x = v[6] - v[0], v0z = v[8] - v[2], v1x = v[3] - v[0], v1z = v[5] - v[2];
        float v2x = x - v[0], v2z = z - v[2];
        float den = v0x * v1z - v0z * v1x;
        // A triangle with almost no area seen from above would make the divisions below blow up.
        if (std::fabs(den) < 1e-12f) continue;
        float u = (v2x * v1z - v2z * v1x) / den;
        float t = (v0x * v2z - v0z * v2x) / den;
        const float eps = 1e-4f;
        // The tolerance lets a point on an edge shared by two triangles count as inside, where
        // rounding could otherwise put it outside both.
        if (u < -eps || t < -eps || u + t > 1 + eps) continue;
        // u weighs the third vertex and t the second. For (0,0,0), (4,0,0), (0,2,4) and the point
        // x 1, z 2, den is -16, u is 0.5 and t is 0.25, so the height is 1.
        float y = v[1] + (v[7] - v[1]) * u + (v[4] - v[1]) * t;
        if (y < lo || y > hi) continue;
        // With prefer at 0, a floor at 0.3 wins over one at 3; on a tie the earlier triangle
        // stays.
        if (!found || std::fabs(y - prefer) < std::fabs(best - prefer)) best = y;
        found = true;
    }
    if (found) out = best;
    return found;
}

}  // namespace engine::nav
