/*
 * Assembles the fighting side of the game from code: projectiles and their blasts, the car's guns,
 * three kinds of enemy and the breakable scenery. Looks and meshes come from caches keyed by name
 * or size, so copies share them. Projectiles are returned as templates whose lambdas furnish an
 * object on request, and a bullet or missile template carries its blast template inside it.
 * Enemies are built from the root outwards, visible parts first and the AI component late, because
 * it is handed references to what stands already. Parts that can come apart wait with body and
 * collider switched off.
 */
#include "game/ironrunner/combat_builders.h"

#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "game/common/clip_factory.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/effects.h"
#include "engine/render/renderers.h"
#include "game/ironrunner/bat.h"
#include "game/ironrunner/character_ai.h"
#include "game/ironrunner/enemy.h"
#include "game/common/builder_kit.h"
#include "game/common/game_assets.h"
#include "game/common/model_kit.h"
#include "game/ironrunner/character_motion.h"
#include "game/ironrunner/bullet_script.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/gun_layer.h"
#include "game/ironrunner/missile_script.h"
#include "game/ironrunner/natural_ai.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/world_builders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Ironrunner {

using engine::Color;
using engine::Mat4;
using engine::MeshRef;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace meshes = engine::meshes;
using game::kit::child;
using game::kit::show;

namespace {

// ---------------------------------------------------------------- shared looks
// Unlike game::kit::paint, a look here is shared by name: the first builder to ask decides it.

engine::MaterialRef paint(const std::string& name, Color color, bool glow = false) {
    // Colour and glow count only on the first call for a name; later calls get the same material
    // back whatever they pass. A new colour therefore needs a new name, and changing a returned
    // material changes every object that wears it.
    static std::map<std::string, engine::MaterialRef> cache;
    auto& m = cache[name];
    if (!m) {
        m = std::make_shared<engine::Material>(name, color);
        if (glow) {
            m->setColor("_EmissionColor", color);
            m->enableKeyword("_EMISSION");
        }
    }
    return m;
}

// Shapes of one kind and size are made once and shared by everyone who asks, so the cast
// (people, trucks, shots, scenery) draws in one instanced batch per part however many there are.
namespace shapes {

// The map is a static of the template, so each key length N has its own. Box, sphere, cylinder and
// cone all use three floats and share one map, where the letter keeps them apart: a box of 1 x 1 x
// 10 and a cone of radius 1, height 1 and 10 segments have equal numbers. Floats compare exactly,
// so the smallest difference in size makes another mesh.
template <size_t N>
MeshRef cached(char kind, std::array<float, N> key, const std::function<MeshRef()>& make) {
    static std::map<std::pair<char, std::vector<float>>, MeshRef> cache;
    MeshRef& m = cache[{kind, std::vector<float>(key.begin(), key.end())}];
    if (!m) m = make();
    return m;
}

MeshRef box(Vec3 size = {1, 1, 1}) {
    return cached<3>('b', {size.x, size.y, size.z}, [&] { return meshes::box(size); });
}
MeshRef sphere(float radius, int segments, int rings) {
    return cached<3>('s', {radius, float(segments), float(rings)}, [&] { return meshes::sphere(radius, segments, rings); });
}
MeshRef cylinder(float radius, float height, int segments) {
    return cached<3>('y', {radius, height, float(segments)}, [&] { return meshes::cylinder(radius, height, segments); });
}
MeshRef cone(float radius, float height, int segments) {
    return cached<3>('c', {radius, height, float(segments)}, [&] { return meshes::cone(radius, height, segments); });
}

}  // namespace shapes

// `mesh` (a shared shape) moved, turned and scaled; the same arguments give the same mesh.
MeshRef part(const MeshRef& mesh, Vec3 at, Quat rotation = {}, Vec3 scale = {1, 1, 1}) {
    // Shared shapes live as long as the program, so the address names the shape.
    using Key = std::pair<const engine::Mesh*, std::array<float, 10>>;
    // The key is the source mesh's address plus position, quaternion and scale. Pass only shapes
    // that a cache keeps alive: the address of a freed mesh could come back for another shape and
    // fetch the wrong result.
    static std::map<Key, MeshRef> cache;
    MeshRef& m = cache[{mesh.get(), {at.x, at.y, at.z, rotation.x, rotation.y, rotation.z, rotation.w, scale.x, scale.y, scale.z}}];
    if (!m) m = meshes::merge({{mesh, Mat4::trs(at, rotation, scale)}});
    return m;
}

// Several shapes merged into one mesh, made once under `key`: details of one material on one
// moving piece cost one draw (and no shadow draw when they are small) however many there are.
MeshRef grouped(const std::string& key, const std::function<std::vector<engine::MeshPart>()>& parts) {
    static std::map<std::string, MeshRef> cache;
    MeshRef& m = cache[key];
    // parts() runs on the first call for a key and not again, so the lambda may capture locals by
    // reference, but their values count only that once. Different details need different keys.
    if (!m) m = game::kit::finishModelMesh(meshes::merge(parts()), 1.0f, 1.0f);
    return m;
}

engine::MeshPart at(const MeshRef& mesh, Vec3 position, Quat rotation = {}, Vec3 scale = {1, 1, 1}) {
    return {mesh, Mat4::trs(position, rotation, scale)};
}

// Makes a new collision mesh on each call, with no cache. buildTree and buildRock size their hulls
// by the object's scale and leave this `scale` at one.
std::shared_ptr<const engine::CollisionMesh> hullOf(const engine::Mesh& mesh, Vec3 scale = {1, 1, 1}) {
    auto hull = std::make_shared<engine::CollisionMesh>();
    for (Vec3 p : mesh.positions) hull->vertices.push_back(Vec3::scale(p, scale));
    hull->indices = mesh.indices;
    return hull;
}

// With sound off the result is null and the assets are not asked at all. blastSound then adds no
// source.
engine::AudioClipRef clipFor(engine::World& world, std::string_view name, bool withSound) {
    return withSound ? game::GameAssets::of(world).clip(name) : nullptr;
}

engine::AudioSource& sound3d(SceneObject& o, engine::AudioClipRef clip, float maxDistance = 80) {
    auto& s = o.addComponent<engine::AudioSource>(std::move(clip));
    s.setSpatialBlend(1);
    s.setMinDistance(3);
    s.setMaxDistance(maxDistance);
    return s;
}

// A body that waits, switched off, until its object comes apart: while whole the piece just
// rides along with its parent.
engine::Rigidbody& restingBody(SceneObject& o, float mass) {
    // BurstIntoPieces reverses just these three settings: enabled, gravity on, not kinematic.
    auto& body = o.addComponent<engine::Rigidbody>(mass);
    body.setKinematic(true);
    body.setUseGravity(false);
    body.setEnabled(false);
    return body;
}

// A piece of a destructible object: seen, carried along while whole (its collider off) and
// thrown about under physics once the object comes apart.
engine::Collider& piece(SceneObject& o, MeshRef mesh, engine::MaterialRef material, float mass) {
    show(o, mesh, std::move(material));
    auto& hull = o.addComponent<engine::MeshCollider>(hullOf(*mesh), true);
    // BurstIntoPieces does not switch this back on; for enemies, armShooter puts these colliders
    // in a list the AI holds.
    hull.setEnabled(false);
    restingBody(o, mass);
    return hull;
}

void radar(SceneObject& o, RadarTargetType type) { o.addComponent<RadarItem>().TargetType = type; }

// Patrol points live beside the enemy (not under it, or they would walk with it).
std::vector<engine::Ref<SceneObject>> patrolPoints(engine::World& world, const std::string& owner,
                                                   const std::vector<Vec3>& points) {
    std::vector<engine::Ref<SceneObject>> out;
    // No points means no holder object either, and armShooter reads the empty list as an enemy
    // that does not patrol.
    if (points.empty()) return out;
    SceneObject& holder = world.createObject(owner + " Patrol");
    for (size_t i = 0; i < points.size(); ++i) {
        SceneObject& p = world.createObject("Patrol Point " + std::to_string(i), &holder);
        // The holder is never moved from where it is created, so the points are places in the
        // level, not offsets from the enemy.
        p.setPosition(points[i]);
        out.emplace_back(&p);
    }
    return out;
}

// ---------------------------------------------------------------- effects

engine::ParticleEffect& burst(SceneObject& o, int count, engine::FloatRange speed, engine::FloatRange life,
                              engine::FloatRange size, Color start, float endSize, float gravity) {
    // With the rate at zero and a burst count, all particles leave at once. Callers get the
    // component back to change what differs, such as blend, drag or lengthScale. Each call adds
    // one effect, so the layers of an explosion sit on objects of their own.
    auto& fx = o.addComponent<engine::ParticleEffect>();
    fx.looping = false;
    fx.duration = 0.1f;
    fx.rateOverTime = 0;
    fx.burstCount = count;
    fx.shape = engine::EmitterShape::Sphere;
    fx.shapeRadius = 0.1f;
    fx.startSpeed = speed;
    fx.startLifetime = life;
    fx.startSize = size;
    fx.startColor = start;
    fx.endColor = Color(1, 1, 1, 0);
    fx.endSize = endSize;
    fx.gravity = gravity;
    fx.drag = 1.5f;
    fx.space = engine::SimulationSpace::World;
    fx.blend = engine::BlendMode::Additive;
    fx.destroyWhenFinished = true;
    return fx;
}

void blastSound(SceneObject& o, engine::AudioClipRef clip, float maxDistance) {
    if (!clip) return;
    auto& s = sound3d(o, std::move(clip), maxDistance);
    s.setPlayOnAwake(true);
}

// ---------------------------------------------------------------- characters

struct RigLook {
    Color skin = Color::rgb8(214, 170, 130);
    Color shirt;
    Color trousers;
    Color boots = Color::rgb8(40, 34, 30);
    Color hat;
};

// Plain pointers that own nothing; buildPerson fills all six. Head, arms and legs are children of
// the body, so moving the body carries them along.
struct Rig {
    SceneObject* body = nullptr;
    SceneObject* head = nullptr;
    SceneObject* armLeft = nullptr;
    SceneObject* armRight = nullptr;
    SceneObject* legLeft = nullptr;
    SceneObject* legRight = nullptr;
};

// A block whose cross-section changes from w0 x d0 at height y0 to w1 x d1 at y1. The torso goes
// from 0.4 x 0.24 at the belt to 0.54 x 0.3 at 0.6 m above it. Limbs are given a negative y0 and a
// y1 of zero, so they hang down from the object's origin.
MeshRef taper(float w0, float d0, float y0, float w1, float d1, float y1) {
    return shapes::cached<6>('t', {w0, d0, y0, w1, d1, y1},
                             [&] { return game::kit::finishModelMesh(game::kit::frustum(w0, -d0 / 2, d0 / 2, y0, w1, -d1 / 2, d1 / 2, y1), 0.85f, 0.6f); });
}

// A person on the rig the character clips animate: hips at 0.95 m, shoulders at 1.45 m. A torso
// broad at the shoulders over a belt, a neck and a head under a hat, arms of sleeve and hand
// hanging from the shoulders, legs tapering to the boots.
Rig buildPerson(engine::World& world, SceneObject& root, const std::string& look, const RigLook& colors) {
    // `look` prefixes the material names, so each kind of person needs its own word: a second
    // caller with the same `look` gets the first one's colours. The meshes do not depend on it and
    // are shared by thugs and soldiers. Heights add up along the tree: the head's origin is 0.62 m
    // above the hips, at 1.57 m.
    Rig rig;
    const auto shirt = paint(look + " shirt", colors.shirt);
    const auto skin = paint(look + " skin", colors.skin);
    const auto trousers = paint(look + " trousers", colors.trousers);
    rig.body = &child(world, root, "Body", {0, 0.95f, 0});
    show(*rig.body, taper(0.4f, 0.24f, 0.0f, 0.54f, 0.3f, 0.6f), shirt);
    rig.head = &child(world, *rig.body, "Head", {0, 0.62f, 0});
    show(*rig.head, grouped("person head", [] {
             return std::vector<engine::MeshPart>{at(shapes::sphere(0.15f, 12, 9), {0, 0.19f, 0.01f}, {}, {1, 1.12f, 1}),
                                                  at(shapes::cylinder(0.07f, 0.12f, 8), {0, 0.02f, 0})};
         }),
         skin);
    SceneObject& hat = child(world, *rig.head, "Hat", {0, 0.3f, 0});
    show(hat, part(shapes::sphere(0.17f, 12, 6), {0, -0.02f, 0.0f}, {}, {1, 0.6f, 1.05f}), paint(look + " hat", colors.hat))
        .castShadows = false;

    auto limb = [&](const char* name, Vec3 pivot, float length, float top, float bottom, const engine::MaterialRef& m) {
        // The object's origin is the joint and the mesh reaches from there down to -length, so
        // turning the object swings the limb from shoulder or hip. `top` and `bottom` are the
        // sides of its square section at each end.
        SceneObject& o = child(world, *rig.body, name, pivot);
        show(o, taper(bottom, bottom, -length, top, top, 0), m);
        return &o;
    };
    rig.armLeft = limb("ArmLeft", {-0.33f, 0.55f, 0}, 0.56f, 0.16f, 0.11f, shirt);
    rig.armRight = limb("ArmRight", {0.33f, 0.55f, 0}, 0.56f, 0.16f, 0.11f, shirt);
    for (SceneObject* arm : {rig.armLeft, rig.armRight}) {
        SceneObject& hand = child(world, *arm, "Hand", {0, -0.6f, 0});
        show(hand, shapes::sphere(0.065f, 8, 6), skin).castShadows = false;
    }
    rig.legLeft = limb("LegLeft", {-0.11f, 0, 0}, 0.86f, 0.21f, 0.15f, trousers);
    rig.legRight = limb("LegRight", {0.11f, 0, 0}, 0.86f, 0.21f, 0.15f, trousers);
    for (SceneObject* leg : {rig.legLeft, rig.legRight}) {
        SceneObject& boot = child(world, *leg, "Boot", {0, -0.9f, 0.05f});
        show(boot, taper(0.18f, 0.32f, 0.0f, 0.15f, 0.24f, 0.14f), paint(look + " boots", colors.boots)).castShadows = false;
    }
    return rig;
}

engine::NavAgent& walker(SceneObject& root, float radius, float height, float speed) {
    auto& agent = root.addComponent<engine::NavAgent>();
    agent.radius = radius;
    agent.height = height;
    agent.speed = speed;
    agent.acceleration = 12;
    agent.angularSpeed = 360;
    return agent;
}

// A floating marker over a living shooter, so it can be picked out at range.
SceneObject& marker(engine::World& world, SceneObject& root, float height) {
    // Turned half round about x, so the cone points down at the enemy. As a child of the root it
    // goes where he goes; the AI gets it as SpritePointer.
    SceneObject& m = child(world, root, "Marker", {0, height, 0}, Quat::euler(180, 0, 0));
    show(m, shapes::cone(0.3f, 0.6f, 12), paint("enemy marker", Color(1, 0.15f, 0.1f), true)).castShadows = false;
    return m;
}

// ---------------------------------------------------------------- breakables

SceneObject& buildCrate(engine::World& world, Vec3 position, float yaw, Vec3 size) {
    SceneObject& crate = world.createObject("Crate");
    // `position` is the spot on the ground while the box's origin is its middle, so the crate is
    // lifted by half its height.
    crate.setPositionAndRotation(position + Vec3{0, size.y * 0.5f, 0}, Quat::euler(0, yaw, 0));
    crate.setTag("Collapsable");
    show(crate, shapes::box(size), paint("crate wood", Color::rgb8(150, 104, 58)));
    SceneObject& bands = child(world, crate, "Bands", {});
    // Two percent wider than the crate, so the band shows around the sides: on a 2 m crate it
    // stands out 2 cm each way.
    show(bands, part(shapes::box({1.02f, 0.12f, 1.02f}), {}, {}, size),
         paint("crate bands", Color::rgb8(70, 60, 50)));
    crate.addComponent<engine::BoxCollider>(size);
    // The mass is 30 per cubic metre but at least 5: a half-metre cube would come to 3.75 and gets
    // 5.
    auto& body = crate.addComponent<engine::Rigidbody>(std::max(5.0f, 30.0f * size.x * size.y * size.z));
    // Kinematic, so it stands as fixed scenery until something like Topple makes it dynamic.
    body.setKinematic(true);
    radar(crate, RadarTargetType::Building);
    return crate;
}

// A wall of loose blocks, each one knocked out on its own.
SceneObject& buildWall(engine::World& world, Vec3 position, float yaw, Vec3 size) {
    SceneObject& wall = world.createObject("Wall");
    wall.setPositionAndRotation(position, Quat::euler(0, yaw, 0));
    radar(wall, RadarTargetType::Building);
    // Blocks aim at 1 m by 0.5 m and then stretch to fill the wall. A wall of 3 x 2 x 0.3 gives 3
    // columns and 4 rows of 1 x 0.5 x 0.3. The limits cap a wall at 96 bodies; one 20 m wide still
    // has 12 columns, each 1.67 m.
    int columns = std::clamp(int(std::lround(size.x / 1.0f)), 1, 12);
    int rows = std::clamp(int(std::lround(size.y / 0.5f)), 1, 8);
    Vec3 block{size.x / float(columns), size.y / float(rows), std::max(0.2f, size.z)};
    // Two percent smaller than its cell, so joints show between the blocks; the collider below
    // keeps the full cell.
    MeshRef mesh = shapes::box(block * 0.98f);
    auto material = paint("wall brick", Color::rgb8(168, 84, 62));
    for (int r = 0; r < rows; ++r) {
        // Every other course is shifted by half a block, as a mason would lay them.
        float shift = (r % 2) ? block.x * 0.25f : -block.x * 0.25f;
        for (int c = 0; c < columns; ++c) {
            // In a 3 m wall the first block sits at -1.5 + 0.5 - 0.25 = -1.25 in even rows and at
            // -0.75 in odd ones. Moving each course a quarter block, in opposite directions, makes
            // neighbours differ by half a block and keeps the wall centred.
            float x = -size.x * 0.5f + block.x * (float(c) + 0.5f) + shift;
            SceneObject& b = child(world, wall, "Block " + std::to_string(r) + "." + std::to_string(c),
                                   {x, block.y * (float(r) + 0.5f), 0});
            b.setTag("Collapsable");
            show(b, mesh, material);
            b.addComponent<engine::BoxCollider>(block);
            auto& body = b.addComponent<engine::Rigidbody>(40.0f * block.x * block.y * block.z + 1.0f);
            body.setKinematic(true);
        }
    }
    return wall;
}

SceneObject& buildTree(engine::World& world, Vec3 position, float yaw, Vec3 size) {
    float h = 5.0f * size.y;
    float w = size.x;
    SceneObject& tree = world.createObject("Tree");
    tree.setPositionAndRotation(position, Quat::euler(0, yaw, 0));
    tree.setTag("Natural");
    show(tree, part(shapes::cylinder(0.22f * w, h * 0.5f, 10), {0, h * 0.25f, 0}),
         paint("bark", Color::rgb8(96, 66, 40)));
    // The capsule covers the full height, while the trunk is drawn only in the lower half, where
    // the crowns do not hide it.
    tree.addComponent<engine::CapsuleCollider>(0.3f * w, h).setCenter({0, h * 0.5f, 0});
    auto& trunk = tree.addComponent<engine::Rigidbody>(60.0f * w);
    trunk.setKinematic(true);
    trunk.setUseGravity(false);
    auto& natural = tree.addComponent<NaturalAI>();
    // Asked for after the collider is added, and on the tree alone, so it is the capsule and not a
    // crown's hull.
    natural.MainCollider = engine::Ref<engine::Collider>(tree.getComponent<engine::Collider>());
    radar(tree, RadarTargetType::Natural);

    // Three stacked cones of foliage, each its own piece.
    auto leaves = paint("leaves", Color::rgb8(58, 122, 52));
    for (int i = 0; i < 3; ++i) {
        // For a size of one the radii are 1.5, 1.15 and 0.8 m and the crowns sit at 2.0, 2.9 and
        // 3.8 m. Each is 1.6 m tall, more than the 0.9 m between them, so they overlap.
        float r = (1.5f - 0.35f * float(i)) * w;
        float ch = 1.6f * size.y;
        SceneObject& crown = child(world, tree, "Crown " + std::to_string(i), {0, h * 0.4f + float(i) * 0.9f * size.y, 0});
        // One cone for every crown in town, sized by its object (the hull scales with it).
        crown.setLocalScale({r, ch, r});
        piece(crown, shapes::cone(1, 1, 10), leaves, 8);
    }
    return tree;
}

SceneObject& buildRock(engine::World& world, Vec3 position, float yaw, Vec3 size) {
    SceneObject& rock = world.createObject("Rock");
    rock.setPositionAndRotation(position, Quat::euler(0, yaw, 0));
    rock.setTag("Natural");
    Vec3 extent = Vec3::scale({1.6f, 1.1f, 1.4f}, size);
    // The centre is at 0.45 of the nominal height, half of the 0.9 the box is shrunk to, which
    // puts its bottom on the ground: a height of 1.1 m gives a box 0.99 m tall centred at 0.495 m.
    rock.addComponent<engine::BoxCollider>(extent * 0.9f).setCenter({0, extent.y * 0.45f, 0});
    auto& natural = rock.addComponent<NaturalAI>();
    natural.MainCollider = engine::Ref<engine::Collider>(rock.getComponent<engine::Collider>());
    radar(rock, RadarTargetType::Rock);

    // Chunks that together look like one boulder.
    struct Chunk {
        // Place, scale and turn in degrees for a rock of size one. The shared ball has a radius of
        // 0.5, so the scale is the chunk's width along each axis in metres. `size` multiplies
        // place and scale but not the turn.
        Vec3 at;
        Vec3 scale;
        Vec3 turn;
    };
    const Chunk chunks[] = {{{-0.3f, 0.4f, 0.1f}, {0.9f, 0.8f, 0.9f}, {10, 20, 5}},
                            {{0.35f, 0.35f, -0.1f}, {0.8f, 0.7f, 0.8f}, {-8, 65, 12}},
                            {{0.05f, 0.75f, 0.2f}, {0.7f, 0.55f, 0.6f}, {20, 130, -6}},
                            {{0.1f, 0.3f, 0.45f}, {0.6f, 0.5f, 0.5f}, {-15, 200, 9}}};
    auto stone = paint("stone", Color::rgb8(126, 124, 118));
    int i = 0;
    for (const Chunk& c : chunks) {
        SceneObject& o = child(world, rock, "Chunk " + std::to_string(i++), Vec3::scale(c.at, size),
                               Quat::euler(c.turn));
        // One ball for every chunk in town, sized by its object (the hull scales with it).
        o.setLocalScale(Vec3::scale(c.scale, size));
        piece(o, shapes::sphere(0.5f, 7, 5), stone, 30);
    }
    return rock;
}

}  // namespace

// ---------------------------------------------------------------- projectiles

engine::ObjectTemplate BulletImpactTemplate(const ProjectileOptions& options) {
    // Copied into the lambda by value: the template may be run long after `options` is gone.
    bool withSound = options.withSound;
    return {"Bullet Impact", [withSound](SceneObject& o) {
                // Sparks drawn as streaks, and a puff of dust from what was struck.
                burst(o, 12, {3, 8}, {0.15f, 0.35f}, {0.04f, 0.08f}, Color(1, 0.8f, 0.4f), 0.03f, 1.2f).lengthScale = 0.035f;
                SceneObject& dust = o.world().createObject("Dust", &o);
                auto& puff = burst(dust, 5, {0.4f, 1.4f}, {0.5f, 0.9f}, {0.25f, 0.45f}, Color(0.62f, 0.56f, 0.48f, 0.55f), 1.4f, -0.05f);
                // Additive blending can only brighten, so dust that should veil what lies behind
                // it needs ordinary transparency.
                puff.blend = engine::BlendMode::Transparent;
                blastSound(o, clipFor(o.world(), game::clips::kBulletImpactGround, withSound), 40);
                // The longest particle here lives 0.9 s, so two seconds outlast the effect; the
                // dust is a child and goes with the object.
                o.world().destroy(o, 2.0f);
            }};
}

engine::ObjectTemplate MissileExplosionTemplate(const ProjectileOptions& options) {
    bool withSound = options.withSound;
    return {"Missile Explosion", [withSound](SceneObject& o) {
                // A white flash, a ball of fire, sparks flying, dark debris falling back and a
                // column of smoke that lingers.
                SceneObject& flash = o.world().createObject("Flash", &o);
                burst(flash, 2, {0, 0.5f}, {0.1f, 0.16f}, {4.5f, 6.0f}, Color(1, 0.95f, 0.8f), 6, 0);
                // The fire sits on the root object and the other four layers on children, so the
                // one destroy at the end takes them all. A gravity below zero lets fire and smoke
                // rise, while the sparks and debris fall.
                burst(o, 40, {3, 10}, {0.4f, 1.0f}, {0.5f, 1.2f}, Color(1, 0.55f, 0.15f), 2.5f, -0.2f);
                SceneObject& sparks = o.world().createObject("Sparks", &o);
                burst(sparks, 30, {8, 20}, {0.3f, 0.8f}, {0.05f, 0.1f}, Color(1, 0.85f, 0.45f), 0.05f, 1.0f).lengthScale = 0.03f;
                SceneObject& debris = o.world().createObject("Debris", &o);
                auto& chunks = burst(debris, 14, {5, 12}, {0.9f, 1.6f}, {0.15f, 0.3f}, Color(0.16f, 0.14f, 0.12f), 0.2f, 1.6f);
                chunks.blend = engine::BlendMode::Transparent;
                chunks.drag = 0.3f;
                // The same dark colour without alpha, because the white end that burst() sets
                // would make the chunks pale as they fade.
                chunks.endColor = Color(0.16f, 0.14f, 0.12f, 0);
                SceneObject& smoke = o.world().createObject("Smoke", &o);
                auto& fx = burst(smoke, 22, {1, 3.5f}, {1.6f, 3.0f}, {1.0f, 1.8f}, Color(0.35f, 0.33f, 0.3f, 0.8f), 4.5f, -0.15f);
                fx.blend = engine::BlendMode::Transparent;
                blastSound(o, clipFor(o.world(), game::clips::kExplosion, withSound), 150);
                o.world().destroy(o, 4.0f);
            }};
}

engine::ObjectTemplate MachineGunBulletTemplate(const ProjectileOptions& options) {
    // Built once here, copied into the lambda and from there into each bullet, which so carries
    // its own impact effect.
    engine::ObjectTemplate impact = BulletImpactTemplate(options);
    return {"Machinegun Bullet", [impact](SceneObject& o) {
                // A tracer a player can follow: a long glowing streak with a short fading tail.
                show(o, part(shapes::box({0.09f, 0.09f, 1.3f}), {0, 0, -0.4f}), paint("tracer", Color(1, 0.85f, 0.3f), true))
                    .castShadows = false;
                auto& tail = o.addComponent<engine::Trail>();
                tail.time = 0.07f;
                tail.startWidth = 0.08f;
                tail.endWidth = 0.02f;
                tail.startColor = Color(1, 0.8f, 0.35f, 0.9f);
                tail.endColor = Color(1, 0.5f, 0.2f, 0);
                tail.minVertexDistance = 0.5f;
                tail.blend = engine::BlendMode::Additive;
                // The collider is a 5 cm ball at the origin, while the streak reaches from 1.05 m
                // behind it to 0.25 m ahead. The glow is for the eye and does not decide what is
                // hit.
                o.addComponent<engine::SphereCollider>(0.05f);
                auto& body = o.addComponent<engine::Rigidbody>(0.1f);
                body.setDrag(0.05f);
                auto& bullet = o.addComponent<BulletScript>();
                bullet.explosionTemplate = impact;
            }};
}

engine::ObjectTemplate MissileTemplate(bool enemy, const ProjectileOptions& options) {
    engine::ObjectTemplate explosion = MissileExplosionTemplate(options);
    // `enemy` picks the object's name and hull paint and is passed on to the script. The two hulls
    // need different paint names, since under one name both would wear the colour of whichever
    // missile was built first.
    return {enemy ? "Enemy Missile" : "Missile", [explosion, enemy](SceneObject& o) {
                engine::World& world = o.world();
                Quat along = Quat::euler(90, 0, 0);  // the cylinder lies along the flight
                show(o, part(shapes::cylinder(0.09f, 0.8f, 10), {}, along),
                     paint(enemy ? "enemy missile" : "missile", enemy ? Color::rgb8(90, 96, 70) : Color::rgb8(220, 220, 214)));
                SceneObject& nose = child(world, o, "Nose", {0, 0, 0.4f}, along);
                show(nose, shapes::cone(0.09f, 0.22f, 10), paint("missile nose", Color::rgb8(180, 40, 30)));
                o.addComponent<engine::CapsuleCollider>(0.12f, 1.0f).setDirection(2);
                auto& body = o.addComponent<engine::Rigidbody>(2.0f);
                body.setUseGravity(false);

                // Turned about, so the smoke blows out behind. Smoke, flame and ribbon sit on or
                // under this one object, and particle_following lets the script reach them through
                // a single reference. The flame's offset of 0.05 points to the rear as well, 0.55
                // m behind the missile's middle.
                SceneObject& trail = child(world, o, "Smoke Trail", {0, 0, -0.5f}, Quat::euler(0, 180, 0));
                auto& smoke = trail.addComponent<engine::ParticleEffect>();
                smoke.looping = true;
                smoke.rateOverTime = 40;
                smoke.startSpeed = {0.2f, 0.8f};
                smoke.startLifetime = {0.8f, 1.4f};
                smoke.startSize = {0.2f, 0.35f};
                smoke.endSize = 6;
                smoke.startColor = Color(0.8f, 0.8f, 0.78f, 0.6f);
                smoke.shapeAngle = 8;
                // World space leaves each puff where it was born; in local space the smoke would
                // fly along with the missile.
                smoke.space = engine::SimulationSpace::World;
                SceneObject& flame = child(world, trail, "Flame", {0, 0, 0.05f});
                show(flame, shapes::sphere(0.2f, 8, 6), paint("rocket flame", Color(1, 0.6f, 0.2f), true)).castShadows =
                    false;
                // A ribbon of smoke that stays in the air behind the missile for a moment.
                auto& ribbon = trail.addComponent<engine::Trail>();
                ribbon.time = 1.2f;
                ribbon.startWidth = 0.25f;
                ribbon.endWidth = 0.9f;
                ribbon.startColor = Color(0.85f, 0.85f, 0.82f, 0.55f);
                ribbon.endColor = Color(0.7f, 0.7f, 0.7f, 0);
                ribbon.minVertexDistance = 0.4f;

                auto& missile = o.addComponent<MissileScript>();
                missile.explosionTemplate = explosion;
                missile.particle_following = engine::Ref<SceneObject>(&trail);
                missile.isEnemyMissile = enemy;
            }};
}

GunController& ArmPlayerCar(engine::World& world, const PlayerCar& car, const ProjectileOptions& options) {
    // `car.root` must be set; the machine gun's muzzle, the audio source and the barrel may be
    // null and are tested. Each call adds a GunController, so call this once per car.
    SceneObject& root = *car.root;
    GunController& gun = root.addComponent<GunController>();
    gun.Bullet_Machinegun = MachineGunBulletTemplate(options);
    gun.Bullet_Missile = MissileTemplate(false, options);
    gun.FiringPoint_Machinegun = engine::Ref<SceneObject>(car.firingPointMachinegun);
    if (car.firingPointMachinegun && !car.firingPointMachinegun->getComponent<GunLayer>()) {
        car.firingPointMachinegun->addComponent<GunLayer>();
    }
    for (SceneObject* muzzle : car.firingPointsMissiles) gun.FiringPoints_Missiles.emplace_back(muzzle);
    for (engine::ParticleEffect* flash : car.missileMuzzleFlashes) gun.Particle_Missile_Firing_Explosion.emplace_back(flash);
    gun.Particle_MachineGun_Flash = engine::Ref<engine::ParticleEffect>(car.machineGunFlash);
    gun.Weapon_MachineGun = engine::Ref<SceneObject>(car.weaponMachineGun);
    gun.Weapon_MissileLeft = engine::Ref<SceneObject>(car.weaponMissileLeft);
    gun.Weapon_MissileRight = engine::Ref<SceneObject>(car.weaponMissileRight);
    // The car's own source comes first; without one the root gets a new source, which does not go
    // through sound3d.
    engine::AudioSource* source = car.gunAudio;
    if (!source) source = &root.addComponent<engine::AudioSource>();
    gun.AudioSource_Gun = engine::Ref<engine::AudioSource>(source);
    gun.AudioClip_Machinegun_Fire = clipFor(world, game::clips::kMachineGun, options.withSound);
    gun.AudioClip_Missile_Fire = clipFor(world, game::clips::kMissileLaunch, options.withSound);
    if (SceneObject* barrel = car.machineGunBarrel) {
        // A player already on the barrel is taken as it stands; only a newly added one is given
        // the recoil clip here.
        auto* recoil = barrel->getComponent<engine::AnimationPlayer>();
        if (!recoil) {
            recoil = &barrel->addComponent<engine::AnimationPlayer>();
            recoil->addClip(game::ClipFactory::machineGunRecoil());
        }
        gun.Anim_MachineGun = engine::Ref<engine::AnimationPlayer>(recoil);
    }
    return gun;
}

// ---------------------------------------------------------------- enemies

namespace {

// A thug brought down: he stops, drops his bat, falls flat in a burst, leaves the radar and is
// cleared away a few seconds later. Nothing of him blocks or hurts the car any more.
void FellThug(SceneObject& thug, const engine::ObjectTemplate& blast) {
    // Runs as the thug's onDeath. His parts are switched off, not destroyed, because he must stay
    // in view for the fall; only the last line removes him. Each component is looked up and
    // skipped if absent.
    engine::World& world = thug.world();
    if (auto* enemy = thug.getComponent<Campaign::Enemy>()) {
        if (engine::Collider* bat = enemy->batCollider.get()) bat->setEnabled(false);
        enemy->setEnabled(false);
    }
    if (auto* agent = thug.getComponent<engine::NavAgent>()) {
        // The path is cleared while the agent is still enabled; then it is switched off so nothing
        // steers him as he falls.
        agent->resetPath();
        agent->setEnabled(false);
    }
    // He falls on his back (the "Die" clip) where he stood.
    if (auto* animator = thug.getComponent<engine::Animator>()) animator->setTrigger("Die");
    for (engine::Collider* c : thug.getComponentsInChildren<engine::Collider>()) c->setEnabled(false);
    if (auto* alarm = thug.getComponent<engine::AudioSource>()) alarm->stop();
    // Code that looks for the tag "Enemy" passes him over from here on, though the object lives
    // four seconds more.
    thug.setTag("Untagged");
    if (RadarSystem* radar = RadarSystem::Instance.get()) radar->RemoveTarget(&thug);
    if (blast) world.instantiate(blast, thug.position() + Vec3{0, 1, 0}, Quat::identity());
    world.destroy(thug, 4.0f);
}

}  // namespace

engine::SceneObject& BuildMeleeEnemy(engine::World& world, Vec3 position, float yawDegrees,
                                     const MeleeEnemyOptions& options) {
    SceneObject& root = world.createObject("Bat Thug");
    root.setPositionAndRotation(position, Quat::euler(0, yawDegrees, 0));
    root.setTag("Enemy");

    RigLook look;
    look.shirt = Color::rgb8(46, 52, 64);     // a dark hoodie
    look.trousers = Color::rgb8(52, 70, 110);  // jeans
    look.hat = Color::rgb8(180, 30, 30);       // a red beanie
    Rig rig = buildPerson(world, root, "thug", look);

    // The bat, held in the right fist and pointing down the arm.
    SceneObject& bat = child(world, *rig.armRight, "Bat", {0, -0.62f, 0.05f}, Quat::euler(60, 0, 0));
    // The cylinder is turned to lie along z and moved by 0.42 m, so the grip is at the object's
    // origin and the tip 0.845 m out. The arm's swing thus turns the bat about the fist.
    show(bat, part(shapes::cylinder(0.045f, 0.85f, 10), {0, 0, 0.42f}, Quat::euler(90, 0, 0)),
         paint("bat wood", Color::rgb8(196, 160, 104)));
    // Wider and longer than the wood: 0.3 m square, reaching from the fist to 1 m. As a trigger it
    // reports contact without pushing the car.
    auto& hitVolume = bat.addComponent<engine::BoxCollider>(Vec3{0.3f, 0.3f, 1.0f});
    hitVolume.setCenter({0, 0, 0.5f});
    hitVolume.setTrigger(true);
    auto& batScript = bat.addComponent<Campaign::Bat>();
    if (options.withSound) batScript.audio = engine::Ref<engine::AudioSource>(
                               &sound3d(bat, clipFor(world, game::clips::kBatHit, true), 40));

    root.addComponent<engine::CapsuleCollider>(0.35f, 1.85f).setCenter({0, 0.925f, 0});
    walker(root, 0.4f, 1.85f, 2);
    root.addComponent<engine::Animator>(game::ClipFactory::meleeEnemy());
    if (options.withSound) {
        // This source sits on the root and the hit sound on the bat, so FellThug gets the alarm
        // when it asks the root for its source.
        auto& alarm = sound3d(root, clipFor(world, game::clips::kEnemyAlarm, true), 60);
        alarm.setLoop(true);
    }
    auto& enemy = root.addComponent<Campaign::Enemy>();
    enemy.patrolPoints = patrolPoints(world, root.name, options.patrolPoints);
    // FellThug reaches the bat's hit volume through this reference to switch it off.
    enemy.batCollider = engine::Ref<engine::Collider>(&hitVolume);
    // From the car's panels, not its middle: the bat reaches about a metre and a half.
    enemy.rangesToCarBody = true;
    enemy.attackRange = 1.1f;
    radar(root, RadarTargetType::Enemy);

    // He blocks the road, so the guns must be able to clear him: five rounds or one missile.
    auto& target = root.addComponent<FireTarget>();
    target.Health = 25;
    engine::ObjectTemplate blast = MissileExplosionTemplate({options.withSound});
    // The blast is copied in because the handler outlives this function; the thug arrives as an
    // argument, so no reference to him is captured.
    target.onDeath = [blast](SceneObject& thug) { FellThug(thug, blast); };
    return root;
}

namespace {

// A template, because EnemyAI and CharacterAI are filled through the same member names. Call it
// after the pieces are built: the loop at the end takes the mesh colliders that exist at that
// moment, and one added later would be missing from the list.
template <class AI>
void armShooter(engine::World& world, SceneObject& root, AI& ai, const ShooterEnemyOptions& options,
                SceneObject& launcher, SceneObject& firingPoint, engine::Collider& mainCollider) {
    ai.Range = options.range;
    ai.EnemyMissile = MissileTemplate(true, {options.withSound});
    ai.deathBlast = MissileExplosionTemplate({options.withSound});
    ai.MissileLauncher = engine::Ref<SceneObject>(&launcher);
    ai.Firing_Point = engine::Ref<SceneObject>(&firingPoint);
    ai.MainCollider = engine::Ref<engine::Collider>(&mainCollider);
    ai.PatrollingPoints = patrolPoints(world, root.name, options.patrolPoints);
    // Derived from the list so the two agree: an enemy without points does not start out
    // patrolling.
    ai.isPatrolling = !ai.PatrollingPoints.empty();
    for (engine::MeshCollider* c : root.getComponentsInChildren<engine::MeshCollider>(true)) {
        ai.colliders.emplace_back(c);
    }
}

SceneObject& buildMissileTruck(engine::World& world, Vec3 position, float yaw, const ShooterEnemyOptions& options) {
    SceneObject& root = world.createObject("Missile Truck");
    root.setPositionAndRotation(position, Quat::euler(0, yaw, 0));
    root.setTag("Enemy");
    auto olive = paint("truck olive", Color::rgb8(84, 96, 58));
    auto dark = paint("truck dark", Color::rgb8(36, 38, 34));
    auto glass = paint("truck glass", Color::rgb8(60, 80, 96));

    // Eight parts are made by piece() and can fly: chassis, cab, four wheels, turntable and pod.
    // The others are only shown and go where their parent goes. Positions under a part are
    // relative to it.
    SceneObject& chassis = child(world, root, "Chassis", {0, 0.75f, 0});
    piece(chassis, shapes::box({2.0f, 0.5f, 4.0f}), olive, 400);
    SceneObject& cab = child(world, root, "Cab", {0, 1.45f, 1.25f});
    piece(cab, shapes::box({1.9f, 0.9f, 1.4f}), olive, 200);
    SceneObject& windscreen = child(world, cab, "Windscreen", {0, 0.15f, 0.71f});
    show(windscreen, shapes::box({1.6f, 0.45f, 0.02f}), glass);
    const Vec3 wheels[] = {{-1.0f, 0.45f, 1.3f}, {1.0f, 0.45f, 1.3f}, {-1.0f, 0.45f, -1.3f}, {1.0f, 0.45f, -1.3f}};
    int i = 0;
    for (Vec3 at : wheels) {
        SceneObject& w = child(world, root, "Wheel " + std::to_string(i++), at, Quat::euler(0, 0, 90));
        piece(w, shapes::cylinder(0.45f, 0.35f, 14), dark, 40);
    }
    // What makes it read as a truck from the road: the cab's side glass, lamps, grille and
    // bumper, the load bed's sides and tailgate, mudguards over the wheels and an exhaust stack.
    // Seen only: the pieces above keep the shapes the truck bursts into.
    auto lamp = paint("truck lamps", Color(1.0f, 0.9f, 0.6f), true);
    // The mesh holds the offsets of its details, so the child itself sits at the parent's origin.
    // Hung on a piece, it flies off with that piece.
    auto detail = [&](SceneObject& on, const char* name, const MeshRef& mesh, const engine::MaterialRef& m) {
        show(child(world, on, name, {}), mesh, m).castShadows = false;
    };
    detail(cab, "Cab Glass", grouped("truck cab glass", [] { return std::vector<engine::MeshPart>{at(shapes::box({1.94f, 0.36f, 1.0f}), {0, 0.15f, -0.1f})}; }),
           glass);
    detail(cab, "Cab Trim", grouped("truck cab trim", [] {
               return std::vector<engine::MeshPart>{at(shapes::box({2.1f, 0.22f, 0.2f}), {0, -0.85f, 0.78f}),
                                                    at(shapes::box({1.0f, 0.34f, 0.04f}), {0, -0.2f, 0.71f}),  // grille
                                                    at(shapes::cylinder(0.07f, 1.2f, 8), {0.85f, 0.45f, -0.8f})};  // exhaust
           }),
           dark);
    detail(cab, "Lamps", grouped("truck lamps", [] { return std::vector<engine::MeshPart>{at(shapes::box({1.6f, 0.12f, 0.05f}), {0, -0.3f, 0.72f})}; }),
           lamp);
    // The bed's sides and tailgate, and mudguards over the wheels, ride on the chassis.
    detail(chassis, "Load Bed", grouped("truck bed", [] {
               return std::vector<engine::MeshPart>{at(shapes::box({0.08f, 0.42f, 2.5f}), {-0.97f, 0.45f, -0.75f}),
                                                    at(shapes::box({0.08f, 0.42f, 2.5f}), {0.97f, 0.45f, -0.75f}),
                                                    at(shapes::box({2.0f, 0.42f, 0.08f}), {0, 0.45f, -1.98f})};
           }),
           olive);
    detail(chassis, "Mudguards", grouped("truck mudguards", [&] {
               std::vector<engine::MeshPart> guards;
               // Wheel places are measured from the root, but this mesh hangs on the chassis 0.75
               // m up, so that height is taken off. A wheel at 0.45 gets its guard at 0.45 + 0.5 -
               // 0.75 = 0.2 on the chassis, which is 0.95 m above the ground and just over the
               // wheel's top at 0.9. The factor 0.02 moves it 2 cm outwards on either side.
               for (Vec3 w : wheels) guards.push_back(at(shapes::box({0.42f, 0.08f, 1.05f}), w + Vec3{w.x * 0.02f, 0.5f - 0.75f, 0}));
               return guards;
           }),
           dark);

    SceneObject& turntable = child(world, root, "Turntable", {0, 1.1f, -0.9f});
    piece(turntable, shapes::cylinder(0.6f, 0.25f, 16), dark, 80);

    // The launcher turns as a whole; the pod sits above the body so missiles clear it.
    SceneObject& launcher = child(world, root, "Launcher", {0, 2.15f, -0.9f});
    SceneObject& pod = child(world, launcher, "Pod", {0, 0.1f, 0.2f});
    piece(pod, shapes::box({1.2f, 0.55f, 1.8f}), olive, 120);
    for (int t = 0; t < 4; ++t) {
        // t % 2 picks left or right and t / 2 the lower or upper row: tube 3 is at x 0.3 and y
        // 0.14. The noses below repeat this formula, so change both together.
        SceneObject& tube = child(world, pod, "Tube " + std::to_string(t),
                                  {-0.3f + 0.6f * float(t % 2), -0.12f + 0.26f * float(t / 2), 0.95f}, Quat::euler(90, 0, 0));
        show(tube, shapes::cylinder(0.11f, 0.12f, 10), dark);
    }
    // The missiles' red noses in the tubes and the arm the pod is raised on.
    detail(pod, "Noses", grouped("truck missile noses", [] {
               std::vector<engine::MeshPart> noses;
               for (int t = 0; t < 4; ++t) {
                   noses.push_back(at(shapes::cone(0.08f, 0.16f, 8), {-0.3f + 0.6f * float(t % 2), -0.12f + 0.26f * float(t / 2), 0.98f},
                                      Quat::euler(90, 0, 0)));
               }
               return noses;
           }),
           paint("missile nose", Color::rgb8(190, 40, 30)));
    SceneObject& arm = child(world, launcher, "Arm", {0, -0.5f, -0.2f});
    show(arm, shapes::box({0.5f, 0.8f, 0.3f}), dark);
    // With the launcher at 2.15 m, missiles start at 2.7 m, above the pod's top at 2.525 m and 0.2
    // m ahead of its front.
    SceneObject& firingPoint = child(world, launcher, "Firing Point", {0, 0.55f, 1.3f});

    // Stands for the truck while it is whole and the pieces' hulls are off. It reaches from 0.05
    // to 1.85 m, so the pod and the firing point are above it.
    auto& body = root.addComponent<engine::BoxCollider>(Vec3{2.1f, 1.8f, 4.1f});
    body.setCenter({0, 0.95f, 0});
    walker(root, 1.3f, 2.0f, 3);
    auto& ai = root.addComponent<EnemyAI>();
    armShooter(world, root, ai, options, launcher, firingPoint, body);
    ai.SpritePointer = engine::Ref<SceneObject>(&marker(world, root, 4.0f));
    radar(root, RadarTargetType::Enemy);
    return root;
}

SceneObject& buildSoldier(engine::World& world, Vec3 position, float yaw, const ShooterEnemyOptions& options) {
    SceneObject& root = world.createObject("Rocket Soldier");
    root.setPositionAndRotation(position, Quat::euler(0, yaw, 0));
    root.setTag("Enemy");
    RigLook look;
    look.shirt = Color::rgb8(92, 104, 64);  // fatigues
    look.trousers = Color::rgb8(80, 90, 58);
    look.hat = Color::rgb8(70, 80, 48);      // helmet
    Rig rig = buildPerson(world, root, "soldier", look);
    auto olive = paint("launcher olive", Color::rgb8(70, 78, 50));
    auto dark = paint("truck dark", Color::rgb8(36, 38, 34));
    // Body parts come apart when he is killed.
    struct Part {
        // A limb's box is set by hand, with its centre relative to the joint: an arm's is 0.62 m
        // long and centred at -0.31, so it starts at the shoulder.
        SceneObject* limb;
        Vec3 size, centre;
        float mass;
    };
    const Part parts[] = {{rig.body, {0.5f, 0.6f, 0.28f}, {0, 0.3f, 0}, 30},
                          {rig.head, {0.32f, 0.32f, 0.32f}, {0, 0.18f, 0}, 5},
                          {rig.armLeft, {0.14f, 0.62f, 0.14f}, {0, -0.31f, 0}, 5},
                          {rig.armRight, {0.14f, 0.62f, 0.14f}, {0, -0.31f, 0}, 5},
                          {rig.legLeft, {0.2f, 0.9f, 0.22f}, {0, -0.45f, 0}, 9},
                          {rig.legRight, {0.2f, 0.9f, 0.22f}, {0, -0.45f, 0}, 9}};
    for (const Part& p : parts) {
        // The same waiting state as piece() gives, but buildPerson has already shown the limbs,
        // and simple boxes replace mesh hulls.
        restingBody(*p.limb, p.mass);
        auto& box = p.limb->addComponent<engine::BoxCollider>(p.size);
        box.setCenter(p.centre);
        box.setEnabled(false);
    }
    // The launcher tube rides on the right shoulder, above the head.
    SceneObject& launcher = child(world, root, "Launcher", {0.28f, 1.9f, 0});
    SceneObject& tube = child(world, launcher, "Tube", {0, 0.05f, 0.1f});
    piece(tube, part(shapes::cylinder(0.11f, 1.3f, 12), {}, Quat::euler(90, 0, 0)), olive, 6);
    SceneObject& sight = child(world, tube, "Sight", {-0.12f, 0.08f, 0.2f});
    show(sight, shapes::box({0.05f, 0.1f, 0.15f}), dark);
    SceneObject& firingPoint = child(world, launcher, "Firing Point", {0, 0.25f, 0.8f});

    auto& bodyCollider = root.addComponent<engine::CapsuleCollider>(0.35f, 1.85f);
    bodyCollider.setCenter({0, 0.925f, 0});
    // At 1.6 m/s he is above CharacterMotion's walkSpeed of 0.2 and below its runSpeed of 2.5, so
    // at this speed he counts as walking.
    walker(root, 0.4f, 1.85f, 1.6f);
    root.addComponent<engine::Animator>(game::ClipFactory::shooterEnemy());
    auto& motion = root.addComponent<Campaign::CharacterMotion>();
    // One recipe for both effects: smoke lives longer, spreads wider, is slowed by drag and blends
    // as transparency, while the flash is brief and additive.
    auto launchFx = [&](SceneObject& at, int count, Color color, engine::FloatRange speed, float endSize, bool smoke) {
        auto& fx = at.addComponent<engine::ParticleEffect>();
        fx.playOnAwake = false;
        fx.looping = false;
        fx.duration = 0.1f;
        fx.rateOverTime = 0;
        fx.burstCount = count;
        fx.startLifetime = smoke ? engine::FloatRange{0.6f, 1.2f} : engine::FloatRange{0.06f, 0.14f};
        fx.startSpeed = speed;
        fx.startSize = smoke ? engine::FloatRange{0.3f, 0.6f} : engine::FloatRange{0.3f, 0.6f};
        fx.endSize = endSize;
        fx.startColor = color;
        fx.endColor = Color(color.r, color.g, color.b, 0);
        fx.shapeAngle = smoke ? 30 : 15;
        fx.drag = smoke ? 2.0f : 0;
        fx.space = engine::SimulationSpace::World;
        fx.blend = smoke ? engine::BlendMode::Transparent : engine::BlendMode::Additive;
        return &fx;
    };
    // The tube is 1.3 m long, so its ends are at 0.65 and -0.65 and both effects sit 5 cm outside
    // them. The rear one is turned about to blow backwards.
    SceneObject& mouth = child(world, tube, "Muzzle Flash", {0, 0, 0.7f});
    motion.muzzleFlash = engine::Ref<engine::ParticleEffect>(launchFx(mouth, 8, Color::rgb8(255, 200, 110), {1, 5}, 0.2f, false));
    SceneObject& rear = child(world, tube, "Back Blast", {0, 0, -0.7f}, Quat::euler(0, 180, 0));
    motion.backBlast = engine::Ref<engine::ParticleEffect>(launchFx(rear, 10, Color(0.8f, 0.78f, 0.74f, 0.6f), {2, 5}, 2.0f, true));
    auto& ai = root.addComponent<Campaign::CharacterAI>();
    armShooter(world, root, ai, options, launcher, firingPoint, bodyCollider);
    // armShooter gathers only mesh colliders, here the tube's hull, so the limbs' boxes are added
    // separately. The test keeps a box on the root out of the list, as the root carries the main
    // collider.
    for (engine::BoxCollider* c : root.getComponentsInChildren<engine::BoxCollider>(true)) {
        if (&c->object() != &root) ai.colliders.emplace_back(c);
    }
    ai.SpritePointer = engine::Ref<SceneObject>(&marker(world, root, 2.7f));
    radar(root, RadarTargetType::Enemy);
    return root;
}

}  // namespace

engine::SceneObject& BuildShooterEnemy(engine::World& world, Vec3 position, float yawDegrees,
                                       const ShooterEnemyOptions& options) {
    return options.onFoot ? buildSoldier(world, position, yawDegrees, options)
                          : buildMissileTruck(world, position, yawDegrees, options);
}

engine::SceneObject& BuildBreakable(engine::World& world, BreakableKind kind, Vec3 position, float yawDegrees,
                                    Vec3 size) {
    // One bad component replaces the whole size: {2, 0, 1} becomes {1, 1, 1}. Checked before the
    // builders run, because an infinite or NaN width would reach lround in buildWall, whose result
    // is then unspecified.
    if (!size.isFinite() || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        engine::Log::warning("BuildBreakable: size ({}, {}, {}) is not usable; a unit size is used",
                             size.x, size.y, size.z);
        size = {1, 1, 1};
    }
    switch (kind) {
        case BreakableKind::Crate:
            return buildCrate(world, position, yawDegrees, size);
        case BreakableKind::Wall:
            return buildWall(world, position, yawDegrees, size);
        case BreakableKind::Tree:
            return buildTree(world, position, yawDegrees, size);
        // Rock leaves the switch for the return below, which also serves a value outside the enum,
        // so an object comes back in either case.
        case BreakableKind::Rock:
            break;
    }
    return buildRock(world, position, yawDegrees, size);
}

void WireCharacterDamage(engine::SceneObject& soldier) {
    // The relay is added once however often this is called; buildSoldier does not add it. A
    // missile truck carries EnemyAI instead, so it gets the warning and is left unchanged.
    if (!soldier.getComponent<Campaign::CharacterAI>()) {
        engine::Log::warning("WireCharacterDamage: '{}' carries no CharacterAI", soldier.name);
        return;
    }
    if (!soldier.getComponent<Campaign::CharacterHitRelay>()) soldier.addComponent<Campaign::CharacterHitRelay>();
}

}  // namespace Ironrunner
