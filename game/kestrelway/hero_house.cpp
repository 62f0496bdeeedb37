/*
 * Builds the hero's plot and the landscape around it from simple shapes placed by code.
 * BuildHeroHouse lays out yard, fence, walls, roof, rooms and garden, and hands back the places
 * and crates that callers need. While the walls go up they also fill a shared WallGather with map
 * rectangles and window panes, which become the map picture and one glass mesh at the end. The
 * furniture and the roof parts are found again by object name, so those names are part of the
 * logic. BuildSurroundings works separately and adds light, fog, hedges, hills and the outer
 * barriers.
 */
#include "game/kestrelway/hero_house.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/matrix.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "game/common/game_assets.h"
#include "game/kestrelway/low_poly.h"
#include "game/kestrelway/town/minimap.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <string>

namespace Kestrelway {

using engine::Color;
using engine::MaterialRef;
using engine::SceneObject;
using engine::Vec3;
namespace lp = lowpoly;
namespace pal = lowpoly::palette;

namespace {

constexpr float kWallHeight = 3.0f;
constexpr float kWallThickness = 0.2f;
constexpr float kFloor = kHouseFloorHeight;
// Wall pieces run from kFloor up to here; the ceiling, roof and lamps are placed from this height,
// so a change to kWallHeight carries them along.
constexpr float kWallTop = kFloor + kWallHeight;

// House outline (wall centre lines).
constexpr float kLeft = -6.5f, kRight = 6.5f, kBack = -6.0f, kFront = 3.0f;

// Makes a new material on each call, so two calls with equal arguments still give two materials.
// Code that wants parts to share one must keep the returned reference, as Looks does for the
// house.
MaterialRef textured(engine::World& world, Color color, const char* texture, float tilesPerMetre,
                     const char* name) {
    auto m = std::make_shared<engine::Material>(name, color);
    m->setMainTexture(game::GameAssets::of(world).texture(texture));
    m->setTextureScale("_MainTex", {tilesPerMetre, tilesPerMetre});
    return m;
}

// The materials shared by the house, the fence and the path, made once per build and passed down
// by reference so that parts of one kind use the same material object.
struct Looks {
    MaterialRef plaster, inner, plinth, skirting, frame, door, floor, tiles, ceiling, roof, chimney, glass, stone,
        path, grass, fence, fenceDark;
};

Looks makeLooks(engine::World& w) {
    Looks l;
    l.plaster = textured(w, pal::kCream, "concrete", 0.5f, "plaster");
    l.inner = lp::Paint(Color::rgb8(232, 214, 186), "inner_wall");
    l.plinth = textured(w, pal::kBrick, "brick", 0.5f, "plinth_brick");
    l.skirting = lp::Paint(pal::kDarkWood, "skirting");
    l.frame = lp::Paint(Color::rgb8(246, 240, 228), "window_frame");
    l.door = textured(w, pal::kTeal, "wood", 0.8f, "front_door");
    l.floor = textured(w, Color::rgb8(196, 150, 104), "wood", 0.6f, "floorboards");
    l.tiles = textured(w, Color::rgb8(200, 206, 204), "concrete", 1.0f, "tiles");
    l.ceiling = lp::Paint(Color::rgb8(244, 238, 226), "ceiling");
    l.roof = textured(w, pal::kRoofTile, "brick", 0.7f, "roof_tiles");
    l.chimney = textured(w, Color::rgb8(150, 76, 58), "brick", 0.6f, "chimney");
    l.glass = lp::Glass();
    l.stone = textured(w, pal::kStone, "concrete", 0.7f, "stone");
    l.path = textured(w, Color::rgb8(190, 178, 160), "concrete", 0.8f, "path");
    l.grass = textured(w, Color::white(), "grass", 0.25f, "yard_grass");
    l.fence = lp::Paint(Color::rgb8(236, 230, 216), "fence");
    l.fenceDark = lp::Paint(Color::rgb8(200, 190, 172), "fence_post");
    return l;
}

// A hole in a wall. A doorway has bottom 0 and window false, which leaves no wall piece standing
// on the floor there; a window has a raised bottom and gets a pane.
struct Opening {
    float centre;  // along the wall
    float width;
    float bottom;  // above the floor
    float top;
    bool window;
};

// A wall whose centre line runs from `from` to `to` along x (alongX) or z, with its openings;
// solid pieces get colliders, windows get a frame and a pane.
// What the walls hand on as they are built: their map outline, and their window panes, drawn
// together as one sheet of glass.
struct WallGather {
    MapPlan plan;
    // Pane transforms are relative to the walls' parent, so the merged sheet must hang under that
    // same parent with no offset of its own.
    std::vector<engine::MeshPart> panes;
};

void wall(engine::World& w, SceneObject& parent, const Looks& l, WallGather& gather, bool alongX, float at, float from,
          float to, std::vector<Opening> openings, const MaterialRef& outside, bool exterior) {
    // The sweep needs openings in rising order, and callers list them freely: the front wall names
    // its door at -2 before the window at -4.6. The list is taken by value so that sorting it
    // leaves the caller's data alone.
    std::sort(openings.begin(), openings.end(), [](const Opening& a, const Opening& b) { return a.centre < b.centre; });
    const auto place = [&](float a, float b, float y0, float y1, const MaterialRef& m, const char* name) {
        // Drops empty pieces, such as the zero-height one below a doorway, before they become
        // degenerate boxes or close the doorway on the map.
        if (b - a < 0.01f || y1 - y0 < 0.01f) return;
        const float mid = (a + b) * 0.5f, midY = (y0 + y1) * 0.5f;
        const Vec3 size = alongX ? Vec3{b - a, y1 - y0, kWallThickness} : Vec3{kWallThickness, y1 - y0, b - a};
        const Vec3 pos = alongX ? Vec3{mid, midY, at} : Vec3{at, midY, mid};
        lp::Part(w, &parent, name, lp::BevelBox(size, 0.015f), m, pos, {}, lp::Solid::Box);
        // The map draws the walls standing on the floor, so doorways show as gaps.
        // A little thicker than they are, to read at the map's scale.
        if (y0 <= kFloor) {
            // Half sizes in metres: a wall's real 0.1 becomes 0.2, so it is drawn 0.4 wide. The
            // wall below a window starts at kFloor and is drawn too, so windows look solid on the
            // map, while the piece over a doorway starts higher and is left out.
            const float hx = std::max(size.x * 0.5f, 0.2f), hz = std::max(size.z * 0.5f, 0.2f);
            gather.plan.rect({pos.x - hx, pos.z - hz}, {pos.x + hx, pos.z + hz}, Color::rgb8(70, 58, 50), 9);
        }
    };
    const MaterialRef& face = exterior ? outside : l.inner;
    float cursor = from;
    for (const Opening& o : openings) {
        const float a = o.centre - o.width * 0.5f, b = o.centre + o.width * 0.5f;
        // Three pieces per opening: the full-height wall since the last one, the part under the
        // sill and the part over the head.
        place(cursor, a, kFloor, kWallTop, face, "Wall");
        place(a, b, kFloor, kFloor + o.bottom, face, "Wall");
        place(a, b, kFloor + o.top, kWallTop, face, "Wall");
        cursor = b;
        // The frame around the opening, proud of both faces.
        const float depth = kWallThickness + 0.06f, bar = 0.08f;
        // Takes a centre along the wall, a centre height, a length and a height, and turns them
        // into a box for either wall direction. Doorways get the skirting's dark paint, windows
        // the light frame paint.
        const auto framePiece = [&](float along, float y, float len, float height) {
            const Vec3 size = alongX ? Vec3{len, height, depth} : Vec3{depth, height, len};
            const Vec3 pos = alongX ? Vec3{along, y, at} : Vec3{at, y, along};
            lp::Part(w, &parent, "Frame", lp::BevelBox(size, 0.02f), o.window ? l.frame : l.skirting, pos);
        };
        // The side bars stand outside the opening, so its clear width stays o.width. They are two
        // bar widths taller than the hole and so meet the head piece at the corners.
        framePiece(a - bar * 0.5f, kFloor + (o.bottom + o.top) * 0.5f, bar, o.top - o.bottom + bar * 2);
        framePiece(b + bar * 0.5f, kFloor + (o.bottom + o.top) * 0.5f, bar, o.top - o.bottom + bar * 2);
        framePiece(o.centre, kFloor + o.top + bar * 0.5f, o.width + bar * 2, bar);
        if (o.window) {
            // The sill is 0.2 longer than the opening against 0.16 for the head, and a little
            // thicker, so it sticks out at both ends.
            framePiece(o.centre, kFloor + o.bottom - bar * 0.5f, o.width + bar * 2.5f, bar * 1.2f);
            framePiece(o.centre, kFloor + (o.bottom + o.top) * 0.5f, o.width, 0.05f);  // the transom
            const Vec3 pane = alongX ? Vec3{o.width, o.top - o.bottom, 0.02f} : Vec3{0.02f, o.top - o.bottom, o.width};
            const Vec3 pos = alongX ? Vec3{o.centre, kFloor + (o.bottom + o.top) * 0.5f, at}
                                    : Vec3{at, kFloor + (o.bottom + o.top) * 0.5f, o.centre};
            // The glass is drawn later as one mesh, but each window still needs its own collider
            // here, or bodies could pass through the opening.
            SceneObject& solid = w.createObject("Pane", &parent);
            solid.setLocalPosition(pos);
            solid.addComponent<engine::BoxCollider>(pane);
            gather.panes.push_back({engine::meshes::box(pane), engine::Mat4::translation(pos)});
        }
    }
    // The remainder after the last opening. With no openings the cursor is still at `from`, so
    // this one piece is the entire wall.
    place(cursor, to, kFloor, kWallTop, face, "Wall");
    if (exterior) {
        // A brick plinth darkens the walls towards the ground.
        const float len = to - from, mid = (from + to) * 0.5f;
        const Vec3 size = alongX ? Vec3{len + 0.04f, 0.62f, kWallThickness + 0.08f}
                                 : Vec3{kWallThickness + 0.08f, 0.62f, len + 0.04f};
        const Vec3 pos = alongX ? Vec3{mid, 0.31f, at} : Vec3{at, 0.31f, mid};
        lp::Part(w, &parent, "Plinth", lp::BevelBox(size, 0.03f), l.plinth, pos);
    }
}

// Interior skirting along a run of wall, on one face.
void skirting(engine::World& w, SceneObject& parent, const Looks& l, bool alongX, float at, float from, float to,
              float faceSide) {
    // faceSide is 1 or -1 and picks the side of the wall. The offset is half the wall plus half
    // the strip, 0.1 + 0.015, so the strip's back touches the wall face: for the back wall at -6
    // with side 1 the strip is centred at -5.885.
    const float len = to - from, mid = (from + to) * 0.5f, off = at + faceSide * (kWallThickness * 0.5f + 0.015f);
    const Vec3 size = alongX ? Vec3{len, 0.1f, 0.03f} : Vec3{0.03f, 0.1f, len};
    const Vec3 pos = alongX ? Vec3{mid, kFloor + 0.05f, off} : Vec3{off, kFloor + 0.05f, mid};
    lp::Part(w, &parent, "Skirting", lp::BevelBox(size, 0.01f), l.skirting, pos);
}

// Creates an empty parent for one piece of furniture. The parts are then placed in its own frame,
// with y 0 at its base, so one yaw turns them together. The name matters: addFurnitureToPlan finds
// pieces for the map by it.
SceneObject& furniture(engine::World& w, SceneObject& parent, const char* name, Vec3 at, float yaw) {
    SceneObject& o = w.createObject(name, &parent);
    o.setLocalPosition(at);
    o.setLocalEulerAngles({0, yaw, 0});
    return o;
}

// The backrest is at negative z, so at yaw 0 the sofa faces positive z. The cushions reach from
// 0.41 to 0.55 and sink 0.01 into the base, whose top is at 0.42, which leaves no visible gap.
void sofa(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& s = furniture(w, room, "Sofa", at, yaw);
    auto cloth = lp::Paint(pal::kTeal, "sofa_cloth");
    auto cushion = lp::Paint(Color::rgb8(70, 150, 150), "sofa_cushion");
    lp::Part(w, &s, "Base", lp::BevelBox({2.0f, 0.42f, 0.9f}, 0.06f), cloth, {0, 0.21f, 0}, {}, lp::Solid::Box);
    lp::Part(w, &s, "Back", lp::BevelBox({2.0f, 0.5f, 0.22f}, 0.07f), cloth, {0, 0.62f, -0.34f}, {-8, 0, 0},
             lp::Solid::Box);
    for (float x : {-0.9f, 0.9f})
        lp::Part(w, &s, "Arm", lp::BevelBox({0.22f, 0.28f, 0.9f}, 0.07f), cloth, {x, 0.55f, 0}, {}, lp::Solid::Box);
    for (float x : {-0.42f, 0.42f})
        lp::Part(w, &s, "Cushion", lp::BevelBox({0.78f, 0.14f, 0.62f}, 0.05f), cushion, {x, 0.48f, 0.06f});
}

// size.y is the full height: the top is 0.05 thick and centred 0.025 lower, and the legs end where
// it begins. Leg centres are 0.08 in from the edges, so a 1.2 wide table has them at x -0.52 and
// 0.52.
void table(engine::World& w, SceneObject& room, Vec3 at, float yaw, Vec3 size, const MaterialRef& top) {
    SceneObject& t = furniture(w, room, "Table", at, yaw);
    lp::Part(w, &t, "Top", lp::BevelBox({size.x, 0.05f, size.z}, 0.015f), top, {0, size.y - 0.025f, 0}, {},
             lp::Solid::Box);
    auto leg = lp::Paint(pal::kDarkWood, "leg");
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            lp::Part(w, &t, "Leg", lp::BevelBox({0.06f, size.y - 0.05f, 0.06f}, 0.012f), leg,
                     {sx * (size.x * 0.5f - 0.08f), (size.y - 0.05f) * 0.5f, sz * (size.z * 0.5f - 0.08f)}, {},
                     lp::Solid::Box);
}

// The back is at negative z, so yaw 0 faces positive z and yaw 180 the reverse. The two kitchen
// chairs use this to face the table from either side.
void chair(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& c = furniture(w, room, "Chair", at, yaw);
    auto wood = lp::Paint(pal::kWood, "chair_wood");
    lp::Part(w, &c, "Seat", lp::BevelBox({0.44f, 0.05f, 0.44f}, 0.012f), wood, {0, 0.46f, 0}, {}, lp::Solid::Box);
    lp::Part(w, &c, "Back", lp::BevelBox({0.44f, 0.46f, 0.04f}, 0.012f), wood, {0, 0.72f, -0.2f});
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            lp::Part(w, &c, "Leg", lp::BevelBox({0.04f, 0.44f, 0.04f}, 0.01f), wood, {sx * 0.18f, 0.22f, sz * 0.18f});
}

// The head end is at negative z. The bedroom's yaw of 90 turns that end towards negative x, which
// puts the headboard by the left outside wall.
void bed(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& b = furniture(w, room, "Bed", at, yaw);
    auto wood = lp::Paint(pal::kDarkWood, "bed_wood");
    lp::Part(w, &b, "Frame", lp::BevelBox({1.5f, 0.34f, 2.1f}, 0.04f), wood, {0, 0.17f, 0}, {}, lp::Solid::Box);
    lp::Part(w, &b, "Mattress", lp::BevelBox({1.42f, 0.2f, 2.0f}, 0.06f), lp::Paint(pal::kCream, "mattress"),
             {0, 0.44f, 0});
    lp::Part(w, &b, "Blanket", lp::BevelBox({1.46f, 0.08f, 1.3f}, 0.03f), lp::Paint(pal::kMustard, "blanket"),
             {0, 0.56f, 0.35f});
    lp::Part(w, &b, "Pillow", lp::BevelBox({0.9f, 0.12f, 0.34f}, 0.05f), lp::Paint(Color::white(), "pillow"),
             {0, 0.6f, -0.78f});
    lp::Part(w, &b, "Headboard", lp::BevelBox({1.56f, 0.95f, 0.08f}, 0.03f), wood, {0, 0.48f, -1.06f}, {},
             lp::Solid::Box);
}

// The carcass is one solid box with its front at z 0.17. The books reach z 0.18, so their spines
// stand out by 0.01 and make the shelves readable without modelling any compartments.
void shelf(engine::World& w, SceneObject& room, Vec3 at, float yaw) {
    SceneObject& s = furniture(w, room, "Bookshelf", at, yaw);
    auto wood = lp::Paint(pal::kWood, "shelf_wood");
    lp::Part(w, &s, "Carcass", lp::BevelBox({1.1f, 1.9f, 0.34f}, 0.025f), wood, {0, 0.95f, 0}, {}, lp::Solid::Box);
    const Color spines[] = {pal::kBrick, pal::kTeal, pal::kMustard, pal::kLeaf, pal::kSlate};
    // Drives width, height and colour, and is not reset between rows, so the pattern carries on
    // from shelf to shelf and comes out the same in each build. Widths cycle through 0.05, 0.08
    // and 0.11, heights through 0.28, 0.36 and 0.32.
    int k = 0;
    for (float y : {0.5f, 1.0f, 1.5f}) {
        float x = -0.45f;
        // The last book may start just short of 0.42 and be 0.11 wide, ending at 0.53 at most,
        // which is still inside the carcass's half width of 0.55.
        while (x < 0.42f) {
            const float width = 0.05f + 0.03f * float((k * 7) % 3);
            const float height = 0.28f + 0.04f * float((k * 5) % 3);
            lp::Part(w, &s, "Book", lp::BevelBox({width, height, 0.24f}, 0.008f), lp::Paint(spines[k % 5]),
                     {x + width * 0.5f, y - 0.2f + height * 0.5f, 0.06f});
            x += width + 0.01f;
            ++k;
        }
    }
}

void counter(engine::World& w, SceneObject& room, Vec3 at, float yaw, float length) {
    SceneObject& c = furniture(w, room, "Counter", at, yaw);
    lp::Part(w, &c, "Cupboards", lp::BevelBox({length, 0.86f, 0.6f}, 0.02f), lp::Paint(pal::kTeal, "cupboard"),
             {0, 0.43f, 0}, {}, lp::Solid::Box);
    lp::Part(w, &c, "Worktop", lp::BevelBox({length + 0.04f, 0.05f, 0.64f}, 0.012f),
             lp::Paint(Color::rgb8(226, 222, 214), "worktop"), {0, 0.885f, 0.01f});
    // One handle per 0.6 of length, the first 0.3 in from the end. A length of 3.4 gives six, at
    // -1.4, -0.8, -0.2, 0.4, 1.0 and 1.6. They sit on the positive z face, which must look into
    // the room.
    for (float x = -length * 0.5f + 0.3f; x < length * 0.5f; x += 0.6f)
        lp::Part(w, &c, "Handle", lp::BevelBox({0.12f, 0.02f, 0.02f}, 0.006f), lp::Paint(pal::kSteel, "steel"),
                 {x, 0.74f, 0.31f});
}

// `at` is the point on the ceiling; the lamp hangs down from it, so its parts have negative
// heights.
void lamp(engine::World& w, SceneObject& room, Vec3 at, Color light) {
    SceneObject& l = furniture(w, room, "Ceiling Lamp", at, 0);
    lp::Part(w, &l, "Cord", engine::meshes::cylinder(0.008f, 0.4f, 6), lp::Paint(pal::kSlate), {0, -0.2f, 0});
    lp::Part(w, &l, "Shade", engine::meshes::cone(0.22f, 0.18f, 12), lp::Paint(pal::kMustard, "shade"),
             {0, -0.55f, 0});
    lp::Part(w, &l, "Bulb", engine::meshes::sphere(0.07f, 10, 6), lp::Glow(Color::rgb8(255, 226, 170), 3.0f, "bulb"),
             {0, -0.56f, 0});
    SceneObject& bulb = w.createObject("Light", &l);
    // Placed below the bulb mesh, whose centre is at -0.56 with radius 0.07, so that the light
    // starts outside the lamp's own shapes.
    bulb.setLocalPosition({0, -0.7f, 0});
    auto& pl = bulb.addComponent<engine::Light>();
    pl.type = engine::LightType::Point;
    pl.color = light;
    pl.intensity = 0.8f;
    pl.range = 6.0f;
}

// `at` is the middle of the crate's underside, in world coordinates, unlike the local positions
// used for furniture. variant picks the wood colour and must not be negative, since it indexes an
// array through a remainder. The returned body belongs to the crate object.
engine::Rigidbody& crate(engine::World& w, SceneObject* parent, Vec3 at, float yaw, float size, int variant) {
    SceneObject& c = w.createObject("Crate", parent);
    // Leaves a gap of 0.01 so the body does not start out touching what it stands on. The 0.7
    // crate ends at height 0.71, and the one stacked over it, given 0.72, starts at 0.73 and
    // settles from there.
    c.setPosition(at + Vec3{0, size * 0.5f + 0.01f, 0});
    c.setEulerAngles({0, yaw, 0});
    const Color woods[] = {Color::rgb8(186, 138, 86), Color::rgb8(164, 116, 70), Color::rgb8(196, 152, 96)};
    auto planks = textured(w, woods[variant % 3], "wood", 1.2f, "crate_planks");
    auto slats = lp::Paint(pal::kDarkWood, "crate_slat");
    // Crates of one size share their meshes (shaded once, as a loose piece is), so every crate in
    // the plot draws in the same few instanced batches.
    struct Shapes {
        engine::MeshRef box, slatAcross, slatAlong;
    };
    // Lives as long as the program and is keyed by the exact float, so sharing works only when
    // callers pass the identical size. Here the two 0.6 crates share one set and the other three
    // sizes get their own.
    static std::map<float, Shapes> made;
    Shapes& shapes = made[size];
    // The lookup above inserts an empty entry for a new size; a null box marks it as not yet made.
    if (!shapes.box) {
        shapes.box = lp::BevelBox({size, size, size}, size * 0.05f);
        shapes.slatAcross = lp::BevelBox({size * 1.02f, size * 0.14f, size * 0.08f}, 0.01f);
        shapes.slatAlong = lp::BevelBox({size * 0.08f, size * 0.14f, size * 1.02f}, 0.01f);
        for (const engine::MeshRef& m : {shapes.box, shapes.slatAcross, shapes.slatAlong}) lp::ShadeTowardsGround(*m, nullptr);
    }
    lp::Part(w, &c, "Box", shapes.box, planks, {}, {}, lp::Solid::None, false);
    // Slats across every side face and a darker edge band: the silhouette of a real crate.
    for (float s : {-1.0f, 1.0f}) {
        // The 45 degree turn lays each slat diagonally over its face: slatAcross turns about z on
        // the front and back, slatAlong about x on the two sides. Centred at 0.49 of the size and
        // 0.08 thick, they stand 0.03 of the size proud of the box.
        lp::Part(w, &c, "Slat", shapes.slatAcross, slats, {0, 0, s * size * 0.49f}, {0, 0, 45}, lp::Solid::None, false);
        lp::Part(w, &c, "Slat", shapes.slatAlong, slats, {s * size * 0.49f, 0, 0}, {45, 0, 0}, lp::Solid::None, false);
    }
    // One cube collider without the slats, so crates rest flat on the ground and on each other.
    c.addComponent<engine::BoxCollider>(Vec3{size, size, size});
    auto& body = c.addComponent<engine::Rigidbody>(6.0f + size * 6.0f);
    body.setDrag(0.6f);
    body.setAngularDrag(0.8f);
    return body;
}

// variant sets both the turn and the leaf colour, so neighbouring trees look different without
// random numbers: 0, 1 and 2 give yaws of 0, 47 and 94 degrees. It must not be negative, because
// it also indexes the leaf colours.
void tree(engine::World& w, SceneObject& parent, Vec3 at, float scale, int variant) {
    SceneObject& t = w.createObject("Tree", &parent);
    t.setLocalPosition(at);
    t.setLocalScale({scale, scale, scale});
    t.setLocalEulerAngles({0, float(variant * 47 % 360), 0});
    lp::Part(w, &t, "Trunk", engine::meshes::cylinder(0.16f, 2.2f, 8), lp::Paint(Color::rgb8(110, 76, 50), "trunk"),
             {0, 1.1f, 0}, {}, lp::Solid::Box);
    const Color leaves[] = {pal::kLeaf, Color::rgb8(80, 132, 60), Color::rgb8(118, 160, 74)};
    auto leaf = lp::Paint(leaves[variant % 3]);
    lp::Part(w, &t, "Crown", engine::meshes::sphere(1.2f, 8, 6), leaf, {0, 2.9f, 0});
    lp::Part(w, &t, "Crown", engine::meshes::sphere(0.85f, 7, 5), leaf, {0.55f, 2.35f, 0.3f});
    lp::Part(w, &t, "Crown", engine::meshes::sphere(0.8f, 7, 5), leaf, {-0.5f, 2.5f, -0.35f});
}

// Builds the run along its own z axis, starting at a, then turns it towards b. For a run along
// positive x the yaw is atan2(23.6, 0), which is 90 degrees. Only yaw is applied, so both ends
// must have the same height.
void fence(engine::World& w, SceneObject& parent, const Looks& l, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 0.05f) return;
    const float yaw = std::atan2(d.x, d.z) * engine::kRadToDeg;
    SceneObject& run = w.createObject("Fence", &parent);
    run.setLocalPosition(a);
    run.setLocalEulerAngles({0, yaw, 0});
    // This counts the spans, and the loop sets one post more, so both ends get one. A run of 23.6
    // has 12 spans and 13 posts about 1.97 apart; rounding up keeps the spacing at 2 or less.
    const int posts = std::max(1, int(std::ceil(len / 2.0f)));
    for (int i = 0; i <= posts; ++i) {
        const float z = len * float(i) / float(posts);
        lp::Part(w, &run, "Post", lp::BevelBox({0.12f, 1.15f, 0.12f}, 0.025f), l.fenceDark, {0, 0.575f, z});
        lp::Part(w, &run, "Cap", lp::Prism(0.14f, 0.14f, 0.08f), l.fenceDark, {0, 1.15f, z});
    }
    // The rails are single boxes over the full length, beside the posts at x 0.06, with the
    // pickets farther out at 0.1. Swapping a and b would put them on the opposite side.
    for (float y : {0.38f, 0.86f})
        lp::Part(w, &run, "Rail", lp::BevelBox({0.05f, 0.09f, len}, 0.015f), l.fence, {0.06f, y, len * 0.5f});
    // Pickets.
    for (float z = 0.25f; z < len - 0.1f; z += 0.25f)
        lp::Part(w, &run, "Picket", lp::BevelBox({0.03f, 0.95f, 0.1f}, 0.012f), l.fence, {0.1f, 0.5f, z});
    // One box for the entire run, from the ground up to 1.2, gives a smooth barrier with no gaps
    // between pickets to catch on.
    SceneObject& block = w.createObject("Fence Collider", &run);
    block.setLocalPosition({0.05f, 0.6f, len * 0.5f});
    block.addComponent<engine::BoxCollider>(Vec3{0.2f, 1.2f, len});
}

// The map looks into the rooms: the furniture is drawn as it stands, each piece in its paint,
// the taller parts over the lower ones.
void addToPlan(MapPlan& plan, const SceneObject& o) {
    // The footprint is the world bounding box, so a piece standing at an angle is drawn larger
    // than it is. Walls enter the plan in house coordinates and furniture in world coordinates;
    // the two agree because plot and house stay at the origin while the plan is filled.
    if (const auto* r = o.getComponent<engine::MeshRenderer>(); r && r->mesh && r->sharedMaterial()) {
        const engine::Bounds b = r->worldBounds();
        const Color c = r->sharedMaterial()->color();
        const Color lit{std::min(1.0f, c.r * 1.2f + 0.03f), std::min(1.0f, c.g * 1.2f + 0.03f), std::min(1.0f, c.b * 1.2f + 0.03f), 1};
        // The top's world height picks the layer, two steps per metre: 0.9 gives 11, 2.2 gives 14,
        // and from 2.5 upwards it stays at 15. Starting at 10 keeps furniture above the walls'
        // layer 9.
        plan.rect({b.min.x, b.min.z}, {b.max.x, b.max.z}, lit, 10 + std::clamp(int(b.max.y * 2), 0, 5));
    }
    for (const SceneObject* child : o.children()) addToPlan(plan, *child);
}

// Searches the tree for objects with exactly these names. A match draws its complete subtree and
// ends the search on that branch, so no part is added twice. New furniture needs its name in this
// list to appear on the map; crates and trees are not in it.
void addFurnitureToPlan(MapPlan& plan, const SceneObject& o) {
    static const char* const pieces[] = {"Sofa", "Table", "Chair", "Bed", "Bookshelf", "Counter", "Rug", "Bath", "Basin", "Flower Bed"};
    for (const char* name : pieces) {
        if (o.name == name) {
            addToPlan(plan, o);
            return;
        }
    }
    for (const SceneObject* child : o.children()) addFurnitureToPlan(plan, *child);
}

}  // namespace

// Tests against the wall centre lines in world coordinates, so it holds only while the plot stands
// at the origin. There is no lower height limit, and points exactly on a line count as outside: in
// the front doorway, z 3 is out and z 2.99 is in.
bool InsideHeroHouse(engine::Vec3 at) {
    return at.x > kLeft && at.x < kRight && at.z > kBack && at.z < kFront && at.y < kWallTop;
}

// The order matters. The gather must exist before the first wall, the roof parts must be children
// of the house before the layer pass looks for them, and the furniture and the flower bed must
// stand before the map plan is completed. The pointers in the result refer to objects created in
// the world, which the caller does not own.
HeroHouse BuildHeroHouse(engine::World& world) {
    HeroHouse out;
    const Looks l = makeLooks(world);
    SceneObject& plot = world.createObject("Hero Plot");
    out.root = &plot;

    // Yard.
    lp::Part(world, &plot, "Yard", engine::meshes::plane({24, 24}, 1, {6, 6}), l.grass, {0, 0.005f, 0}, {},
             lp::Solid::None);
    SceneObject& ground = world.createObject("Yard Ground", &plot);
    // The box is 1 thick, so centring it at -0.5 puts its top at height 0, where the fence, trees
    // and crates stand.
    ground.setLocalPosition({0, -0.5f, 0});
    ground.addComponent<engine::BoxCollider>(Vec3{24, 1, 24});

    // Fence round the plot with the gate gap at x -3..-1 on the front.
    constexpr float e = 11.8f;
    fence(world, plot, l, {-e, 0, -e}, {e, 0, -e});
    fence(world, plot, l, {-e, 0, -e}, {-e, 0, e});
    fence(world, plot, l, {e, 0, -e}, {e, 0, e});
    fence(world, plot, l, {-e, 0, e}, {-3.0f, 0, e});
    fence(world, plot, l, {-1.0f, 0, e}, {e, 0, e});
    {
        // The gate, swung open into the yard.
        SceneObject& gate = world.createObject("Gate", &plot);
        // The origin is the hinge, beside the right end of the gap, and the gate's parts extend
        // from it towards negative x. The yaw of -100 therefore swings the free end to negative z,
        // just past a right angle.
        gate.setLocalPosition({-1.05f, 0, e});
        gate.setLocalEulerAngles({0, -100, 0});
        for (float y : {0.38f, 0.86f})
            lp::Part(world, &gate, "Rail", lp::BevelBox({1.85f, 0.09f, 0.05f}, 0.015f), l.fence, {-0.95f, y, 0});
        for (float x = -1.75f; x < -0.1f; x += 0.25f)
            lp::Part(world, &gate, "Picket", lp::BevelBox({0.1f, 1.0f, 0.03f}, 0.012f), l.fence, {x, 0.55f, 0.04f});
        SceneObject& block = world.createObject("Gate Collider", &gate);
        block.setLocalPosition({-0.95f, 0.6f, 0});
        block.addComponent<engine::BoxCollider>(Vec3{1.9f, 1.2f, 0.15f});
    }
    // The middle of the gap between -3 and -1; it has to follow if the fence runs around the gate
    // are changed.
    out.gate = {-2.0f, 0, e};

    // Path from the gate to the porch, stepping stones with grass between.
    for (float z = 4.6f; z < e; z += 0.75f) {
        const float wobble = 0.08f * std::sin(z * 2.1f);
        lp::Part(world, &plot, "Path Stone", lp::BevelBox({1.3f, 0.06f, 0.62f}, 0.02f), l.path,
                 {-2.0f + wobble, 0.03f, z});
    }

    // The map's picture of the plot: the yard, the path, the floors and the walls (added as built).
    WallGather gather;
    // An alias for the gather's plan, so the rectangles added here and those added by wall() end
    // up in one picture. The layers are 7 for the yard, 8 for path, fence and floors, 9 for walls
    // and 10 to 15 for furniture.
    MapPlan& plan = gather.plan;
    plan.rect({-12, -12}, {12, 12}, Color::rgb8(120, 168, 92), 7);
    plan.rect({-2.6f, kFront + 1.0f}, {-1.4f, 12}, Color::rgb8(190, 178, 160), 8);
    {
        // The fence, with the gate's gap at x -3..-1 on the front.
        const Color fence = Color::rgb8(236, 230, 216);
        // r repeats the fence distance e used for the real fence, and the two front rectangles
        // repeat its gate gap; change them together or the map will disagree with the plot.
        constexpr float r = 11.8f, t = 0.12f;
        plan.rect({-r - t, -r - t}, {r + t, -r + t}, fence, 8);
        plan.rect({-r - t, -r}, {-r + t, r + t}, fence, 8);
        plan.rect({r - t, -r}, {r + t, r + t}, fence, 8);
        plan.rect({-r, r - t}, {-3.0f, r + t}, fence, 8);
        plan.rect({-1.0f, r - t}, {r, r + t}, fence, 8);
    }
    // The floor colours change at x 1.5, where the kitchen and bathroom walls stand. The floor
    // planes below meet there too: boards 8 wide around -2.5 and tiles 5 wide around 4.
    plan.rect({kLeft, kBack}, {1.5f, kFront}, Color::rgb8(196, 150, 104), 8);
    plan.rect({1.5f, kBack}, {kRight, kFront}, Color::rgb8(200, 206, 204), 8);

    // House.
    SceneObject& house = world.createObject("House", &plot);
    // Floor slab and floors: boards in the living rooms, tiles in the kitchen and bathroom.
    lp::Part(world, &house, "Foundation", lp::BevelBox({kRight - kLeft + 0.3f, kFloor, kFront - kBack + 0.3f}, 0.03f),
             l.stone, {0, kFloor * 0.5f, (kFront + kBack) * 0.5f}, {}, lp::Solid::Box);
    // Raised 0.004 over the slab, since two surfaces at the same height would flicker. The size
    // and centre are written out, so they do not follow changes to the outline constants.
    lp::Part(world, &house, "Floorboards", engine::meshes::plane({8.0f, 9.0f}, 1, {4, 4.5f}), l.floor,
             {-2.5f, kFloor + 0.004f, -1.5f});
    lp::Part(world, &house, "Kitchen Tiles", engine::meshes::plane({5.0f, 9.0f}, 1, {5, 9}), l.tiles,
             {4.0f, kFloor + 0.004f, -1.5f});
    lp::Part(world, &house, "Ceiling", lp::BevelBox({kRight - kLeft, 0.12f, kFront - kBack}, 0.02f), l.ceiling,
             {0, kWallTop + 0.06f, (kFront + kBack) * 0.5f}, {}, lp::Solid::Box);

    // Outside walls: front door at x -2 with two windows beside it, windows all round.
    const float doorW = 1.6f, doorH = 2.2f;  // the front doorway takes two leaves
    // The front and back walls run 0.1, half a wall thickness, past the corners, and the side
    // walls stop 0.1 short. They meet face to face there, without a notch and without overlapping.
    wall(world, house, l, gather, true, kFront, kLeft - 0.1f, kRight + 0.1f,
         {{-2.0f, doorW, 0, doorH, false}, {-4.6f, 1.5f, 0.9f, 2.3f, true}, {1.0f, 1.3f, 0.9f, 2.3f, true},
          {4.2f, 1.5f, 1.0f, 2.3f, true}},
         l.plaster, true);
    wall(world, house, l, gather, true, kBack, kLeft - 0.1f, kRight + 0.1f,
         {{-3.6f, 1.4f, 0.9f, 2.3f, true}, {3.8f, 1.0f, 1.4f, 2.3f, true}}, l.plaster, true);
    wall(world, house, l, gather, false, kLeft, kBack + 0.1f, kFront - 0.1f,
         {{0.8f, 1.4f, 0.9f, 2.3f, true}, {-3.8f, 1.3f, 0.9f, 2.3f, true}}, l.plaster, true);
    wall(world, house, l, gather, false, kRight, kBack + 0.1f, kFront - 0.1f,
         {{0.8f, 1.3f, 0.9f, 2.3f, true}, {-4.0f, 1.0f, 1.4f, 2.3f, true}}, l.plaster, true);
    // Inside: the hall wall between the front rooms and the back rooms, the kitchen wall and the
    // wall between bedroom and bathroom, each with a doorway.
    constexpr float hall = -1.5f, kitchen = 1.5f, bath = 1.5f;
    // Inner walls end at the inner faces of the walls they meet, hence the 0.1 at each end. The
    // doorways at -3 and 4 lead to the bedroom and the bathroom.
    wall(world, house, l, gather, true, hall, kLeft + 0.1f, kRight - 0.1f,
         {{-3.0f, 1.1f, 0, doorH, false}, {4.0f, 1.0f, 0, doorH, false}}, l.inner, false);
    wall(world, house, l, gather, false, kitchen, hall + 0.1f, kFront - 0.1f, {{0.9f, 1.2f, 0, doorH, false}}, l.inner, false);
    // With an empty opening list this is one unbroken wall, so bedroom and bathroom are reached
    // only through the hall wall's doorways.
    wall(world, house, l, gather, false, bath, kBack + 0.1f, hall - 0.1f, {}, l.inner, false);
    skirting(world, house, l, true, kFront, kLeft + 0.1f, -2.6f, -1);
    skirting(world, house, l, true, kBack, kLeft + 0.1f, kRight - 0.1f, 1);
    skirting(world, house, l, false, kLeft, kBack + 0.1f, kFront - 0.1f, 1);
    skirting(world, house, l, false, kRight, kBack + 0.1f, kFront - 0.1f, -1);

    // The double front door itself is one of the house's items; a step and a landing lead up to it.
    lp::Part(world, &house, "Landing", lp::BevelBox({2.6f, 0.16f, 1.0f}, 0.03f), l.stone, {-2.0f, kFloor - 0.08f, kFront + 0.6f},
             {}, lp::Solid::Box);
    // The landing's top is level with the floor and its front edge is at z 4.1, exactly where this
    // step begins; the step's own top is at 0.16.
    lp::Part(world, &house, "Step", lp::BevelBox({2.2f, 0.16f, 0.5f}, 0.03f), l.stone, {-2.0f, 0.08f, kFront + 1.35f},
             {}, lp::Solid::Box);
    // A little porch roof on two posts.
    for (float x : {-3.15f, -0.85f})
        lp::Part(world, &house, "Porch Post", lp::BevelBox({0.12f, 2.7f, 0.12f}, 0.03f), l.frame,
                 {x, kFloor + 1.35f, kFront + 1.0f}, {}, lp::Solid::Box);
    lp::Part(world, &house, "Porch Roof", lp::BevelBox({2.7f, 0.1f, 1.4f}, 0.03f), l.roof, {-2.0f, kFloor + 2.75f, kFront + 0.65f},
             {12, 0, 0});

    // Roof: two slabs over an overhang, gables, a chimney and gutters.
    {
        // run reaches from the ridge to 0.7 beyond the wall line, so 4.5 + 0.7 = 5.2. With a rise
        // of 2.3 the slabs are about 5.69 long and tilted by about 23.9 degrees.
        const float run = (kFront - kBack) * 0.5f + 0.7f, rise = 2.3f;
        const float slope = std::sqrt(run * run + rise * rise);
        const float angle = std::atan2(rise, run) * engine::kRadToDeg;
        const float midZ = (kFront + kBack) * 0.5f;
        const float width = kRight - kLeft + 1.0f;
        // Centred at half the run and half the rise, with opposite tilts front and back, so that
        // both upper edges meet over the middle of the house. The ridge piece then covers the
        // seam.
        lp::Part(world, &house, "Roof Front", lp::BevelBox({width, 0.16f, slope}, 0.04f), l.roof,
                 {0, kWallTop + 0.1f + rise * 0.5f, midZ + run * 0.5f}, {angle, 0, 0});
        lp::Part(world, &house, "Roof Back", lp::BevelBox({width, 0.16f, slope}, 0.04f), l.roof,
                 {0, kWallTop + 0.1f + rise * 0.5f, midZ - run * 0.5f}, {-angle, 0, 0});
        lp::Part(world, &house, "Ridge", lp::BevelBox({width + 0.05f, 0.14f, 0.24f}, 0.05f),
                 lp::Paint(Color::rgb8(100, 48, 38), "ridge"), {0, kWallTop + rise + 0.2f, midZ});
        for (float x : {kLeft, kRight})
            lp::Part(world, &house, "Gable", lp::Prism(kWallThickness, kFront - kBack + 0.2f, rise), l.plaster,
                     {x, kWallTop + 0.12f, midZ});
        lp::Part(world, &house, "Chimney", lp::BevelBox({0.7f, 3.2f, 0.7f}, 0.04f), l.chimney,
                 {4.2f, kWallTop + 1.4f, midZ - 1.6f});
        lp::Part(world, &house, "Chimney Cap", lp::BevelBox({0.86f, 0.12f, 0.86f}, 0.03f), l.stone,
                 {4.2f, kWallTop + 3.05f, midZ - 1.6f});
        // The quarter turn about z lays the upright cylinder along x; the two gutters sit just
        // beyond the lower edges of the roof.
        for (float s : {-1.0f, 1.0f})
            lp::Part(world, &house, "Gutter", engine::meshes::cylinder(0.07f, width, 8), lp::Paint(pal::kSlate, "gutter"),
                     {0, kWallTop + 0.02f, midZ + s * (run + 0.02f)}, {0, 0, 90});
    }

    // Living room.
    SceneObject& living = world.createObject("Living Room", &house);
    sofa(world, living, {-4.3f, kFloor, -0.6f}, 0);
    table(world, living, {-4.3f, kFloor, 1.0f}, 0, {1.2f, 0.42f, 0.7f}, lp::Paint(pal::kWood, "coffee_table"));
    lp::Part(world, &living, "Rug", lp::BevelBox({2.6f, 0.02f, 1.8f}, 0.008f), lp::Paint(pal::kBrick, "rug"),
             {-4.2f, kFloor + 0.012f, 0.5f});
    // Yaw 90 faces the shelf into the room. Its back is at x -6.37, just clear of the wall's inner
    // face at -6.4.
    shelf(world, living, {-6.2f, kFloor, 2.1f}, 90);
    lamp(world, living, {-3.0f, kWallTop, 0.6f}, Color::rgb8(255, 214, 160));
    // Kitchen.
    SceneObject& kitchenRoom = world.createObject("Kitchen", &house);
    // Yaw -90 turns the handles towards negative x, into the kitchen, and leaves the back at x
    // 6.35 near the right wall.
    counter(world, kitchenRoom, {6.05f, kFloor, 0.6f}, -90, 3.4f);
    table(world, kitchenRoom, {3.6f, kFloor, 1.1f}, 0, {1.3f, 0.76f, 0.85f}, lp::Paint(Color::rgb8(214, 180, 130), "kitchen_table"));
    chair(world, kitchenRoom, {3.2f, kFloor, 1.75f}, 180);
    chair(world, kitchenRoom, {4.0f, kFloor, 0.45f}, 0);
    lamp(world, kitchenRoom, {3.8f, kWallTop, 0.8f}, Color::rgb8(255, 232, 200));
    // Bedroom and bathroom.
    SceneObject& bedroom = world.createObject("Bedroom", &house);
    bed(world, bedroom, {-4.8f, kFloor, -4.6f}, 90);
    table(world, bedroom, {-2.0f, kFloor, -5.5f}, 0, {0.6f, 0.55f, 0.45f}, lp::Paint(pal::kWood, "night_table"));
    SceneObject& bathroom = world.createObject("Bathroom", &house);
    // Bath and basin are single parts rather than furniture groups, so these part names themselves
    // are what the map search matches.
    lp::Part(world, &bathroom, "Bath", lp::BevelBox({1.7f, 0.6f, 0.8f}, 0.1f), lp::Paint(Color::white(), "enamel"),
             {5.5f, kFloor + 0.3f, -5.4f}, {}, lp::Solid::Box);
    lp::Part(world, &bathroom, "Basin", lp::BevelBox({0.6f, 0.85f, 0.45f}, 0.06f), lp::Paint(Color::white(), "enamel"),
             {2.2f, kFloor + 0.425f, -5.6f}, {}, lp::Solid::Box);

    // Garden: trees, a flower bed, crates by the shed wall and one in the living room.
    SceneObject& garden = world.createObject("Garden", &plot);
    tree(world, garden, {-9.0f, 0, 7.5f}, 1.1f, 0);
    tree(world, garden, {8.8f, 0, -9.0f}, 1.3f, 1);
    tree(world, garden, {-9.5f, 0, -8.5f}, 0.9f, 2);
    lp::Part(world, &garden, "Flower Bed", lp::BevelBox({5.0f, 0.2f, 1.2f}, 0.05f), lp::Paint(Color::rgb8(96, 66, 44), "soil"),
             {5.5f, 0.1f, 5.0f});
    const Color flowers[] = {pal::kMustard, pal::kBrick, Color::rgb8(230, 120, 160), Color::white()};
    // Twelve flowers from x 3.3 to 7.48, with z swinging between 4.5 and 5.1, which stays inside
    // the bed's 3 to 8 by 4.4 to 5.6.
    for (int i = 0; i < 12; ++i) {
        const float x = 3.3f + float(i) * 0.38f, z = 4.8f + 0.3f * std::sin(float(i) * 1.7f);
        lp::Part(world, &garden, "Flower", engine::meshes::sphere(0.12f, 6, 4), lp::Paint(flowers[i % 4]),
                 {x, 0.32f, z});
    }
    out.crates.push_back(&crate(world, &garden, {4.0f, 0, 8.0f}, 12, 0.7f, 0));
    out.crates.push_back(&crate(world, &garden, {5.1f, 0, 8.4f}, -20, 0.6f, 1));
    out.crates.push_back(&crate(world, &garden, {4.5f, 0.72f, 8.1f}, 35, 0.5f, 2));
    out.crates.push_back(&crate(world, &garden, {-6.5f, 0, 6.0f}, 5, 0.8f, 1));
    out.crates.push_back(&crate(world, &living, {-1.2f, kFloor, -0.6f}, 8, 0.6f, 2));

    // Puts the roof and ceiling on a layer of their own. Only direct children of the house are
    // checked, by exact name, so a new roof part must be added under the house, before this point,
    // and listed below. Porch posts and lamps keep their layer.
    const int roofLayer = world.layers().define(kRoofLayer);
    for (SceneObject* part : house.children()) {
        static const char* const roofParts[] = {"Ceiling", "Porch Roof", "Roof Front", "Roof Back", "Ridge",
                                                "Gable",   "Chimney",    "Chimney Cap", "Gutter"};
        for (const char* name : roofParts) {
            if (part->name == name) part->setLayerRecursively(roofLayer);
        }
    }

    // Floor level in the middle of the front doorway; it must match the -2 opening given to the
    // front wall.
    out.frontDoor = {-2.0f, kFloor, kFront};
    // Starts at the plot rather than the house so that the flower bed in the garden is found too.
    addFurnitureToPlan(plan, plot);
    AddMapPlan(world, &plot, "Map Plan", plan);
    if (!gather.panes.empty()) {
        // One mesh for the whole house's glass. The pane positions are house coordinates, so it is
        // added under the house without an offset, and without a collider because the separate
        // Pane objects carry those.
        lp::Part(world, &house, "Window Panes", engine::meshes::merge(gather.panes), l.glass, {}, {}, lp::Solid::None);
    }
    return out;
}

// Builds what lies outside the plot and returns its root object. The light, ground and barriers
// are made even when there is no render service; then just the fog, ambient and sky settings are
// skipped.
SceneObject& BuildSurroundings(engine::World& world) {
    if (auto* render = world.service<engine::RenderService>()) {
        engine::RenderSettings& s = render->settings();
        s.fog = true;
        s.fogDensity = 0.011f;
        s.fogColor = Color{0.76f, 0.72f, 0.66f, 1};
        s.ambientColor = Color{0.56f, 0.54f, 0.58f, 1};
        s.setSkyFloat("_Exposure", 1.08f);
        s.setSkyFloat("_Rotation", 70);
    }
    SceneObject& root = world.createObject("Surroundings");
    SceneObject& sun = world.createObject("Sun", &root);
    sun.setEulerAngles({42, 150, 0});
    auto& light = sun.addComponent<engine::Light>();
    light.type = engine::LightType::Directional;
    light.color = Color{1.0f, 0.92f, 0.80f, 1};
    light.intensity = 1.15f;
    light.shadows = true;

    auto meadow = textured(world, Color::rgb8(214, 224, 190), "grass", 0.2f, "meadow");
    // Lies at -0.02, beneath the yard's grass at 0.005, so the two do not flicker where they
    // overlap.
    lp::Part(world, &root, "Ground", engine::meshes::plane({320, 320}, 1, {64, 64}), meadow, {0, -0.02f, 0});
    SceneObject& ground = world.createObject("Ground Collider", &root);
    // Half of the 1 thick box above -0.52 puts its top at -0.02, level with the drawn meadow and
    // slightly under the yard's collider.
    ground.setPosition({0, -0.52f, 0});
    ground.addComponent<engine::BoxCollider>(Vec3{320, 1, 320});

    // Neighbours' hedges either side of the plot and across the street, so the plot sits in a row.
    auto hedge = lp::Paint(Color::rgb8(74, 118, 58), "hedge");
    for (float x : {-30.0f, -18.0f, 18.0f, 30.0f})
        lp::Part(world, &root, "Hedge", lp::BevelBox({10.0f, 1.3f, 1.0f}, 0.25f), hedge, {x, 0.65f, 11.6f}, {},
                 lp::Solid::Box);
    // Eight hedges of length 10 set 12 apart, which leaves gaps of 2 between them.
    for (float x = -42; x <= 42; x += 12)
        lp::Part(world, &root, "Hedge", lp::BevelBox({10.0f, 1.3f, 1.0f}, 0.25f), hedge, {x, 0.65f, 21.0f}, {},
                 lp::Solid::Box);

    // Distant hills and a tree line: a few big shapes, no edge of the world in sight.
    auto hill = lp::Paint(Color::rgb8(120, 150, 96), "hill");
    auto farHill = lp::Paint(Color::rgb8(132, 150, 130), "far_hill");
    // A ring of 14 hills, one about every 25.7 degrees. The sine keeps their distance between 107
    // and 143, inside the ground's half width of 160. Sizes vary by index rather than by chance,
    // so the skyline is the same in each build.
    for (int i = 0; i < 14; ++i) {
        const float a = float(i) / 14.0f * engine::kPi * 2;
        const float r = 125.0f + 18.0f * std::sin(float(i) * 2.3f);
        SceneObject& h = lp::Part(world, &root, "Hill", engine::meshes::sphere(1, 14, 8), i % 2 ? hill : farHill,
                                  {std::cos(a) * r, -6.0f, std::sin(a) * r});
        // A stretched unit sphere whose centre lies 6 below ground, so just a rounded cap shows.
        h.setLocalScale({46.0f + 8.0f * float(i % 3), 22.0f + 6.0f * float((i * 5) % 3), 40.0f});
    }
    auto pine = lp::Paint(Color::rgb8(60, 96, 60), "pine");
    // Forty pines at distances of 70, 76, 82 and 88, nearer than the hills. The added angle is at
    // most 0.1 radians against a spacing of about 0.157, so the trees look uneven but keep their
    // order around the ring.
    for (int i = 0; i < 40; ++i) {
        const float a = float(i) / 40.0f * engine::kPi * 2 + 0.05f * float(i % 3);
        const float r = 70.0f + 6.0f * float(i % 4);
        const float height = 7.0f + 2.5f * float((i * 7) % 4);
        lp::Part(world, &root, "Pine", engine::meshes::cone(2.2f, height, 7), pine,
                 {std::cos(a) * r, 0, std::sin(a) * r});
    }

    // The edge of the walkable world.
    const struct {
        Vec3 at, size;
    } edges[] = {{{0, 2, -34}, {100, 4, 1}}, {{0, 2, 34}, {100, 4, 1}}, {{-48, 2, 0}, {1, 4, 70}}, {{48, 2, 0}, {1, 4, 70}}};
    // Boxes without a mesh, so they block without being seen, from the ground up to height 4. The
    // long pair reaches x 50 and the side pair z 35, which makes them overlap at the corners and
    // close the rectangle. A taller obstacle near the edge could let the hero get over them.
    for (const auto& edge : edges) {
        SceneObject& o = world.createObject("World Edge", &root);
        o.setPosition(edge.at);
        o.addComponent<engine::BoxCollider>(edge.size);
    }
    return root;
}

}  // namespace Kestrelway
