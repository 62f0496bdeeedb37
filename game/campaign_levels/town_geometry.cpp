/*
 * Turns a TownLayout into scene objects in two stages. The build functions create objects with
 * colliders and navigation shapes where they are solid or drivable, and queue what is to be drawn
 * as Piece entries in a shared Context. Then buildSurfaces bakes the queue into one mesh per
 * material and shadow setting, so it has to run after the last call to show(). The street signs,
 * the distant land and the radar map bypass that queue and have renderers of their own.
 * ApplyTownAtmosphere is separate and sets sky, fog and sun.
 */
#include "game/campaign_levels/town_geometry.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/matrix.h"
#include "engine/render/mesh.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "game/common/car_model.h"
#include "game/common/model_kit.h"
#include "game/common/distant_land.h"
#include "game/common/game_assets.h"
#include "game/ironrunner/radar_system.h"
#include "game/campaign_levels/street_signs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace game::campaign_levels {

using engine::Color;
using engine::Mat4;
using engine::Mesh;
using engine::MeshRef;
using engine::Quat;
using engine::SceneObject;

namespace {

// Heights of the flat layers over the grass, far enough apart not to flicker at a distance.
constexpr float kSidewalkY = 0.02f;
// Roads running along z lie here and roads along x lie 1.5 cm higher, so at a crossing one covers
// the other instead of both sharing a plane.
constexpr float kAvenueY = 0.05f;
constexpr float kStreetY = 0.065f;
constexpr float kPlazaY = 0.08f;
// Above the sidewalks and below both road heights, so a road laid across water hides it.
constexpr float kWaterY = 0.035f;
constexpr float kRailY = 0.09f;

// Routes keep the navigation agent's radius from what they avoid; the car is wider than that
// agent, so what stands on the roads is cut out this much wider again.
constexpr float kCarClearance = 0.8f;

// Facade pictures tile once per bay and storey.
constexpr float kBayWidth = 4.0f;
constexpr float kStoreyHeight = 3.5f;

// ------------------------------------------------------------------ mesh building

struct MeshBuilder {
    // A builder is good for one mesh: done() moves this out, leaving nothing to go on adding to.
    Mesh mesh;
    // Index ranges, one per material, in the order of the material list later given to show(). The
    // last entry's indexCount stays 0 until the next beginPart() or done() closes it.
    std::vector<engine::SubMesh> parts;

    // Closes the range before and opens a new one at the current end. If the first part holds 24
    // indices, the second call sets its count to 24 - 0 and starts the next at 24. A mesh with
    // several parts needs this call before its first shape, or the indices already there belong to
    // no part.
    void beginPart() {
        if (!parts.empty()) parts.back().indexCount = uint32_t(mesh.indices.size()) - parts.back().firstIndex;
        parts.push_back({uint32_t(mesh.indices.size()), 0});
    }

    // A flat polygon (convex, corners in order either way round) facing `outward`.
    void polygon(std::vector<Vec3> corners, const std::vector<Vec2>& uv, Vec3 outward) {
        if (corners.size() < 3) return;
        // The cross product of the first two edges tells which way the corners wind. If it points
        // against `outward`, corners and uvs are reversed together, so each corner keeps its own
        // uv. For that, pass either one uv per corner or none at all.
        Vec3 n = Vec3::cross(corners[1] - corners[0], corners[2] - corners[0]);
        std::vector<Vec2> uvs = uv;
        if (Vec3::dot(n, outward) < 0) {
            std::reverse(corners.begin(), corners.end());
            std::reverse(uvs.begin(), uvs.end());
        }
        // The shading normal comes from `outward`, not from the corners, so callers may pass a
        // vector of any length but zero, and its tilt decides how the face is lit.
        Vec3 normal = outward.normalized();
        uint32_t base = uint32_t(mesh.positions.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            mesh.positions.push_back(corners[i]);
            mesh.normals.push_back(normal);
            mesh.uvs.push_back(i < uvs.size() ? uvs[i] : Vec2{});
        }
        // A fan from the first corner, which is why the polygon has to be convex: five corners
        // give the three triangles 0-1-2, 0-2-3 and 0-3-4.
        for (uint32_t i = 1; i + 1 < corners.size(); ++i) {
            mesh.indices.insert(mesh.indices.end(), {base, base + i, base + i + 1});
        }
    }

    // A rectangle lying flat at height y, uvs repeating every `tile` metres.
    void flat(const Footprint& f, float y, float tile) {
        // The uvs are the position divided by `tile`, not measured from the rectangle's corner, so
        // rectangles that meet or overlap in the same coordinates carry on one pattern.
        Vec2 lo = f.min(), hi = f.max();
        polygon({{lo.x, y, lo.y}, {lo.x, y, hi.y}, {hi.x, y, hi.y}, {hi.x, y, lo.y}},
                {{lo.x / tile, lo.y / tile}, {lo.x / tile, hi.y / tile}, {hi.x / tile, hi.y / tile},
                 {hi.x / tile, lo.y / tile}},
                Vec3::up());
    }

    void append(const MeshRef& part, const Mat4& transform) { mesh.append(*part, transform); }

    void box(Vec3 center, Vec3 size, Quat rotation = {}) {
        // One unit cube is made on the first call and serves all boxes; the wanted size goes in as
        // the scale of the transform.
        static const MeshRef unit = engine::meshes::box({1, 1, 1});
        mesh.append(*unit, Mat4::trs(center, rotation, size));
    }

    // Closes the last part and hands the mesh over. With no part or a single one the submesh list
    // is left empty, and buildSurfaces then treats the mesh as one part.
    MeshRef done(std::string name) {
        if (!parts.empty()) parts.back().indexCount = uint32_t(mesh.indices.size()) - parts.back().firstIndex;
        auto out = std::make_shared<Mesh>(std::move(mesh));
        out->name = std::move(name);
        out->submeshes = parts.size() > 1 ? parts : std::vector<engine::SubMesh>{};
        out->finish();
        return out;
    }
};

// ------------------------------------------------------------------ pictures and materials

float noise(int x, int y, uint32_t seed) {
    // Hashes the cell and the seed and keeps the low 16 bits, giving 0 to 1 with both ends
    // included. The same input gives the same value, so the pictures come out alike on every run.
    return float(game::kit::hash32(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U ^ seed) & 0xffff) / 65535.0f;
}

struct FacadeLook {
    Color wall;
    Color trim;
    bool bricks;
    bool shop;  // the lower storey is glazed shop window
};

// Gives the wall and trim colours from which facadePicture paints; the trim colour also serves as
// mortar, window frame and sill.
FacadeLook lookOf(Facade f) {
    switch (f) {
        case Facade::Brick:
            return {Color::rgb8(150, 74, 56), Color::rgb8(210, 200, 180), true, false};
        case Facade::Plaster:
            return {Color::rgb8(222, 204, 160), Color::rgb8(120, 96, 70), false, false};
        case Facade::Shopfront:
            return {Color::rgb8(180, 190, 196), Color::rgb8(64, 80, 96), false, true};
        case Facade::Concrete:
            break;
    }
    // Concrete breaks out of the switch to here, and so would a value the switch doesn't list.
    return {Color::rgb8(168, 166, 160), Color::rgb8(96, 98, 100), false, false};
}

// One bay of one storey: wall, a framed window with a sill, glass with a sky reflection.
engine::ImageRef facadePicture(Facade facade) {
    // Kept for the life of the program, so each facade is painted once and later palettes share
    // the image.
    static std::map<Facade, engine::ImageRef> made;
    if (auto it = made.find(facade); it != made.end()) return it->second;
    FacadeLook look = lookOf(facade);
    constexpr int kSize = 64;
    auto img = std::make_shared<engine::Image>("facade", kSize, kSize);
    img->repeat = true;
    // The glass spans 32 of 64 pixels, which is 2 m of a 4 m bay. In height it covers 20 to 52, or
    // 1.75 m of a 3.5 m storey; a shopfront starts at 12 and so gets about 2.2 m.
    const int wx0 = 16, wx1 = 48, wy0 = facade == Facade::Shopfront ? 12 : 20, wy1 = 52;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Grain between -0.04 and +0.04, added equally to red, green and blue below, so it
            // changes brightness and not hue.
            float n = noise(x, y, uint32_t(facade) * 977U) * 0.08f - 0.04f;
            Color c = look.wall;
            if (look.bricks) {
                // Courses are 4 pixels high and bricks 8 long, with odd courses shifted by 4: row
                // 0 has joints at x = 0, 8, 16 and row 1 at 4, 12, 20. Since 64 is a multiple of 8
                // and holds an even number of courses, the bond carries on across the picture's
                // edges.
                int row = y / 4;
                bool mortar = y % 4 == 0 || (x + (row % 2) * 4) % 8 == 0;
                if (mortar) c = Color::lerp(look.wall, look.trim, 0.7f);
            }
            bool inFrame = x >= wx0 - 2 && x < wx1 + 2 && y >= wy0 - 2 && y < wy1 + 2;
            bool inGlass = x >= wx0 && x < wx1 && y >= wy0 && y < wy1;
            // The bars are glass pixels left in the trim colour that inFrame gives them: the
            // column x = 32, and the row y = 40, or 36 for a shopfront.
            bool mullion = inGlass && (x == (wx0 + wx1) / 2 || y == (wy0 + wy1) / 2 + 4);
            if (inFrame) c = look.trim;
            if (inGlass && !mullion) {
                // Squaring t keeps the lower panes dark and gathers the brightening near the top:
                // halfway up, t is 0.5 and the blend is 0.25.
                float t = float(y - wy0) / float(wy1 - wy0);
                c = Color::lerp(Color::rgb8(40, 56, 72), Color::rgb8(120, 150, 176), t * t);
            }
            if (y >= wy0 - 5 && y < wy0 - 2 && x >= wx0 - 4 && x < wx1 + 4) c = look.trim;  // the sill
            img->setPixel(x, y, Color(c.r + n, c.g + n, c.b + n, 1));
        }
    }
    made.emplace(facade, img);
    return img;
}

// Makes a new material on each call, even for a name used before. buildSurfaces groups by the
// material's address, so pieces that are to share a draw must be given the same reference, not a
// second material that looks alike.
engine::MaterialRef material(const std::string& name, Color color, engine::ImageRef texture = {}) {
    auto m = std::make_shared<engine::Material>(name, color);
    if (texture) m->setMainTexture(std::move(texture));
    return m;
}

// The emission colour equals the base colour and the keyword switches emission on, so the surface
// looks lit without a light in the scene.
engine::MaterialRef glow(const std::string& name, Color color) {
    auto m = std::make_shared<engine::Material>(name, color);
    m->setColor("_EmissionColor", color);
    m->enableKeyword("_EMISSION");
    return m;
}

// The materials the builders share, made once per town. Sharing them here is what lets
// buildSurfaces put pieces from different builders into one mesh.
struct Palette {
    engine::MaterialRef grass, road, sidewalk, plaza, roofFlat, roofTiles, concrete, water, steel, sleeper,
        lampPost, lampGlow, ramp, door, bench, bin;
    // Plain white, for what carries its colours in its vertices: parked cars, painted fences.
    engine::MaterialRef paintwork;
    // Read with [] in buildBuildings, which would insert an empty reference for a missing facade,
    // and buildSurfaces later reads the material's name. A new Facade value therefore needs an
    // entry in makePalette's list.
    std::map<Facade, engine::MaterialRef> facades;
    // Must not be empty, since buildBuildings takes the seed modulo its size.
    std::vector<engine::MaterialRef> trims;  // building trim, a few shades
};

Palette makePalette(engine::World& world) {
    auto& assets = GameAssets::of(world);
    Palette p;
    p.grass = material("town grass", Color::white(), assets.texture("grass"));
    p.road = material("town road", Color::white(), assets.texture("road"));
    p.sidewalk = material("town sidewalk", Color::rgb8(196, 192, 184), assets.texture("concrete"));
    p.plaza = material("town paving", Color::rgb8(214, 200, 176), assets.texture("concrete"));
    p.roofFlat = material("flat roof", Color::rgb8(84, 86, 90), assets.texture("asphalt"));
    p.roofTiles = material("roof tiles", Color::rgb8(160, 70, 48), assets.texture("brick"));
    p.concrete = material("town concrete", Color::rgb8(176, 174, 168), assets.texture("concrete"));
    p.water = material("town water", Color::rgb8(150, 190, 220), assets.texture("water"));
    p.steel = material("rail steel", Color::rgb8(120, 118, 116));
    p.sleeper = material("rail sleepers", Color::rgb8(90, 70, 52), assets.texture("wood"));
    p.lampPost = material("lamp posts", Color::rgb8(48, 52, 56));
    p.lampGlow = glow("lamp glass", Color(1.0f, 0.92f, 0.7f));
    p.ramp = material("ramp steel", Color::rgb8(200, 160, 40), assets.texture("concrete"));
    p.door = material("doors", Color::rgb8(92, 60, 40), assets.texture("wood"));
    p.bench = material("benches", Color::rgb8(150, 104, 62), assets.texture("wood"));
    p.bin = material("bins", Color::rgb8(46, 92, 78));
    p.paintwork = material("paintwork", Color::white());
    // The three trims share a name but are separate materials, so they end up in three surfaces.
    for (Color c : {Color::rgb8(226, 218, 200), Color::rgb8(120, 124, 130), Color::rgb8(196, 172, 120)}) {
        p.trims.push_back(material("building trim", c));
    }
    for (Facade f : {Facade::Brick, Facade::Concrete, Facade::Plaster, Facade::Shopfront}) {
        p.facades[f] = material("facade", Color::white(), facadePicture(f));
    }
    return p;
}

// ------------------------------------------------------------------ objects

// A surface of the town waiting to be drawn: built where it stands, drawn from one of the
// town's shared surfaces (see buildSurfaces).
struct Piece {
    // Its transform is read in buildSurfaces, not when the piece is queued, so the object must
    // still exist then, and moving or turning it in between still counts. It gets no renderer
    // itself.
    SceneObject* object = nullptr;
    MeshRef mesh;
    // One per part of the mesh. If there are fewer than parts, the last one serves the rest.
    std::vector<engine::MaterialRef> materials;
    bool castShadows = true;
    // Walls darken towards the ground here; models that bake their own shading opt out.
    bool groundShade = true;
};

// What the build functions pass along: where to create objects, which materials to use, the queue
// of pieces and the running count of renderers.
struct Context {
    engine::World& world;
    SceneObject& root;
    int layer;
    Palette palette;
    int renderers = 0;
    // A deque, because show() returns a reference to the newest piece and adding at the end of a
    // deque leaves references to its elements valid.
    std::deque<Piece> pieces;
};

// Creates an object with the tag and layer the town's solid things share, under the town's root
// unless a parent is given. It has neither a shape nor a collider until the caller adds them.
SceneObject& staticObject(Context& ctx, const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject& o = ctx.world.createObject(name, parent ? parent : &ctx.root);
    o.setPosition(position);
    o.setTag("Ground");
    o.setLayer(ctx.layer);
    return o;
}

// Draws nothing yet: it queues the mesh with shadows and ground shading on, and returns the piece
// so that the caller can switch either off.
Piece& show(Context& ctx, SceneObject& o, MeshRef mesh, std::vector<engine::MaterialRef> materials) {
    ctx.pieces.push_back({&o, std::move(mesh), std::move(materials), true, true});
    return ctx.pieces.back();
}

// The town never moves, so everything of one material (and shadow casting) is baked into one
// mesh in town coordinates on one renderer at the town's origin: the renderer merges static
// renderers by material within a cell of the ground, and the town's pieces stand in many cells,
// so kept apart they cost a draw per material per cell in view (and a shadow draw per cell).
void buildSurfaces(Context& ctx) {
    // A merged mesh in the making; the material and the shadow flag together are its key.
    struct Surface {
        engine::MaterialRef material;
        bool castShadows = true;
        Mesh mesh;
    };
    // The map finds a surface by key while the vector holds them in order of first use. Going
    // through the map instead would order them by material address, which can differ from run to
    // run.
    std::vector<Surface> surfaces;
    std::map<std::pair<const engine::Material*, bool>, size_t> index;
    for (const Piece& piece : ctx.pieces) {
        const Mesh& m = *piece.mesh;
        // Builders may queue a mesh that stayed empty, such as the streets of a town without any;
        // it must not open a surface.
        if (m.positions.empty() || piece.materials.empty()) continue;
        const SceneObject& o = *piece.object;
        const Mat4 model = Mat4::trs(o.position(), o.rotation(), o.lossyScale());
        // Normals go through the inverse transpose, so they stay perpendicular to their faces even
        // where an object is scaled unevenly.
        const Mat4 normals = model.inverse().transposed();
        const int parts = std::max(1, m.submeshCount());
        for (int i = 0; i < parts; ++i) {
            // Clamped to the last material: a mesh of four parts with two materials uses them as
            // 0, 1, 1, 1.
            const engine::MaterialRef& material = piece.materials[size_t(std::min(i, int(piece.materials.size()) - 1))];
            // surfaces.size() is the index the new surface will get, and it is ignored when the
            // key is already known. The reference `out` is taken after the push_back, which may
            // move the vector's elements.
            auto [it, fresh] = index.try_emplace({material.get(), piece.castShadows}, surfaces.size());
            if (fresh) surfaces.push_back({material, piece.castShadows, {}});
            Mesh& out = surfaces[it->second].mesh;
            const engine::SubMesh part = m.submesh(i);
            // Maps source vertices to merged ones for this part alone. Triangles that shared a
            // vertex still share it, while vertices of different pieces or parts are never joined.
            std::map<uint32_t, uint32_t> remap;
            // Keeps a range from running past the index list; the loop's k + 2 < end then drops
            // leftover indices that don't make a whole triangle.
            const uint32_t end = std::min<uint32_t>(part.firstIndex + part.indexCount, uint32_t(m.indices.size()));
            for (uint32_t k = part.firstIndex; k + 2 < end; k += 3) {
                // A face turned down on the ground (under a post, a bin, a wall) is never seen:
                // dropped, it spares the renderer a triangle it would only cull.
                bool underneath = true;
                // All three corners must face down, within about 26 degrees of straight down, and
                // lie below 5 cm. The foot of a post at height 0 goes, while the underside of a
                // door canopy stays. A vertex without a normal counts as facing up, so its
                // triangle is kept.
                for (uint32_t j = k; j < k + 3 && underneath; ++j) {
                    const uint32_t src = m.indices[j];
                    const Vec3 n = src < m.normals.size() ? normals.transformDirection(m.normals[src]) : Vec3::up();
                    underneath = n.normalized().y < -0.9f && model.transformPoint(m.positions[src]).y < 0.05f;
                }
                if (underneath) continue;
                for (uint32_t j = k; j < k + 3; ++j) {
                    const uint32_t src = m.indices[j];
                    auto [v, added] = remap.try_emplace(src, uint32_t(out.positions.size()));
                    if (added) {
                        out.positions.push_back(model.transformPoint(m.positions[src]));
                        out.normals.push_back(src < m.normals.size() ? normals.transformDirection(m.normals[src]).normalized()
                                                                     : Vec3::up());
                        out.uvs.push_back(src < m.uvs.size() ? m.uvs[src] : Vec2{});
                        // Walls and posts darken towards the ground they stand on (the occlusion
                        // bake will deepen this where it finds creases); flat ground stays as painted.
                        Color c = src < m.colors.size() ? m.colors[src] : Color::white();
                        // A normal with |y| below 0.5 belongs to a surface steeper than 60
                        // degrees.
                        if (piece.groundShade && std::fabs(out.normals.back().y) < 0.5f) {
                            // 0.72 at the ground, 0.86 at 1.25 m and 1 from 2.5 m up. This is set
                            // per vertex and blended between them, so a wall with vertices only at
                            // its foot and top brightens evenly over its whole height, not just in
                            // the lowest 2.5 m.
                            const float shade = 0.72f + 0.28f * std::clamp(out.positions.back().y / 2.5f, 0.0f, 1.0f);
                            c = Color(c.r * shade, c.g * shade, c.b * shade, c.a);
                        }
                        out.colors.push_back(c);
                    }
                    out.indices.push_back(v->second);
                }
            }
        }
    }
    SceneObject& holder = ctx.world.createObject("Surfaces", &ctx.root);
    holder.setLayer(ctx.layer);
    for (Surface& surface : surfaces) {
        SceneObject& o = ctx.world.createObject("Surface " + surface.material->name, &holder);
        o.setTag("Ground");
        o.setLayer(ctx.layer);
        // The mesh is moved out of the surface, so from here on only the material and the shadow
        // flag of `surface` may be used.
        auto mesh = std::make_shared<Mesh>(std::move(surface.mesh));
        mesh->name = "town " + surface.material->name;
        mesh->finish();
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = mesh;
        r.setSharedMaterials({surface.material});
        r.isStatic = true;
        r.castShadows = surface.castShadows;
        ++ctx.renderers;
    }
}

// Marks a footprint as ground that routes may use. The box is 0.2 m thick and centred 0.1 m down,
// so its top is level with the object. Nothing is drawn or made solid here.
void walkable(Context& ctx, const std::string& name, const Footprint& f, SceneObject& parent) {
    SceneObject& o = staticObject(ctx, name, Ground(f.center), &parent);
    o.addComponent<engine::NavSurface>().setBox({f.size.x, 0.2f, f.size.y}, {0, -0.1f, 0});
}

void buildGround(Context& ctx, const TownLayout& town) {
    // The grass reaches 40 m past the edge walls on all sides: a half extent of 200 gives 480 m.
    // buildSurroundings and buildRadarMap work from the same margin, so the three change together.
    float side = town.halfExtent * 2 + 80;
    SceneObject& ground = staticObject(ctx, "Ground", {});
    show(ctx, ground, engine::meshes::plane({side, side}, 8, {side / 8, side / 8}), {ctx.palette.grass})
        .castShadows = false;
    // Two metres thick with its top at height 0. Streets, sidewalks, squares and water get no
    // collider of their own, so this box is what carries a car on all of them.
    ground.addComponent<engine::BoxCollider>(Vec3{side, 2, side}).setCenter({0, -1, 0});
}

void buildStreets(Context& ctx, const TownLayout& town) {
    SceneObject& roads = staticObject(ctx, "Streets", {});
    MeshBuilder tarmac, walks;
    for (const Street& s : town.streets) {
        Footprint f = s.footprint();
        // The longer side of the footprint gives the direction; a square one counts as running
        // along x.
        bool northSouth = f.size.y > f.size.x;
        float y = northSouth ? kAvenueY : kStreetY;
        // The road picture runs along v with one lane pair per width; lay it along the street.
        Vec2 lo = f.min(), hi = f.max();
        // Length in road widths, so the picture keeps its proportions: a street 8 m wide and 80 m
        // long repeats it 10 times.
        float len = (northSouth ? f.size.y : f.size.x) / s.width;
        if (northSouth) {
            tarmac.polygon({{lo.x, y, lo.y}, {lo.x, y, hi.y}, {hi.x, y, hi.y}, {hi.x, y, lo.y}},
                           {{0, 0}, {0, len}, {1, len}, {1, 0}}, Vec3::up());
        } else {
            // The same corners as above with u and v exchanged, so that v now runs along x.
            tarmac.polygon({{lo.x, y, lo.y}, {lo.x, y, hi.y}, {hi.x, y, hi.y}, {hi.x, y, lo.y}},
                           {{0, 0}, {1, 0}, {1, len}, {0, len}}, Vec3::up());
        }
        // Adds 3 m on both long sides. The strip also runs on beneath the road, which hides the
        // middle by lying higher. Where two strips overlap at a crossing they share a height, but
        // flat() gives both the same picture there.
        Footprint walk = f;
        (northSouth ? walk.size.x : walk.size.y) += 6;
        walks.flat(walk, kSidewalkY, 4);
        // Takes the roadway `f` and not the wider `walk`, so the sidewalks are not offered to
        // routes.
        walkable(ctx, "Street " + s.name, f, roads);
    }
    show(ctx, roads, tarmac.done("streets"), {ctx.palette.road}).castShadows = false;
    SceneObject& sidewalks = staticObject(ctx, "Sidewalks", {});
    show(ctx, sidewalks, walks.done("sidewalks"), {ctx.palette.sidewalk}).castShadows = false;

    SceneObject& squares = staticObject(ctx, "Squares", {});
    MeshBuilder paving;
    for (const Plaza& p : town.plazas) {
        paving.flat(p.area, kPlazaY, 3);
        walkable(ctx, "Square " + p.name, p.area, squares);
    }
    if (!town.plazas.empty()) show(ctx, squares, paving.done("squares"), {ctx.palette.plaza}).castShadows = false;
}

// Walls with the facade picture, then the roof as a second part.
MeshRef buildingMesh(const Building& b, int doorSide, uint32_t doorSeed) {
    // Built around the middle of the footprint with the ground at 0. The parts come in the order
    // walls, roof, trim, door, and buildBuildings lists its materials in that same order, so a new
    // part needs a change in both places.
    MeshBuilder mb;
    float w = b.footprint.size.x, d = b.footprint.size.y, h = b.height;
    float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2;
    // Storeys are not rounded: a 12 m building gets 3.43 of them, and the picture is cut off at
    // the top.
    float v = h / kStoreyHeight;
    mb.beginPart();
    auto wall = [&](Vec3 a, Vec3 bb, Vec3 outward, float length) {
        // Bays are rounded to a whole number, at least one, so no window is cut at a corner. An 18
        // m wall is 4.5 bays, which rounds to 5 of 3.6 m.
        float u = std::max(1.0f, std::round(length / kBayWidth));
        mb.polygon({a, a + Vec3{0, h, 0}, bb + Vec3{0, h, 0}, bb}, {{0, 0}, {0, v}, {u, v}, {u, 0}}, outward);
    };
    wall({x0, 0, z0}, {x1, 0, z0}, Vec3::back(), w);
    wall({x1, 0, z1}, {x0, 0, z1}, Vec3::forward(), w);
    wall({x0, 0, z1}, {x0, 0, z0}, Vec3::left(), d);
    wall({x1, 0, z0}, {x1, 0, z1}, Vec3::right(), d);
    // Height of the ridge above the walls, from the shorter side: a 10 by 16 m house gets 3.5 m.
    float ridge = std::min(w, d) * 0.35f;
    bool gabled = b.roof == Roof::Gabled;
    // The ridge follows the longer side, so the slopes span the shorter one.
    bool ridgeAlongX = w >= d;
    if (gabled) {
        // The gable ends carry on the wall.
        float gv = ridge / kStoreyHeight;
        if (ridgeAlongX) {
            // The gable takes v up from where the wall stopped, so storeys keep their height, but
            // stretches a single bay over its full width.
            mb.polygon({{x0, h, z0}, {x0, h + ridge, 0}, {x0, h, z1}}, {{0, v}, {0.5f, v + gv}, {1, v}}, Vec3::left());
            mb.polygon({{x1, h, z1}, {x1, h + ridge, 0}, {x1, h, z0}}, {{0, v}, {0.5f, v + gv}, {1, v}}, Vec3::right());
        } else {
            mb.polygon({{x0, h, z0}, {0, h + ridge, z0}, {x1, h, z0}}, {{0, v}, {0.5f, v + gv}, {1, v}}, Vec3::back());
            mb.polygon({{x1, h, z1}, {0, h + ridge, z1}, {x0, h, z1}}, {{0, v}, {0.5f, v + gv}, {1, v}},
                       Vec3::forward());
        }
    }
    mb.beginPart();
    if (gabled) {
        // The slopes overhang the walls by 0.6 m and start 0.3 m below the wall top, which covers
        // the joint. The outward vectors below follow the pitch from wall to ridge without the
        // overhang, for example (0, 5, -3.5) when d is 10; polygon() normalizes them.
        float eave = 0.6f;
        if (ridgeAlongX) {
            mb.polygon({{x0 - eave, h - 0.3f, z0 - eave}, {x0 - eave, h + ridge, 0}, {x1 + eave, h + ridge, 0},
                        {x1 + eave, h - 0.3f, z0 - eave}},
                       {{0, 0}, {0, d / 8}, {w / 4, d / 8}, {w / 4, 0}}, Vec3{0, d / 2, -ridge});
            mb.polygon({{x1 + eave, h - 0.3f, z1 + eave}, {x1 + eave, h + ridge, 0}, {x0 - eave, h + ridge, 0},
                        {x0 - eave, h - 0.3f, z1 + eave}},
                       {{0, 0}, {0, d / 8}, {w / 4, d / 8}, {w / 4, 0}}, Vec3{0, d / 2, ridge});
        } else {
            mb.polygon({{x0 - eave, h - 0.3f, z0 - eave}, {0, h + ridge, z0 - eave}, {0, h + ridge, z1 + eave},
                        {x0 - eave, h - 0.3f, z1 + eave}},
                       {{0, 0}, {w / 8, 0}, {w / 8, d / 4}, {0, d / 4}}, Vec3{-ridge, w / 2, 0});
            mb.polygon({{x1 + eave, h - 0.3f, z1 + eave}, {0, h + ridge, z1 + eave}, {0, h + ridge, z0 - eave},
                        {x1 + eave, h - 0.3f, z0 - eave}},
                       {{0, 0}, {w / 8, 0}, {w / 8, d / 4}, {0, d / 4}}, Vec3{ridge, w / 2, 0});
        }
    } else {
        mb.flat({{0, 0}, {w, d}}, h, 4);
        // A parapet round the roof and, on the taller blocks, the stair and lift housing.
        const float p = 0.3f, ph = 0.8f;
        // The two walls along x run the full width and the two along z are shorter by 2 * p, so
        // they meet at the corners without overlapping.
        mb.box({0, h + ph / 2, z0 + p / 2}, {w, ph, p});
        mb.box({0, h + ph / 2, z1 - p / 2}, {w, ph, p});
        mb.box({x0 + p / 2, h + ph / 2, 0}, {p, ph, d - 2 * p});
        mb.box({x1 - p / 2, h + ph / 2, 0}, {p, ph, d - 2 * p});
        // Above 12 m only. Its plan is 30% of the building, capped at 6 by 5 m: a width of 30 m
        // would give 9 and gets 6, a width of 10 m gets 3.
        if (h > 12) mb.box({w * 0.15f, h + 1.5f, -d * 0.1f}, {std::min(6.0f, w * 0.3f), 3, std::min(5.0f, d * 0.3f)});
    }
    // Trim (a third part): a band at every storey and a cornice at the top that stand out of
    // the wall, the door's frame and step on the side that faces the street, and on a pitched
    // roof a chimney and the gutters under the eaves.
    mb.beginPart();
    const float band = 0.12f;
    // Stops half a metre short of the top to keep clear of the cornice. At 12 m the bands sit at
    // 3.5, 7 and 10.5; at 7 m only the one at 3.5 remains.
    for (float y = kStoreyHeight; y < h - 0.5f; y += kStoreyHeight) {
        // The bands along x are longer by their own thickness at both ends, which closes the
        // corners with the bands along z.
        mb.box({0, y, z0 - band / 2}, {w + 2 * band, 0.14f, band});
        mb.box({0, y, z1 + band / 2}, {w + 2 * band, 0.14f, band});
        mb.box({x0 - band / 2, y, 0}, {band, 0.14f, d});
        mb.box({x1 + band / 2, y, 0}, {band, 0.14f, d});
    }
    mb.box({0, h - 0.15f, z0 - band}, {w + 4 * band, 0.3f, 2 * band});
    mb.box({0, h - 0.15f, z1 + band}, {w + 4 * band, 0.3f, 2 * band});
    mb.box({x0 - band, h - 0.15f, 0}, {2 * band, 0.3f, d});
    mb.box({x1 + band, h - 0.15f, 0}, {2 * band, 0.3f, d});
    // The door's side: `doorSide` 0..3 is -z, +z, -x, +x.
    const Vec3 out = doorSide == 0 ? Vec3::back() : doorSide == 1 ? Vec3::forward() : doorSide == 2 ? Vec3::left() : Vec3::right();
    // The axis that runs along the wall, without a sign: x for doors on the -z and +z sides, z for
    // the other two.
    const Vec3 along{std::fabs(out.z), 0, std::fabs(out.x)};
    const float faceDistance = doorSide < 2 ? d / 2 : w / 2;
    // The seed puts the door a fifth of the side's length to one way, in the middle or a fifth to
    // the other: -2, 0 or +2 m on a 10 m side.
    const float doorAlong = (doorSide < 2 ? w : d) * (0.2f * float(doorSeed % 3) - 0.2f);
    const Vec3 doorAt = out * faceDistance + along * doorAlong;
    auto oriented = [&](Vec3 localSize) {  // x along the wall, y up, z out of it
        // Turns a size given in the wall's terms into axis sizes, which stay positive whichever
        // side it is. On the -x side the frame's {1.9, 2.6, 0.12} becomes {0.12, 2.6, 1.9}.
        return along * localSize.x + Vec3{0, localSize.y, 0} + Vec3{std::fabs(out.x), 0, std::fabs(out.z)} * localSize.z;
    };
    mb.box(doorAt + Vec3{0, 1.25f, 0} + out * 0.06f, oriented({1.9f, 2.6f, 0.12f}));     // frame
    // Its depth runs from 5 cm inside the wall to 65 cm out, so no gap shows where it meets the
    // wall.
    mb.box(doorAt + Vec3{0, 2.75f, 0} + out * 0.3f, oriented({2.4f, 0.12f, 0.7f}));       // canopy
    mb.box(doorAt + Vec3{0, 0.09f, 0} + out * 0.45f, oriented({2.2f, 0.18f, 0.9f}));      // step
    if (gabled) {
        // On the ridge line, 28% of the length away from the middle.
        const float cx = ridgeAlongX ? w * 0.28f : 0, cz = ridgeAlongX ? 0 : d * 0.28f;
        // The shaft starts inside the roof and ends at h + 1.25 * ridge + 0.6, where the cap below
        // is centred. With a 3.5 m ridge that is about 1.5 m above the ridge.
        mb.box({cx, h + ridge * 0.8f, cz}, {0.7f, ridge * 0.9f + 1.2f, 0.7f});
        mb.box({cx, h + ridge * 1.25f + 0.6f, cz}, {0.85f, 0.15f, 0.85f});
        const float eave = 0.6f;
        if (ridgeAlongX) {
            // Centred 5 cm under the lower edge of the slope, which ends at h - 0.3, and as long
            // as the roof with its overhang.
            mb.box({0, h - 0.35f, z0 - eave}, {w + 2 * eave, 0.14f, 0.16f});
            mb.box({0, h - 0.35f, z1 + eave}, {w + 2 * eave, 0.14f, 0.16f});
        } else {
            mb.box({x0 - eave, h - 0.35f, 0}, {0.16f, 0.14f, d + 2 * eave});
            mb.box({x1 + eave, h - 0.35f, 0}, {0.16f, 0.14f, d + 2 * eave});
        }
    }
    // The door itself (a fourth part), set into its frame.
    mb.beginPart();
    // The door's front is 14 cm from the wall and the frame's 12 cm, so the door shows in front of
    // the solid frame box instead of vanishing inside it.
    mb.box(doorAt + Vec3{0, 1.15f, 0} + out * 0.1f, oriented({1.4f, 2.3f, 0.08f}));
    return mb.done(b.name);
}

// The side of a building nearest to a street: 0..3 for -z, +z, -x, +x.
int streetSide(const Building& b, const TownLayout& town) {
    // Measures from the middle of each of the four sides to each street's rectangle and takes the
    // side with the shortest distance. On a tie the lower number stays, and a town without streets
    // gives 0.
    const Vec2 c = b.footprint.center, half = b.footprint.size * 0.5f;
    const Vec2 mids[4] = {{c.x, c.y - half.y}, {c.x, c.y + half.y}, {c.x - half.x, c.y}, {c.x + half.x, c.y}};
    int best = 0;
    float bestDistance = 1e9f;
    for (int i = 0; i < 4; ++i) {
        for (const Street& s : town.streets) {
            const Footprint f = s.footprint();
            const Vec2 lo = f.min(), hi = f.max();
            // How far the point lies outside the rectangle along x, or 0 between its edges.
            // Together with dz this gives the squared distance, which is enough for comparing.
            const float dx = std::max({lo.x - mids[i].x, 0.0f, mids[i].x - hi.x});
            const float dz = std::max({lo.y - mids[i].y, 0.0f, mids[i].y - hi.y});
            const float distance = dx * dx + dz * dz;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    }
    return best;
}

void buildBuildings(Context& ctx, const TownLayout& town, const RadarTagger& radar) {
    SceneObject& holder = ctx.world.createObject("Buildings", &ctx.root);
    for (const Building& b : town.buildings) {
        SceneObject& o = staticObject(ctx, b.name, Ground(b.footprint.center), &holder);
        engine::MaterialRef roof = b.roof == Roof::Gabled ? ctx.palette.roofTiles : ctx.palette.roofFlat;
        const uint32_t seed = game::kit::hash32(uint32_t(b.name.size()) * 131U + uint32_t(b.footprint.center.x * 7 + b.footprint.center.y * 13));
        // The order must match buildingMesh's parts. With three trims, the trim shade and the
        // door's place both follow seed % 3, so a given shade goes with one door position.
        show(ctx, o, buildingMesh(b, streetSide(b, town), seed),
             {ctx.palette.facades[b.facade], roof, ctx.palette.trims[seed % ctx.palette.trims.size()], ctx.palette.door});
        Vec3 size{b.footprint.size.x, b.height, b.footprint.size.y};
        // Ends at the wall height: pitched roofs, parapets, canopies and steps are drawn but not
        // solid.
        o.addComponent<engine::BoxCollider>(size).setCenter({0, b.height / 2, 0});
        auto& obstacle = o.addComponent<engine::NavObstacle>();
        // The exact footprint, without the kCarClearance that barriers, ramps and parked cars add.
        obstacle.size = size;
        obstacle.center = {0, b.height / 2, 0};
        // The tagger is optional; when it is set, it is called once for each building.
        if (radar) radar(o, Ironrunner::RadarTargetType::Building);
    }
}

void buildBarriers(Context& ctx, const TownLayout& town) {
    SceneObject& holder = ctx.world.createObject("Barriers", &ctx.root);
    for (const Barrier& b : town.barriers) {
        SceneObject& o = staticObject(ctx, b.name, Ground(b.footprint.center), &holder);
        Vec3 size{b.footprint.size.x, b.height, b.footprint.size.y};
        MeshBuilder mb;
        // Three shapes: round and above 6 m is a raised tank, round and lower is a drum with a
        // thin column through it, and the rest are plain boxes.
        if (b.round && b.height > 6) {
            // A tank on four legs.
            float r = std::min(size.x, size.z) / 2;
            // Legs take 65% of the height: at 10 m they are 6.5 m long and the tank is 3.5 m. They
            // stand 0.6 r out on both axes, about 0.85 r from the middle, and so remain under the
            // tank.
            float legH = b.height * 0.65f;
            for (Vec2 c : {Vec2{0.6f, 0.6f}, Vec2{-0.6f, 0.6f}, Vec2{0.6f, -0.6f}, Vec2{-0.6f, -0.6f}}) {
                mb.box({c.x * r, legH / 2, c.y * r}, {0.5f, legH, 0.5f});
            }
            mb.append(engine::meshes::cylinder(r, b.height - legH, 20),
                      Mat4::translation({0, legH + (b.height - legH) / 2, 0}));
            mb.append(engine::meshes::cone(r * 1.05f, 2.5f, 20), Mat4::translation({0, b.height, 0}));
        } else if (b.round) {
            float r = std::min(size.x, size.z) / 2;
            mb.append(engine::meshes::cylinder(r, b.height, 20), Mat4::translation({0, b.height / 2, 0}));
            // The column starts at the ground and rises 1.6 m above the drum.
            mb.append(engine::meshes::cylinder(0.4f, b.height + 1.6f, 10), Mat4::translation({0, (b.height + 1.6f) / 2, 0}));
        } else {
            mb.box({0, b.height / 2, 0}, size);
        }
        show(ctx, o, mb.done(b.name), {ctx.palette.concrete});
        // The full box from the ground up whatever the shape, so a car can neither pass between a
        // tank's legs nor use the corners beside a round barrier.
        o.addComponent<engine::BoxCollider>(size).setCenter({0, b.height / 2, 0});
        auto& obstacle = o.addComponent<engine::NavObstacle>();
        // The clearance is added at both ends: a 4 m side becomes 5.6 m. The height stays as it
        // is.
        obstacle.size = size + Vec3{2 * kCarClearance, 0, 2 * kCarClearance};
        obstacle.center = {0, b.height / 2, 0};
    }
}

// A wedge along +z: the low edge at -length/2, the high edge (and its upright back) at +length/2.
std::pair<MeshRef, std::shared_ptr<engine::CollisionMesh>> rampMesh(const Ramp& r) {
    // Makes the drawn wedge and the solid one from the same corners, so what is seen and what is
    // driven on agree.
    float x0 = -r.width / 2, x1 = r.width / 2, z0 = -r.length / 2, z1 = r.length / 2, h = r.height;
    MeshBuilder mb;
    // The outward vector (0, length, -height) is exactly perpendicular to the slope, which rises
    // by (0, height, length).
    mb.polygon({{x0, 0, z0}, {x0, h, z1}, {x1, h, z1}, {x1, 0, z0}}, {{0, 0}, {0, r.length / 2}, {r.width / 2, r.length / 2}, {r.width / 2, 0}},
               Vec3{0, r.length, -h});
    mb.polygon({{x0, 0, z1}, {x0, h, z1}, {x1, h, z1}, {x1, 0, z1}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, Vec3::forward());
    mb.polygon({{x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}}, {{0, 0}, {1, 0}, {1, 1}}, Vec3::left());
    mb.polygon({{x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}}, {{0, 0}, {1, 0}, {1, 1}}, Vec3::right());
    auto collision = std::make_shared<engine::CollisionMesh>();
    // Corners 0 and 1 are the low edge, 2 and 3 the foot of the back, 4 and 5 its top; even
    // numbers are on the x0 side.
    collision->vertices = {{x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x0, h, z1}, {x1, h, z1}};
    // In pairs: slope, back, the two sides, underside. All wind so that they face outwards, as
    // polygon() does, and the added underside closes the solid. Keep the winding when changing
    // corners.
    collision->indices = {0, 4, 5, 0, 5, 1, 2, 3, 5, 2, 5, 4, 0, 2, 4, 1, 5, 3, 0, 1, 3, 0, 3, 2};
    return {mb.done("ramp"), collision};
}

void buildRamps(Context& ctx, const TownLayout& town) {
    SceneObject& holder = ctx.world.createObject("Ramps", &ctx.root);
    int i = 0;
    for (const Ramp& r : town.ramps) {
        SceneObject& o = staticObject(ctx, "Ramp " + std::to_string(++i), Ground(r.at), &holder);
        // At yaw 0 the ramp climbs towards +z.
        o.setRotation(Quat::euler(0, r.yaw, 0));
        auto [mesh, collision] = rampMesh(r);
        show(ctx, o, mesh, {ctx.palette.ramp});
        o.addComponent<engine::MeshCollider>(collision);
        // Routes go round the ramps; jumping them is the player's choice.
        auto& obstacle = o.addComponent<engine::NavObstacle>();
        obstacle.size = {r.width + 2 * kCarClearance, r.height, r.length + 2 * kCarClearance};
        obstacle.center = {0, r.height / 2, 0};
    }
}

void buildWaterAndRails(Context& ctx, const TownLayout& town) {
    if (!town.water.empty()) {
        SceneObject& water = staticObject(ctx, "Water", {});
        MeshBuilder mb;
        for (const Footprint& f : town.water) mb.flat(f, kWaterY, 6);
        show(ctx, water, mb.done("water"), {ctx.palette.water}).castShadows = false;
    }
    if (!town.railways.empty()) {
        SceneObject& rails = staticObject(ctx, "Railway", {});
        MeshBuilder mb;
        // Rails first, then sleepers, each in a loop of its own, because a part has to be one
        // unbroken run of indices. Both loops must skip the same short lines.
        mb.beginPart();
        for (const auto& r : town.railways) {
            Vec2 d = r.to - r.from;
            float len = d.length();
            if (len < 1) continue;
            // The angle that turns +z onto the line's direction: a line along +x has d = (len, 0)
            // and gives 90 degrees.
            float yaw = std::atan2(d.x, d.y) * engine::kRadToDeg;
            Quat q = Quat::euler(0, yaw, 0);
            Vec3 mid = Ground((r.from + r.to) * 0.5f, kRailY);
            for (float side : {-0.72f, 0.72f}) mb.box(mid + q * Vec3{side, 0.06f, 0}, {0.08f, 0.12f, len}, q);
        }
        mb.beginPart();
        for (const auto& r : town.railways) {
            Vec2 d = r.to - r.from;
            float len = d.length();
            if (len < 1) continue;
            float yaw = std::atan2(d.x, d.y) * engine::kRadToDeg;
            Quat q = Quat::euler(0, yaw, 0);
            // Starts half a metre in and goes on every 1.2 m, so a 10 m line gets eight sleepers,
            // the last at 8.9 m.
            for (float t = 0.5f; t < len; t += 1.2f) {
                Vec2 p = r.from + d * (t / len);
                // The sleeper's top is at 0.08, just under the foot of the rails at 0.09.
                mb.box(Ground(p, kRailY - 0.04f), {2.2f, 0.06f, 0.25f}, q);
            }
        }
        show(ctx, rails, mb.done("railway"), {ctx.palette.steel, ctx.palette.sleeper}).castShadows = false;
    }
}

// Lamp posts along the kerbs, every so often, skipping the junctions; lit heads, no lights.
void buildLamps(Context& ctx, const TownLayout& town) {
    // A box to be added later. Furniture is found lamp by lamp, while the mesh needs it sorted by
    // material.
    struct Block {
        Vec3 at, size;
        Quat rotation;
    };
    std::vector<Block> furniture[3];  // wood, bin, metal
    MeshBuilder mb;
    mb.beginPart();
    // Lamp heads wait here until all the posts are in the first part. The length of this list also
    // decides between bench and bin.
    std::vector<Vec3> heads;
    auto solids = SolidFootprints(town);
    for (const Street& s : town.streets) {
        Vec2 d = s.to - s.from;
        float len = d.length();
        if (len < 1) continue;
        Vec2 dir = d / len;
        // The direction turned a quarter: a street along +z has dir (0, 1) and side (1, 0).
        Vec2 side{dir.y, -dir.x};
        // A 100 m street gets pairs at 20 and 60 m; a street of 30 m or less gets none.
        for (float t = 20; t < len - 10; t += 40) {
            for (float sgn : {-1.0f, 1.0f}) {
                // 1.2 m beyond the road's edge, on the 3 m sidewalk strip that buildStreets lays.
                Vec2 p = s.from + dir * t + side * (sgn * (s.width / 2 + 1.2f));
                if (OnWalkableGround(town, p)) continue;  // a junction or a square
                bool blocked = false;
                for (const auto& f : solids) blocked = blocked || f.contains(p, 0.5f);
                if (blocked) continue;
                mb.box(Ground(p, 3), {0.18f, 6, 0.18f});
                Vec2 arm = p - side * (sgn * 0.7f);
                // This box is not turned but sized by `side`: along a street in z it measures 1.5
                // by 0.1 m.
                mb.box(Ground((p + arm) * 0.5f, 5.95f), {std::fabs(side.x) * 1.4f + 0.1f, 0.1f, std::fabs(side.y) * 1.4f + 0.1f});
                // Added before the parity test below, so the first lamp counts as 1 and gets a
                // bench. Skipped places don't count, so a skip can swap the sides of benches and
                // bins from there on.
                heads.push_back(Ground(arm, 5.8f));
                // By turns a bench facing the road a few steps along, or a bin on the other side.
                const bool bench = (heads.size() % 2) == 1;
                // Turns a box's z along the street, so the bench's 1.8 m length runs beside the
                // road.
                const Quat q = Quat::euler(0, std::atan2(dir.x, dir.y) * engine::kRadToDeg, 0);
                const Vec2 sideOut = side * sgn;  // from the road towards the houses
                const Vec3 benchAt = Ground(p + dir * 3.5f + sideOut * 0.6f, 0);
                const Vec3 back = Vec3{sideOut.x, 0, sideOut.y};
                if (bench) {
                    furniture[0].push_back({benchAt + Vec3{0, 0.45f, 0}, {0.5f, 0.07f, 1.8f}, q});
                    furniture[0].push_back({benchAt + Vec3{0, 0.8f, 0} + back * 0.24f, {0.06f, 0.4f, 1.8f}, q});
                    for (float e : {-0.75f, 0.75f}) {
                        const Vec3 leg = benchAt + Vec3{dir.x, 0, dir.y} * e;
                        furniture[2].push_back({leg + Vec3{0, 0.22f, 0}, {0.45f, 0.44f, 0.06f}, q});
                        furniture[2].push_back({leg + Vec3{0, 0.6f, 0} + back * 0.24f, {0.05f, 0.5f, 0.05f}, q});
                    }
                } else {
                    const Vec3 binAt = Ground(p - dir * 2.0f + sideOut * 0.3f, 0);
                    furniture[1].push_back({binAt + Vec3{0, 0.45f, 0}, {0.5f, 0.9f, 0.5f}, q});
                    furniture[2].push_back({binAt + Vec3{0, 0.93f, 0}, {0.56f, 0.06f, 0.56f}, q});
                }
            }
        }
    }
    mb.beginPart();
    for (Vec3 h : heads) mb.box(h, {0.5f, 0.25f, 0.5f});
    SceneObject& lamps = staticObject(ctx, "Street Lamps", {});
    show(ctx, lamps, mb.done("lamps"), {ctx.palette.lampPost, ctx.palette.lampGlow});
    MeshBuilder street;
    for (const auto& kind : furniture) {
        // A part is opened even for a kind with no boxes; otherwise the later parts would move up
        // and take the wrong materials.
        street.beginPart();
        for (const Block& b : kind) street.box(b.at, b.size, b.rotation);
    }
    SceneObject& benches = staticObject(ctx, "Street Furniture", {});
    // Neither lamps nor furniture get a collider or a navigation obstacle; they are there to be
    // seen.
    show(ctx, benches, street.done("street furniture"), {ctx.palette.bench, ctx.palette.bin, ctx.palette.lampPost});
}

// Parked cars, each a body and colour seeded from its place, merged with the rest of the town;
// solid to the player's car and, where they stand on a street, cut out of the routes.
void buildParkedCars(Context& ctx, const TownLayout& town) {
    // Sober civilian colours from the town's palette: cream, teal, mustard, brick, slate, leaf
    // green, a white and a dark grey.
    static const Color kPaints[] = {Color::rgb8(224, 212, 176), Color::rgb8(48, 122, 124), Color::rgb8(204, 160, 52),
                                    Color::rgb8(150, 58, 44),   Color::rgb8(72, 92, 122),  Color::rgb8(86, 124, 64),
                                    Color::rgb8(226, 226, 220), Color::rgb8(74, 76, 80)};
    constexpr uint32_t kPaintCount = sizeof(kPaints) / sizeof(kPaints[0]);
    SceneObject& holder = ctx.world.createObject("Parked Cars", &ctx.root);
    int n = 0;
    for (const ParkedCar& p : town.parked) {
        // The seed comes from the position in tenths of a metre, so a car keeps its body and
        // colour when others are added or reordered, but may change them when it is moved.
        const uint32_t seed = game::kit::hash32(uint32_t(std::lround(p.at.x * 10)) * 73856093U ^
                                                uint32_t(std::lround(p.at.y * 10)) * 19349663U);
        const auto style = game::CivilianCarStyle(seed % uint32_t(game::kCivilianCarStyles));
        // Divided by 7 first, so that the colour doesn't simply follow the style taken from the
        // same seed.
        const Color paint = kPaints[(seed / 7U) % kPaintCount];
        SceneObject& o = staticObject(ctx, "Parked Car " + std::to_string(++n), Ground(p.at), &holder);
        o.setRotation(Quat::euler(0, p.yaw, 0));
        const MeshRef mesh = game::BuildCivilianCarMesh(style, paint);
        show(ctx, o, mesh, {ctx.palette.paintwork}).groundShade = false;
        // The collider and the obstacle are measured from the finished mesh, so they fit whichever
        // body was picked.
        const Vec3 size = mesh->bounds().max - mesh->bounds().min;
        const Vec3 centre = mesh->bounds().center();
        o.addComponent<engine::BoxCollider>(size).setCenter(centre);
        auto& obstacle = o.addComponent<engine::NavObstacle>();
        obstacle.size = size + Vec3{2 * kCarClearance, 0, 2 * kCarClearance};
        obstacle.center = centre;
    }
}

// A fence run along its object's +z: white pickets on two rails between end posts, or a steel
// railing of posts and two rails. Flat pickets of two faces, since their edges are never seen.
MeshRef fenceMesh(const Fence& f, float length) {
    MeshBuilder mb;
    const float h = f.height(), half = length / 2;
    if (f.kind == Fence::Kind::Picket) {
        constexpr float kSpacing = 0.6f, kHalfWidth = 0.045f;
        // Pickets fill the length less 0.3 m for the end posts, with at least one. For 6 m that is
        // floor(9.5) + 1 = 10, and the row is centred from -2.7 to 2.7.
        const int count = std::max(1, int(std::floor((length - 0.3f) / kSpacing)) + 1);
        const float first = -float(count - 1) * kSpacing / 2;
        for (int i = 0; i < count; ++i) {
            const float z = first + float(i) * kSpacing;
            // The front face at x = 0 and the back face 2 cm behind it, each turned away from the
            // other.
            for (float x : {0.0f, -0.02f}) {
                // Five corners make the pointed top, 8 cm above the shoulders. No uvs are passed,
                // so polygon() fills in zeros.
                mb.polygon({{x, 0, z - kHalfWidth}, {x, 0, z + kHalfWidth}, {x, h - 0.08f, z + kHalfWidth}, {x, h, z},
                            {x, h - 0.08f, z - kHalfWidth}},
                           {}, x == 0 ? Vec3::right() : Vec3::left());
            }
        }
        // The rails begin 5 mm behind the pickets' back faces, so the two never share a plane.
        for (float y : {0.28f, h - 0.24f}) mb.box({-0.045f, y, 0}, {0.04f, 0.07f, length});
        for (float z : {-half, half}) mb.box({-0.01f, (h + 0.06f) / 2, z}, {0.1f, h + 0.06f, 0.1f});
    } else {
        // Spacing is at most 2.5 m: a 6 m run gets ceil(2.4) + 1 = 4 posts, 2 m apart. The minimum
        // of two also keeps posts - 1 from being zero in the division below.
        const int posts = std::max(2, int(std::ceil(length / 2.5f)) + 1);
        for (int i = 0; i < posts; ++i) {
            mb.box({0, h / 2, -half + length * float(i) / float(posts - 1)}, {0.07f, h, 0.07f});
        }
        for (float y : {h - 0.03f, h * 0.5f}) mb.box({0, y, 0}, {0.05f, 0.06f, length});
    }
    const Color paint = f.kind == Fence::Kind::Picket ? Color::rgb8(238, 232, 214) : Color::rgb8(60, 86, 78);
    // Must come after the last shape, since it needs one colour per vertex. With the colour in the
    // vertices, both kinds of fence can use the white paintwork and share a surface.
    mb.mesh.colors.assign(mb.mesh.positions.size(), paint);
    return mb.done(f.name);
}

void buildFences(Context& ctx, const TownLayout& town) {
    SceneObject& holder = ctx.world.createObject("Fences", &ctx.root);
    for (const Fence& f : town.fences) {
        const Vec2 d = f.to - f.from;
        const float length = d.length();
        // Too short to be worth building, and a run of zero length would have no direction.
        if (length < 0.5f) continue;
        SceneObject& o = staticObject(ctx, f.name, Ground((f.from + f.to) * 0.5f), &holder);
        o.setRotation(Quat::euler(0, std::atan2(d.x, d.y) * engine::kRadToDeg, 0));
        // Unlike barriers, a fence gets a collider but no NavObstacle.
        show(ctx, o, fenceMesh(f, length), {ctx.palette.paintwork});
        // Thin, but tall enough that the car cannot hop it.
        o.addComponent<engine::BoxCollider>(Vec3{0.2f, f.height(), length}).setCenter({0, f.height() / 2, 0});
    }
}

void buildEdge(Context& ctx, const TownLayout& town) {
    SceneObject& edge = staticObject(ctx, "Town Edge", {});
    float e = town.halfExtent, h = 3, t = 2;
    MeshBuilder mb;
    struct Side {
        Vec3 center, size;
    };
    // All four walls are longer by one thickness and so overlap at the corners without a gap: with
    // e = 200 each is 402 m long, from -201 to 201.
    const Side sides[] = {{{0, h / 2, e}, {2 * e + t, h, t}},
                          {{0, h / 2, -e}, {2 * e + t, h, t}},
                          {{e, h / 2, 0}, {t, h, 2 * e + t}},
                          {{-e, h / 2, 0}, {t, h, 2 * e + t}}};
    int i = 0;
    for (const Side& s : sides) {
        // The mesh is built in town coordinates because `edge` stands at the origin, while each
        // collider sits on a child placed at its wall's centre.
        mb.box(s.center, s.size);
        SceneObject& part = staticObject(ctx, "Edge " + std::to_string(++i), s.center, &edge);
        part.addComponent<engine::BoxCollider>(s.size);
    }
    // A clipped hedge rather than a grey wall, so the town's edge reads as country beyond.
    show(ctx, edge, mb.done("edge"), {material("hedge", Color::rgb8(70, 112, 56), GameAssets::of(ctx.world).texture("grass"))});
}

// The land beyond the edge walls (see game/common/distant_land.h).
void buildSurroundings(Context& ctx, const TownLayout& town) {
    game::DistantLandOptions options;
    // Equal to half the side of the grass in buildGround.
    options.innerRadius = town.halfExtent + 40;  // the town's grass ends here
    const game::DistantLand land = game::BuildDistantLand(options);
    // Far past the shadowed ground, it neither casts nor receives. Apart from the town's merged
    // surfaces, it keeps its own draws, so the town's can be cut into parts and culled.
    auto place = [&](const char* name, const MeshRef& mesh, engine::MaterialRef m) {
        SceneObject& o = staticObject(ctx, name, {});
        // The renderer is added directly and not through show(), so buildSurfaces never sees it
        // and it has to be counted here.
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = mesh;
        r.setSharedMaterials({std::move(m)});
        r.isStatic = true;
        r.castShadows = false;
        r.receiveShadows = false;
        ++ctx.renderers;
    };
    place("Hills", land.hills, material("hills", Color::white()));
    place("Tree Line", land.crowns, material("far leaves", Color::rgb8(66, 118, 58)));
    place("Tree Line Trunks", land.trunks, material("far bark", Color::rgb8(90, 64, 44)));
    place("Skyline", land.skyline, material("skyline", Color::rgb8(132, 142, 160)));
}

// The radar's view of the town: one flat picture of the ground plan (grass, streets, squares,
// water, buildings) on a layer only the radar camera draws, so the corner map costs one draw
// instead of the whole town a second time. It lies under the grass, out of every other view.
void buildRadarMap(engine::World& world, const TownLayout& town) {
    constexpr float kTexelsPerMetre = 2.0f;
    const float side = town.halfExtent * 2 + 80;
    // Rounded up so the picture covers the whole side; a 480 m side gives 960 texels.
    const int texels = int(std::ceil(side * kTexelsPerMetre));
    auto map = std::make_shared<engine::Image>("radar map", texels, texels, Color::rgb8(70, 122, 60));
    const float lo = -side * 0.5f;
    auto fill = [&](const Footprint& f, Color c) {
        // Bounds are rounded outwards and clamped to the picture. On a 480 m side, x from -10 to
        // 10 m covers texels 460 to 499. A footprint wholly outside gives an empty range.
        const int x0 = std::max(0, int(std::floor((f.min().x - lo) * kTexelsPerMetre)));
        const int x1 = std::min(texels, int(std::ceil((f.max().x - lo) * kTexelsPerMetre)));
        const int y0 = std::max(0, int(std::floor((f.min().y - lo) * kTexelsPerMetre)));
        const int y1 = std::min(texels, int(std::ceil((f.max().y - lo) * kTexelsPerMetre)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) map->setPixel(x, y, c);
        }
    };
    // Later fills paint over earlier ones, so the order is the stacking: water lowest, buildings
    // on top.
    for (const Footprint& w : town.water) fill(w, Color::rgb8(70, 120, 170));
    for (const Plaza& p : town.plazas) fill(p.area, Color::rgb8(160, 152, 134));
    for (const Street& s : town.streets) {
        Footprint f = s.footprint();
        fill({f.center, f.size + Vec2{3, 3}}, Color::rgb8(150, 150, 142));  // the sidewalks
    }
    // A second pass over the streets: done in the loop above, the sidewalk of one street would be
    // painted across the road of another at their crossing.
    for (const Street& s : town.streets) fill(s.footprint(), Color::rgb8(72, 74, 78));
    for (const Barrier& b : town.barriers) fill(b.footprint, Color::rgb8(120, 120, 116));
    for (const Building& b : town.buildings) fill(b.footprint, Color::rgb8(58, 62, 72));

    const int layer = world.layers().define(Ironrunner::kRadarLayer);
    // Created without a parent, so it is not under the root that BuildTownGeometry returns, and
    // its renderer is not in the returned count.
    SceneObject& o = world.createObject("Radar Map");
    o.setLayer(layer);
    MeshBuilder mb;
    const float y = -0.5f;
    // The uv (0, 0) goes to the corner at (lo, lo), the point from which fill() counts its texels.
    mb.polygon({{lo, y, lo}, {-lo, y, lo}, {-lo, y, -lo}, {lo, y, -lo}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec3::up());
    auto material = std::make_shared<engine::Material>("radar map", Color::white());
    material->setMainTexture(map);
    // The picture keeps its painted colours whatever the sun and the ambient light are.
    material->unlit = true;
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = mb.done("radar map");
    r.setSharedMaterials({material});
    r.castShadows = false;
    r.receiveShadows = false;
    r.isStatic = true;
}

}  // namespace

// Builds the whole town under one new root and returns that root with the number of renderers made
// beneath it. A second call makes a second town, as nothing from an earlier one is looked for.
TownGeometry BuildTownGeometry(engine::World& world, const TownLayout& town, const RadarTagger& radar) {
    int layer = world.layers().define(kStaticLayer);
    SceneObject& root = world.createObject("Town");
    root.setLayer(layer);
    Context ctx{world, root, layer, makePalette(world)};
    buildGround(ctx, town);
    buildStreets(ctx, town);
    buildBuildings(ctx, town, radar);
    buildBarriers(ctx, town);
    buildRamps(ctx, town);
    buildWaterAndRails(ctx, town);
    buildLamps(ctx, town);
    buildParkedCars(ctx, town);
    buildFences(ctx, town);
    // The signs make their own renderers and report how many, so they are added by hand.
    ctx.renderers += BuildStreetSigns(world, root, town, layer);
    buildEdge(ctx, town);
    buildSurroundings(ctx, town);
    // Goes after the last builder that calls show(), which is buildEdge; a piece queued later
    // would never be drawn.
    buildSurfaces(ctx);
    buildRadarMap(world, town);
    return {&root, ctx.renderers};
}

void ApplyTownAtmosphere(engine::World& world) {
    auto* render = world.service<engine::RenderService>();
    // Without a render service nothing is changed, and no sun is created either.
    if (!render) return;
    auto& s = render->settings();
    s.ambientColor = Color(0.52f, 0.55f, 0.6f);
    s.ambientIntensity = 1;
    s.fog = true;
    s.fogMode = engine::FogMode::ExponentialSquared;
    // The fog is the horizon's colour, so the hills and the skyline melt into the sky.
    s.fogColor = Color(0.76f, 0.79f, 0.82f);
    // With squared exponential fog the share of a surface's own colour left at distance d is
    // exp(-(d * 0.0045)^2): about 82% at 100 m, 44% at 200 m and 4% at 400 m.
    s.fogDensity = 0.0045f;
    // The sky has to be in place before the colours and values below are set on it.
    s.skybox = engine::RenderSettings::makeProceduralSky();
    s.skybox->setColor("_SkyTint", Color(0.36f, 0.55f, 0.86f));
    // The same values as fogColor. Change both together, or distant land will stand out against
    // the sky.
    s.skybox->setColor("_HorizonColor", Color(0.76f, 0.79f, 0.82f));
    // Below the horizon only where the hills leave a gap: the fogged hills' colour.
    s.skybox->setColor("_GroundColor", Color(0.56f, 0.62f, 0.56f));
    s.setSkyFloat("_Exposure", 1.1f);
    s.setSkyFloat("_SunSize", 0.05f);

    // Each call adds another sun, while the settings above are merely overwritten, so call this
    // once per world.
    SceneObject& sunObject = world.createObject("Sun");
    sunObject.setRotation(Quat::euler(48, -35, 0));
    auto& sun = sunObject.addComponent<engine::Light>();
    sun.type = engine::LightType::Directional;
    sun.color = Color(1.0f, 0.95f, 0.86f);
    sun.intensity = 1.15f;
    sun.shadows = true;
    // Tells the render settings which light is the sun.
    s.sun = engine::Ref<engine::Light>(&sun);
}

}  // namespace game::campaign_levels
