/*
 * Turns code-made boxes, cylinders, spheres and custom polygons into the town's houses, people,
 * trees, benches, lamps and distant land. MakeTownPalette comes first, because the scenery
 * builders take their materials from its result; people get theirs from a colour cache of their
 * own. Each builder creates one parent object and hangs its parts from it in local coordinates,
 * through StaticPiece for scenery and MovingPiece for body parts. Variation comes from LookRandom,
 * whose state advances with each draw, so the order of draws is part of the look: a draw added in
 * the middle changes everything chosen after it.
 */
#include "game/kestrelway/town/town_art.h"

#include "game/common/clip_factory.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/matrix.h"
#include "engine/render/renderers.h"
#include "game/common/game_assets.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kestrelway {

namespace meshes = engine::meshes;
using engine::Mat4;
using engine::MaterialRef;
using engine::Mesh;
using engine::MeshRef;

namespace {

constexpr float kPi = 3.14159265358979f;

// Each call makes a new material, so callers keep the result and share it rather than asking again
// for the same colour.
MaterialRef plain(const std::string& name, Color c) { return std::make_shared<engine::Material>(name, c); }

MaterialRef textured(engine::World& world, const std::string& name, Color c, const std::string& texture, Vec2 scale) {
    auto m = std::make_shared<engine::Material>(name, c);
    m->setMainTexture(game::GameAssets::of(world).texture(texture));
    m->setTextureScale("_MainTex", scale);
    return m;
}

// Flat-shaded polygons that face `outward` whichever way their corners were listed.
struct Builder {
    // Grows with each polygon until done() moves it out, which leaves the builder spent.
    Mesh mesh;

    // Corners must go round the edge in order and form a flat, convex shape, because the fill is a
    // simple fan. Fewer than three corners add nothing. With uvTile at 0 all uvs are zero;
    // otherwise it is the length in metres covered by one texture repeat.
    void polygon(std::vector<Vec3> corners, Vec3 outward, float uvTile = 0) {
        if (corners.size() < 3) return;
        Vec3 n = Vec3::cross(corners[1] - corners[0], corners[2] - corners[0]);
        // Only the sign of the dot product matters, so outward needs no particular length and may
        // be just roughly right.
        if (Vec3::dot(n, outward) < 0) std::reverse(corners.begin(), corners.end());
        // Worked out again because the reversal changes which corners come first, and both the
        // normal and the uv axes are taken from them.
        n = Vec3::cross(corners[1] - corners[0], corners[2] - corners[0]).normalized();
        // Every polygon gets its own vertices, even where edges meet. Sharing them would share
        // normals too and lose the flat shading.
        const uint32_t base = uint32_t(mesh.positions.size());
        // Planar uvs in metres along the polygon's two main directions.
        const Vec3 u = (corners[1] - corners[0]).normalized();
        // Both n and u have unit length and are at right angles, so v has unit length as well and
        // distances along it stay in metres.
        const Vec3 v = Vec3::cross(n, u);
        for (const Vec3& c : corners) {
            mesh.positions.push_back(c);
            mesh.normals.push_back(n);
            const Vec3 d = c - corners[0];
            // With uvTile at 3, a corner 6 metres along u gets a first coordinate of 2, so the
            // texture repeats twice.
            mesh.uvs.push_back(uvTile > 0 ? Vec2{Vec3::dot(d, u) / uvTile, Vec3::dot(d, v) / uvTile} : Vec2{});
        }
        // A fan from the first corner: four corners give the triangles 0-1-2 and 0-2-3, five give
        // one more.
        for (uint32_t i = 1; i + 1 < corners.size(); ++i) mesh.indices.insert(mesh.indices.end(), {base, base + i, base + i + 1});
    }

    MeshRef done(const std::string& name) {
        auto m = std::make_shared<Mesh>(std::move(mesh));
        m->name = name;
        m->finish();
        return m;
    }
};

// The collider goes on the parent object, so one box stands in for all the small pieces drawn
// beneath it.
void solidBox(SceneObject& o, Vec3 size, Vec3 center) {
    o.addComponent<engine::BoxCollider>(size).setCenter(center);
}

void navBlock(SceneObject& o, Vec3 size, Vec3 center) {
    auto& n = o.addComponent<engine::NavObstacle>();
    n.size = size;
    n.center = center;
}

}  // namespace

// A xorshift step. A state of zero would stay zero for good, which is why the constructor swaps a
// zero seed for 1. The low 24 bits fit a float exactly, and dividing by their largest value means
// that both 0 and 1 can come out.
float LookRandom::value() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return float(state_ & 0xFFFFFF) / float(0xFFFFFF);
}

// An empty range returns lo without drawing, so the sequence does not advance. The min is needed
// because value() can be exactly 1: range(0, 5) would then give 5, and it is held to 4.
int LookRandom::range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    return lo + std::min(hiExclusive - lo - 1, int(value() * float(hiExclusive - lo)));
}

TownPalette MakeTownPalette(engine::World& world) {
    TownPalette p;
    p.brick = textured(world, "town brick", Color::rgb8(214, 150, 128), "brick", {3, 2.5f});
    p.cream = plain("town cream", Color::rgb8(238, 224, 196));
    p.slate = plain("town slate", Color::rgb8(92, 102, 118));
    p.teal = plain("town teal", Color::rgb8(78, 148, 146));
    p.mustard = plain("town mustard", Color::rgb8(222, 178, 82));
    p.terracotta = plain("town terracotta", Color::rgb8(196, 106, 72));
    p.plaster = plain("town plaster", Color::rgb8(226, 206, 170));
    p.rose = plain("town rose", Color::rgb8(214, 150, 140));
    p.leaf = plain("town leaf", Color::rgb8(86, 142, 64));
    p.leafDark = plain("town leaf dark", Color::rgb8(58, 112, 56));
    p.leafLight = plain("town leaf light", Color::rgb8(128, 166, 70));
    p.bark = plain("town bark", Color::rgb8(98, 70, 48));
    p.grass = textured(world, "town grass", Color::rgb8(170, 200, 130), "grass", {1, 1});
    p.hill = plain("town hill", Color::rgb8(104, 142, 76));
    p.hillFar = plain("town far hills", Color::rgb8(112, 136, 120));
    p.asphalt = textured(world, "town asphalt", Color::rgb8(120, 120, 124), "asphalt", {1, 1});
    p.pavement = textured(world, "town pavement", Color::rgb8(206, 198, 186), "concrete", {1, 1});
    p.kerb = plain("town kerb", Color::rgb8(170, 166, 160));
    p.square = textured(world, "town square", Color::rgb8(196, 178, 160), "concrete", {1, 1});
    p.joint = plain("town paving joint", Color::rgb8(150, 136, 122));
    p.stone = plain("town stone", Color::rgb8(176, 168, 156));
    p.water = textured(world, "town water", Color::rgb8(120, 180, 196), "water", {1, 1});
    p.wood = textured(world, "town wood", Color::rgb8(176, 128, 84), "wood", {1, 1});
    p.woodDark = plain("town dark wood", Color::rgb8(96, 64, 44));
    p.iron = plain("town iron", Color::rgb8(46, 56, 60));
    p.frame = plain("town window frame", Color::rgb8(246, 240, 228));
    p.glass = plain("town window", Color::rgb8(58, 78, 96));
    // Every house window is given this one material, so the glow colour belongs to all of them
    // together.
    p.glass->setColor("_EmissionColor", Color(1.0f, 0.72f, 0.38f));
    p.lampGlass = plain("town lamp glass", Color::rgb8(250, 236, 200));
    // The factor lifts the glow above 1, to about 2.2 red, 1.8 green and 1.1 blue, well beyond
    // that of the windows.
    p.lampGlass->setColor("_EmissionColor", Color(1.0f, 0.82f, 0.5f) * 2.2f);
    p.awning = plain("town awning", Color::rgb8(78, 148, 146));
    p.awningStripe = plain("town awning stripe", Color::rgb8(240, 232, 214));
    p.skyline = plain("town skyline", Color::rgb8(128, 138, 156));
    p.skylineDark = plain("town skyline dark", Color::rgb8(104, 112, 132));
    p.goodsRed = plain("town goods red", Color::rgb8(200, 70, 60));
    p.goodsBlue = plain("town goods blue", Color::rgb8(70, 110, 190));
    p.goodsYellow = plain("town goods yellow", Color::rgb8(236, 196, 70));
    p.roofRed = plain("town roof tiles", Color::rgb8(172, 82, 62));
    p.roofSlate = plain("town roof slate", Color::rgb8(80, 88, 104));
    p.door = plain("town door", Color::rgb8(120, 62, 48));
    p.doorTeal = plain("town door teal", Color::rgb8(46, 110, 112));
    p.plinth = plain("town plinth", Color::rgb8(112, 104, 98));
    // BuildHouse picks from these lists by index, so changing their order or length repaints
    // existing houses even when their seeds stay the same. None of the three may be empty.
    p.walls = {p.brick, p.cream, p.teal, p.mustard, p.plaster, p.rose, p.terracotta};
    // Red tiles are listed twice, so about half the houses get them.
    p.roofs = {p.roofRed, p.roofSlate, p.roofRed, p.slate};
    p.doors = {p.door, p.doorTeal, p.woodDark, p.slate};
    return p;
}

// For things that stay where they are put: the static flag lets the renderer be merged with
// others, so the piece must not be moved afterwards. The position and rotation are relative to the
// parent.
SceneObject& StaticPiece(engine::World& world, SceneObject& parent, const std::string& name, MeshRef mesh,
                         const MaterialRef& material, Vec3 localPosition, Quat localRotation, bool shadows) {
    SceneObject& o = world.createObject(name, &parent);
    o.setLocalPosition(localPosition);
    o.setLocalRotation(localRotation);
    auto& r = o.addComponent<engine::MeshRenderer>(std::move(mesh), material);
    r.isStatic = true;
    r.castShadows = shadows;
    return o;
}

// Leaves the static flag alone, so the piece can follow a parent that is animated.
SceneObject& MovingPiece(engine::World& world, SceneObject& parent, const std::string& name, MeshRef mesh,
                         const MaterialRef& material, Vec3 localPosition, Quat localRotation) {
    SceneObject& o = world.createObject(name, &parent);
    o.setLocalPosition(localPosition);
    o.setLocalRotation(localRotation);
    o.addComponent<engine::MeshRenderer>(std::move(mesh), material);
    return o;
}

// The eaves lie at y = 0 and the ridge at y = rise, centred on the origin, so the caller only has
// to lift it to the top of the walls.
MeshRef GableRoofMesh(Vec2 size, float rise) {
    Builder b;
    const float x = size.x * 0.5f, z = size.y * 0.5f;
    // The outward hint is the slope's true perpendicular. A depth of 8 and a rise of 3 give (0, 4,
    // -3), at right angles to the line (0, 3, 4) that runs from eave to ridge.
    b.polygon({{-x, 0, -z}, {x, 0, -z}, {x, rise, 0}, {-x, rise, 0}}, {0, z, -rise});
    b.polygon({{-x, 0, z}, {x, 0, z}, {x, rise, 0}, {-x, rise, 0}}, {0, z, rise});
    b.polygon({{-x, 0, -z}, {-x, 0, z}, {-x, rise, 0}}, {-1, 0, 0});
    b.polygon({{x, 0, -z}, {x, 0, z}, {x, rise, 0}}, {1, 0, 0});
    // The underside is closed because the roof reaches past the walls and can be seen from below.
    b.polygon({{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}, {0, -1, 0});
    return b.done("gable roof");
}

// All choices come from plan.seed, and the origin is on the ground at the centre of the footprint.
// The back wall gets no windows or door.
BuiltHouse BuildHouse(engine::World& world, SceneObject& parent, const TownPalette& p, const HousePlan& plan) {
    // The product wraps round in 32 bits and spreads neighbouring seeds far apart, so houses
    // numbered 1, 2, 3 do not start from similar states. The multiplier is odd, so different seeds
    // never collide.
    LookRandom r(plan.seed * 2654435761u + 17);
    SceneObject& root = world.createObject(plan.name, &parent);
    // The plan is two-dimensional: its second coordinate becomes z.
    root.setPosition({plan.at.x, 0, plan.at.y});
    root.setRotation(Quat::euler(0, plan.facing, 0));

    const float w = plan.size.x, d = plan.size.y;
    const float storey = 3.1f;
    // Two storeys come to 6.6 metres, the last 0.4 being a strip of wall above the top floor.
    const float h = storey * float(plan.storeys) + 0.4f;
    // The three picks rely on non-empty lists, since range(0, 0) returns 0 and that would index
    // past the end.
    const MaterialRef& wall = p.walls[size_t(r.range(0, int(p.walls.size())))];
    const MaterialRef& roof = p.roofs[size_t(r.range(0, int(p.roofs.size())))];
    const MaterialRef& doorPaint = p.doors[size_t(r.range(0, int(p.doors.size())))];

    // Front is +z in the house's own frame.
    StaticPiece(world, root, "Walls", meshes::box({w, h, d}), wall, {0, h * 0.5f, 0});
    // Sticks out 0.06 metres on every side, which keeps its faces from lying in the same plane as
    // the walls and flickering.
    StaticPiece(world, root, "Plinth", meshes::box({w + 0.12f, 0.45f, d + 0.12f}), p.plinth, {0, 0.225f, 0});
    StaticPiece(world, root, "Cornice", meshes::box({w + 0.3f, 0.22f, d + 0.3f}), p.frame, {0, h - 0.05f, 0});

    // Roof: gabled along the front with an overhang, or a low hipped-looking flat roof with a parapet.
    const float rise = r.range(2.0f, 3.0f);
    // Both outcomes use the same gabled mesh. About seven times in ten the ridge runs along the
    // front; otherwise the roof is turned so that a gable end faces the street.
    const bool gableAlongFront = r.value() < 0.7f;
    // The sizes swap because the quarter turn swaps them back. A 9 by 8 house asks for 8.9 by 9.8,
    // which after turning covers 9.8 across and 8.9 deep, the same as the unturned roof.
    const Vec2 roofSize = gableAlongFront ? Vec2{w + 0.8f, d + 0.9f} : Vec2{d + 0.9f, w + 0.8f};
    StaticPiece(world, root, "Roof", GableRoofMesh(roofSize, rise), roof, {0, h + 0.05f, 0},
                gableAlongFront ? Quat{} : Quat::euler(0, 90, 0));
    const float chimneyX = r.range(-w * 0.3f, w * 0.3f);
    // The height follows the rise so that the chimney clears the ridge. With a rise of 2.5 the top
    // is at h + 3.0 and the ridge at h + 2.55, while the foot, at h + 1.2, is buried in the roof.
    StaticPiece(world, root, "Chimney", meshes::box({0.7f, 1.8f, 0.7f}), p.brick, {chimneyX, h + rise * 0.6f + 0.6f, -d * 0.18f});
    StaticPiece(world, root, "Chimney Cap", meshes::box({0.9f, 0.15f, 0.9f}), p.plinth,
                {chimneyX, h + rise * 0.6f + 1.55f, -d * 0.18f});
    // A gutter along the eaves.
    StaticPiece(world, root, "Gutter", meshes::box({w + 0.8f, 0.12f, 0.14f}), p.iron, {0, h + 0.02f, d * 0.5f + 0.42f});

    // The door with its frame, step and a small canopy, off-centre on the front.
    const float doorX = r.value() < 0.5f ? -w * 0.22f : w * 0.22f;
    // The plane of the front wall; the door and its surroundings are placed by their distance from
    // it.
    const float front = d * 0.5f;
    // The depths are layered: the frame's face is 0.12 in front of the wall and the door's 0.15,
    // so the door shows through the frame's solid box. The frame's foot, at 0.2, rests level with
    // the top of the step.
    StaticPiece(world, root, "Door Frame", meshes::box({1.5f, 2.55f, 0.14f}), p.frame, {doorX, 1.275f + 0.2f, front + 0.05f});
    StaticPiece(world, root, "Door", meshes::box({1.15f, 2.25f, 0.12f}), doorPaint, {doorX, 1.125f + 0.25f, front + 0.09f});
    StaticPiece(world, root, "Door Knob", meshes::sphere(0.05f, 6, 4), p.mustard, {doorX + 0.4f, 1.3f, front + 0.18f});
    StaticPiece(world, root, "Step", meshes::box({1.8f, 0.2f, 0.7f}), p.stone, {doorX, 0.1f, front + 0.35f});
    StaticPiece(world, root, "Canopy", meshes::box({1.9f, 0.12f, 0.8f}), roof, {doorX, 2.95f, front + 0.4f});

    // Windows: frames, sills and glass that glows at night, on the front and both sides.
    auto window = [&](Vec3 at, float yaw, float ww, float wh) {
        // The yaw turns the window's own +z to point away from its wall: 0 for the front, -90 and
        // 90 for the sides. The point `at` is the window's centre on the wall surface.
        const Quat q = Quat::euler(0, yaw, 0);
        const Vec3 out = q * Vec3{0, 0, 1};
        // Each layer's face lies further out than the one before, at 0.09 for the frame, 0.12 for
        // the glass and 0.16 for the mullion, so none hides or fights with the next.
        StaticPiece(world, root, "Window Frame", meshes::box({ww + 0.24f, wh + 0.24f, 0.1f}), p.frame, at + out * 0.04f, q, false);
        StaticPiece(world, root, "Window", meshes::box({ww, wh, 0.1f}), p.glass, at + out * 0.07f, q, false);
        StaticPiece(world, root, "Mullion", meshes::box({0.07f, wh, 0.06f}), p.frame, at + out * 0.13f, q, false);
        StaticPiece(world, root, "Sill", meshes::box({ww + 0.4f, 0.1f, 0.25f}), p.stone, at + out * 0.12f - Vec3{0, wh * 0.5f + 0.1f, 0}, q,
                    false);
    };
    for (int s = 0; s < plan.storeys; ++s) {
        // Window centres are at 2.0 on the ground floor and 5.1 on the next.
        const float y = 0.45f + storey * float(s) + 1.55f;
        // Roughly one window for every three metres of front, but at least two on a narrow house.
        const int bays = std::max(2, int(w / 3.0f));
        for (int b = 0; b < bays; ++b) {
            // The middle of each equal bay: a front 9 wide has three, at -3, 0 and 3.
            const float x = -w * 0.5f + w * (float(b) + 0.5f) / float(bays);
            // Leaves out ground-floor windows that would cut into the door. On a front 9 wide with
            // the door at -1.98, the window at -3 is 1.02 away and goes, while the one at 0 stays.
            if (s == 0 && std::abs(x - doorX) < 1.3f) continue;
            window({x, y, front}, 0, 1.1f, 1.4f);
        }
        window({-w * 0.5f, y, 0}, -90, 1.0f, 1.3f);
        window({w * 0.5f, y, 0}, 90, 1.0f, 1.3f);
    }

    // Some houses have a flower box or a bench by the door.
    if (r.value() < 0.5f) {
        // Always towards the middle of the house, so the planter cannot run off the corner. The
        // 2.4 leaves 0.9 metres between it and the step.
        const float bx = doorX > 0 ? doorX - 2.4f : doorX + 2.4f;
        StaticPiece(world, root, "Planter", meshes::box({1.2f, 0.45f, 0.5f}), p.woodDark, {bx, 0.225f, front + 0.35f});
        // This draw happens only in houses with a planter. It is the last one, so no other choice
        // depends on whether it was made.
        StaticPiece(world, root, "Flowers", meshes::sphere(0.42f, 7, 5), r.value() < 0.5f ? p.goodsRed : p.goodsYellow,
                    {bx, 0.55f, front + 0.35f});
    }

    // Only the wall box blocks movement; the roof, canopy, step and planter have no collider.
    solidBox(root, {w, h, d}, {0, h * 0.5f, 0});
    navBlock(root, {w, h, d}, {0, h * 0.5f, 0});

    BuiltHouse out;
    out.root = &root;
    // Needs the root's position and rotation, which are set at the top. The step reaches 0.7 from
    // the wall, so this point lies 0.55 beyond its edge.
    out.doorStep = root.transformPoint({doorX, 0, front + 1.25f});
    out.roof = roof->color();
    return out;
}

// Takes the same eight draws for every person, with the hat's colour drawn even when there is no
// hat, so one person's look does not shift the sequence for the next. The apron stays off for the
// caller to switch on.
PersonLook RandomPersonLook(LookRandom& r) {
    static const Color skins[] = {Color::rgb8(240, 200, 170), Color::rgb8(214, 168, 130), Color::rgb8(176, 124, 88),
                                  Color::rgb8(122, 82, 58), Color::rgb8(232, 186, 150)};
    static const Color shirts[] = {Color::rgb8(78, 148, 146), Color::rgb8(222, 178, 82), Color::rgb8(196, 90, 70),
                                   Color::rgb8(92, 112, 168), Color::rgb8(236, 226, 206), Color::rgb8(120, 160, 90),
                                   Color::rgb8(170, 90, 120)};
    static const Color trousers[] = {Color::rgb8(52, 66, 98), Color::rgb8(70, 62, 56), Color::rgb8(40, 44, 52),
                                     Color::rgb8(150, 128, 96), Color::rgb8(90, 96, 104)};
    static const Color hairs[] = {Color::rgb8(40, 30, 24), Color::rgb8(110, 70, 40), Color::rgb8(200, 170, 110),
                                  Color::rgb8(150, 150, 150), Color::rgb8(70, 40, 30)};
    PersonLook l;
    // The upper bounds here and below are the lengths of the tables and must change along with
    // them.
    l.skin = skins[r.range(0, 5)];
    l.shirt = shirts[r.range(0, 7)];
    l.trousers = trousers[r.range(0, 5)];
    l.shoes = Color::rgb8(44, 36, 32);
    l.hair = hairs[r.range(0, 5)];
    l.skirt = r.value() < 0.35f;
    l.hat = r.value() < 0.3f;
    l.hatColor = shirts[r.range(0, 7)] * 0.8f;
    // Darkening multiplies the colour as a whole, so alpha is put back to fully opaque.
    l.hatColor.a = 1;
    l.height = r.range(0.92f, 1.06f);
    return l;
}

// The root's origin is on the ground between the feet. The child names and the nesting are the rig
// that animation relies on, so they must stay as they are.
void BuildPersonBody(engine::World& world, SceneObject& root, const PersonLook& look) {
    // Materials and meshes are shared per colour so a crowd draws in few batches.
    static std::map<uint32_t, MaterialRef> cache;
    auto paint = [](Color c) {
        // Packs the channels into eight bits each, so (1, 0.5, 0) becomes 0xFF7F00. Channels must
        // lie between 0 and 1 or they would spill into their neighbours. Alpha is left out, and
        // colours that round down to the same key share the first one's material.
        const uint32_t key = (uint32_t(c.r * 255) << 16) | (uint32_t(c.g * 255) << 8) | uint32_t(c.b * 255);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        auto m = plain("person", c);
        cache.emplace(key, m);
        return m;
    };
    // The torso sits above the hips; arms, legs and head hang from the body's origin at the hips.
    static const MeshRef torso = meshes::merge({{meshes::box({0.42f, 0.5f, 0.24f}), Mat4::translation({0, 0.33f, 0})}});
    // These shapes are made on the first call and kept for the rest of the run, so every person
    // points at the same meshes.
    static const MeshRef shoulders = meshes::capsule(0.12f, 0.56f, 8);
    static const MeshRef neck = meshes::cylinder(0.06f, 0.14f, 6);
    static const MeshRef upperArm = meshes::capsule(0.06f, 0.6f, 6);
    static const MeshRef hand = meshes::sphere(0.06f, 6, 4);
    static const MeshRef leg = meshes::capsule(0.085f, 0.88f, 6);
    static const MeshRef skirt = meshes::cone(0.3f, 0.62f, 10);
    // Boxes, the head and hair, the hat and its brim are one unit shape each, sized by their
    // part's scale, so a crowd draws them in a handful of batches.
    static const MeshRef cube = meshes::box({1, 1, 1});
    // A radius of 0.5 makes the ball one metre across, so a part's scale is simply its size in
    // metres.
    static const MeshRef ball = meshes::sphere(0.5f, 9, 6);
    static const MeshRef drum = meshes::cylinder(0.5f, 1.0f, 10);
    const auto sized = [](SceneObject& o, Vec3 size) -> SceneObject& {
        o.setLocalScale(size);
        return o;
    };
    // Height scales the whole person evenly, so the offsets below are written for a height of 1.
    root.setLocalScale({look.height, look.height, look.height});
    SceneObject& body = MovingPiece(world, root, "Body", torso, paint(look.shirt), {0, 0.95f, 0});
    // The capsule is built upright and turned a quarter about z to lie across the body.
    MovingPiece(world, body, "Shoulders", shoulders, paint(look.shirt), {0, 0.55f, 0}, Quat::euler(0, 0, 90));
    sized(MovingPiece(world, body, "Hips", cube, paint(look.trousers), {0, 0.04f, 0}), {0.38f, 0.16f, 0.23f});
    if (look.skirt) MovingPiece(world, body, "Skirt", skirt, paint(look.trousers), {0, -0.5f, 0});
    if (look.apron) {
        sized(MovingPiece(world, body, "Apron", cube, paint(Color::rgb8(240, 236, 226)), {0, 0.2f, 0.13f}), {0.36f, 0.62f, 0.03f});
    }
    MovingPiece(world, body, "Neck", neck, paint(look.skin), {0, 0.66f, 0});

    // An empty pivot at the neck: turning it carries the face, hair, eyes and hat along as one.
    SceneObject& headPivot = world.createObject("Head", &body);
    headPivot.setLocalPosition({0, 0.62f, 0});
    sized(MovingPiece(world, headPivot, "Face", ball, paint(look.skin), {0, 0.2f, 0}), Vec3{0.27f, 0.27f, 0.27f});
    // Slightly larger than the face but set higher and further back, so it covers the crown while
    // the face still stands out by 0.015 in front.
    sized(MovingPiece(world, headPivot, "Hair", ball, paint(look.hair), {0, 0.24f, -0.025f}), Vec3{0.29f, 0.29f, 0.29f});
    // Specks in the shadow map: the face's details and the hands cast none.
    const auto shadowless = [](SceneObject& o) { o.getComponent<engine::MeshRenderer>()->castShadows = false; };
    shadowless(sized(MovingPiece(world, headPivot, "Nose", cube, paint(look.skin * 0.92f), {0, 0.19f, 0.135f}), {0.04f, 0.06f, 0.05f}));
    for (float x : {-0.05f, 0.05f})
        shadowless(sized(MovingPiece(world, headPivot, "Eye", cube, paint(Color::rgb8(30, 30, 36)), {x, 0.23f, 0.128f}),
                         {0.035f, 0.03f, 0.01f}));
    if (look.hat) {
        sized(MovingPiece(world, headPivot, "Hat", drum, paint(look.hatColor), {0, 0.37f, 0}), {0.3f, 0.12f, 0.3f});
        sized(MovingPiece(world, headPivot, "Brim", drum, paint(look.hatColor), {0, 0.31f, 0}), {0.44f, 0.03f, 0.44f});
    }

    // Each limb hangs below an empty pivot at the shoulder or hip, so turning the pivot swings the
    // whole limb from its joint. Side -1 is the left, at negative x.
    for (int side : {-1, 1}) {
        SceneObject& arm = world.createObject(side < 0 ? "ArmLeft" : "ArmRight", &body);
        arm.setLocalPosition({0.29f * float(side), 0.55f, 0});
        MovingPiece(world, arm, "Sleeve", upperArm, paint(look.shirt), {0, -0.28f, 0});
        shadowless(MovingPiece(world, arm, "Hand", hand, paint(look.skin), {0, -0.6f, 0}));
        SceneObject& legPivot = world.createObject(side < 0 ? "LegLeft" : "LegRight", &body);
        legPivot.setLocalPosition({0.11f * float(side), 0, 0});
        MovingPiece(world, legPivot, "Leg", leg, paint(look.trousers), {0, -0.44f, 0});
        // The sole is 0.945 below the hips, which are 0.95 above the root, so the shoes rest just
        // clear of the ground.
        sized(MovingPiece(world, legPivot, "Shoe", cube, paint(look.shoes), {0, -0.9f, 0.05f}), {0.13f, 0.09f, 0.27f});
    }
}

// Draws from the caller's generator, and the number of draws depends on how many crowns the tree
// gets, so each tree affects those built after it. The solid flag does not change the draws.
SceneObject& BuildTree(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, LookRandom& r, bool solid) {
    SceneObject& tree = world.createObject("Tree", &parent);
    tree.setPosition(at);
    tree.setRotation(Quat::euler(0, r.range(0.0f, 360.0f), 0));
    const float s = r.range(0.8f, 1.25f);
    const float trunk = 2.4f * s;
    StaticPiece(world, tree, "Trunk", meshes::cylinder(0.18f * s, trunk, 6), p.bark, {0, trunk * 0.5f, 0});
    const MaterialRef* greens[] = {&p.leaf, &p.leafDark, &p.leafLight};
    const MaterialRef& green = *greens[r.range(0, 3)];
    // Three or four, since the upper bound is exclusive.
    const int blobs = 3 + r.range(0, 2);
    for (int i = 0; i < blobs; ++i) {
        // About 120 degrees a step in radians, so the crowns after the first, which sits on top,
        // spread evenly round the trunk.
        const float a = float(i) * 2.1f;
        const float rad = r.range(0.9f, 1.4f) * s;
        const Vec3 off = i == 0 ? Vec3{0, trunk + 0.9f * s, 0}
                                : Vec3{std::cos(a) * 0.7f * s, trunk + r.range(0.2f, 1.3f) * s, std::sin(a) * 0.7f * s};
        StaticPiece(world, tree, "Crown", meshes::sphere(rad, 7, 5), green, off);
    }
    if (solid) {
        // Only the trunk is solid, a little wider than it looks; the crown can be walked under.
        tree.addComponent<engine::CapsuleCollider>(0.25f * s, trunk).setCenter({0, trunk * 0.5f, 0});
        navBlock(tree, {0.6f, trunk, 0.6f}, {0, trunk * 0.5f, 0});
    }
    return tree;
}

// The seat faces the bench's own +z, with the back at negative z.
SceneObject& BuildBench(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, float yaw) {
    SceneObject& bench = world.createObject("Bench", &parent);
    bench.setPosition(at);
    bench.setRotation(Quat::euler(0, yaw, 0));
    for (int i = 0; i < 3; ++i) {
        StaticPiece(world, bench, "Slat", meshes::box({1.8f, 0.05f, 0.12f}), p.wood, {0, 0.45f, -0.16f + 0.16f * float(i)});
    }
    for (int i = 0; i < 2; ++i) {
        // The back legs share this tilt and depth, which keeps the slats lying along them.
        StaticPiece(world, bench, "Back Slat", meshes::box({1.8f, 0.1f, 0.04f}), p.wood, {0, 0.62f + 0.16f * float(i), -0.26f},
                    Quat::euler(-12, 0, 0));
    }
    for (float x : {-0.75f, 0.75f}) {
        StaticPiece(world, bench, "Leg", meshes::box({0.07f, 0.45f, 0.42f}), p.iron, {x, 0.225f, 0});
        StaticPiece(world, bench, "Arm", meshes::box({0.07f, 0.05f, 0.42f}), p.iron, {x, 0.65f, 0});
        StaticPiece(world, bench, "Back Leg", meshes::box({0.06f, 0.5f, 0.05f}), p.iron, {x, 0.7f, -0.26f}, Quat::euler(-12, 0, 0));
    }
    bench.addComponent<engine::BoxCollider>(Vec3{1.8f, 0.9f, 0.6f}).setCenter({0, 0.45f, 0});
    navBlock(bench, {1.8f, 0.9f, 0.6f}, {0, 0.45f, 0});
    return bench;
}

// The arm reaches along the lamp's own +z, so yaw decides which way the light hangs. The caller
// keeps the returned light to switch it on.
engine::Light& BuildStreetLamp(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, float yaw) {
    SceneObject& lamp = world.createObject("Street Lamp", &parent);
    lamp.setPosition(at);
    lamp.setRotation(Quat::euler(0, yaw, 0));
    StaticPiece(world, lamp, "Base", meshes::cylinder(0.16f, 0.5f, 6), p.iron, {0, 0.25f, 0});
    StaticPiece(world, lamp, "Post", meshes::cylinder(0.07f, 4.0f, 6), p.iron, {0, 2.2f, 0});
    StaticPiece(world, lamp, "Arm", meshes::box({0.06f, 0.06f, 0.8f}), p.iron, {0, 4.1f, 0.35f});
    StaticPiece(world, lamp, "Hood", meshes::cone(0.3f, 0.25f, 6), p.iron, {0, 3.95f, 0.7f});
    StaticPiece(world, lamp, "Lantern", meshes::box({0.26f, 0.34f, 0.26f}), p.lampGlass, {0, 3.78f, 0.7f}, {}, false);
    SceneObject& glow = world.createObject("Light", &lamp);
    // Below the lantern, whose bottom is at 3.61, so the light does not start inside the box.
    glow.setLocalPosition({0, 3.5f, 0.7f});
    auto& light = glow.addComponent<engine::Light>();
    light.type = engine::LightType::Point;
    light.color = Color(1.0f, 0.78f, 0.48f);
    light.intensity = 1.6f;
    light.range = 11;
    light.setEnabled(false);
    lamp.addComponent<engine::CapsuleCollider>(0.12f, 4.2f).setCenter({0, 2.1f, 0});
    navBlock(lamp, {0.4f, 4.2f, 0.4f}, {0, 2.1f, 0});
    return light;
}

namespace {

// Height of the land beyond the town at a radius and bearing: flat inside, then rolling hills,
// lower to the north-east where the far town's skyline shows.
float hillHeight(float radius, float bearing, float inner) {
    // 0 up to the inner radius and 1 from 70 metres beyond it.
    const float t = std::clamp((radius - inner) / 70.0f, 0.0f, 1.0f);
    // Smoothstep: the slope is zero at both ends, so the land leaves the flat and levels off
    // without a crease.
    const float rise = t * t * (3 - 2 * t);
    // Bearing is multiplied only by whole numbers, so the heights at 0 and at a full turn agree
    // and the ring closes without a gap.
    const float wave = 16 + 9 * std::sin(bearing * 3 + 1.3f) + 6 * std::sin(bearing * 7 + 0.4f) + 3 * std::sin(bearing * 13);
    const float toSkyline = std::cos(bearing - 0.78f);  // 1 facing north-east
    // Starts about 53 degrees either side of north-east and reaches 0.64 in the middle, where the
    // hills are cut to 52 percent of their height.
    const float dip = toSkyline > 0.6f ? (toSkyline - 0.6f) * 1.6f : 0.0f;
    // The flat part lies 0.6 below zero, which tucks the ring's inner edge under the level the
    // houses stand on.
    return rise * wave * (1 - 0.75f * dip) - 0.6f;
}

// A grid wrapped into a ring. The last column repeats the first column's positions with a
// different uv, so the texture can run from 0 to 1 without folding back. heightInner is where the
// rise begins and may differ from the mesh's inner edge.
MeshRef ringMesh(float inner, float outer, int rings, int segments, float heightScale, float heightInner) {
    Mesh m;
    for (int i = 0; i <= rings; ++i) {
        const float rad = inner + (outer - inner) * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float b = 2 * kPi * float(j) / float(segments);
            const float h = hillHeight(rad, b, heightInner) * heightScale;
            // Bearing 0 is north (+z), growing towards east (+x).
            m.positions.push_back({std::sin(b) * rad, h, std::cos(b) * rad});
            m.uvs.push_back({float(j) / float(segments), float(i) / float(rings)});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Corners a and b are neighbours on one ring, c and d the same bearings one ring
            // further out. With 72 segments a row has 73 vertices, so the first cell is 0, 1, 73,
            // 74.
            const uint32_t a = uint32_t(i * row + j), b = a + 1, c = a + uint32_t(row), d = c + 1;
            // Winding so the normals face up.
            const Vec3 n = Vec3::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
            // Both branches cut the cell along the same b-c diagonal and differ only in direction.
            if (n.y >= 0) {
                m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            } else {
                m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
            }
        }
    }
    m.finish();
    // No normals were added with the vertices; they are derived here from the finished triangles.
    m.recalculateNormals();
    return std::make_shared<Mesh>(std::move(m));
}

}  // namespace

// None of these pieces casts shadows or has a collider.
void BuildSurroundings(engine::World& world, SceneObject& parent, const TownPalette& p, uint32_t seed) {
    LookRandom r(seed);
    SceneObject& land = world.createObject("Surroundings", &parent);
    StaticPiece(world, land, "Hills", ringMesh(86, 260, 14, 72, 1.0f, 90), p.hill, {}, {}, false);
    // Begins at 250, inside the near ring's outer edge at 260, so no gap opens between the two.
    StaticPiece(world, land, "Far Hills", ringMesh(250, 520, 6, 48, 2.6f, 250), p.hillFar, {}, {}, false);

    // The tree line: cones and round crowns merged into two meshes.
    std::vector<engine::MeshPart> crowns, trunks;
    const MeshRef cone = meshes::cone(2.2f, 7.0f, 7);
    const MeshRef blob = meshes::sphere(2.4f, 7, 5);
    const MeshRef stem = meshes::cylinder(0.3f, 3.0f, 5);
    // These are attempts: spots that fall on the town are dropped and not tried again, so fewer
    // than 220 trees may stand.
    for (int i = 0; i < 220; ++i) {
        const float b = r.range(0.0f, 2 * kPi);
        const float rad = r.range(80.0f, 125.0f);
        const Vec3 at{std::sin(b) * rad, 0, std::cos(b) * rad};
        if (std::abs(at.x) < 70 && at.z > -42 && at.z < 76) continue;  // the town itself
        // Where the land dips below zero, trees stand at zero instead of sinking with it.
        const float ground = std::max(0.0f, hillHeight(rad, b, 90));
        const float s = r.range(0.8f, 1.5f);
        // The stem is 3 tall and centred, so lifting it by 1.5 times the scale puts its foot on
        // the ground.
        trunks.push_back({stem, Mat4::trs({at.x, ground + 1.5f * s, at.z}, {}, {s, s, s})});
        const bool pine = r.value() < 0.55f;
        crowns.push_back({pine ? cone : blob, Mat4::trs({at.x, ground + (pine ? 2.0f : 4.2f) * s, at.z},
                                                    Quat::euler(0, r.range(0.0f, 360.0f), 0), {s, s * r.range(0.9f, 1.3f), s})});
    }
    StaticPiece(world, land, "Tree Line Trunks", meshes::merge(trunks), p.bark, {}, {}, false);
    StaticPiece(world, land, "Tree Line", meshes::merge(crowns), p.leafDark, {}, {}, false);

    // A bigger town on the horizon to the north-east.
    std::vector<engine::MeshPart> towers, towersDark;
    const MeshRef block = meshes::box({1, 1, 1});
    for (int i = 0; i < 34; ++i) {
        // About 20 to 72 degrees, within the stretch where hillHeight lowers the hills.
        const float b = r.range(0.35f, 1.25f);
        // Far enough for the haze to leave only their outlines.
        const float rad = r.range(240.0f, 285.0f);
        const float w = r.range(10.0f, 22.0f);
        // Tallest near bearing 0.8 and down to 55 percent at either end, which gives the skyline a
        // centre.
        const float h = r.range(20.0f, 70.0f) * (1 - std::abs(b - 0.8f));
        // Sunk by 2 so that the flat bottoms do not show above sloping ground.
        const float ground = hillHeight(rad, b, 90) - 2;
        const Vec3 at{std::sin(b) * rad, ground + h * 0.5f, std::cos(b) * rad};
        (i % 3 ? towers : towersDark).push_back({block, Mat4::trs(at, Quat::euler(0, r.range(0.0f, 90.0f), 0), {w, h, w * r.range(0.7f, 1.2f)})});
    }
    StaticPiece(world, land, "Skyline", meshes::merge(towers), p.skyline, {}, {}, false);
    StaticPiece(world, land, "Skyline Back", meshes::merge(towersDark), p.skylineDark, {}, {}, false);
}

}  // namespace Kestrelway
