#pragma once
// The town's models, made in code from a few dozen to a few hundred triangles each: houses with
// window frames, doors with a step, roof overhangs and chimneys; people on the character rig
// with a head, shoulders, arms and legs; trees, benches, street lamps, the shop, and the hills,
// tree line and skyline beyond the town. Colours come from one warm palette; repeated things
// vary by a seeded random source.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class World;
class Light;
}  // namespace engine

namespace Kestrelway {

using engine::Color;
using engine::Quat;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

// A small deterministic random source for the look, so the town is the same on every run
// whatever gameplay draws from the engine's generator.
class LookRandom {
public:
    explicit LookRandom(uint32_t seed) : state_(seed ? seed : 1) {}
    float value();                      // 0..1
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }
    int range(int lo, int hiExclusive);  // lo..hiExclusive-1

private:
    uint32_t state_;
};

struct TownPalette {
    engine::MaterialRef brick, cream, slate, teal, mustard, terracotta, plaster, rose;
    engine::MaterialRef leaf, leafDark, leafLight, bark, grass, hill, hillFar;
    engine::MaterialRef asphalt, pavement, kerb, square, joint, stone, water;
    engine::MaterialRef wood, woodDark, iron, frame, glass, lampGlass, awning, awningStripe;
    engine::MaterialRef skyline, skylineDark, goodsRed, goodsBlue, goodsYellow;
    engine::MaterialRef roofRed, roofSlate, door, doorTeal, plinth;
    std::vector<engine::MaterialRef> walls;  // house wall colours to pick from
    std::vector<engine::MaterialRef> roofs;
    std::vector<engine::MaterialRef> doors;
};

// The palette's materials, made once per build; textures come from the game's shared cache.
TownPalette MakeTownPalette(engine::World& world);

// Scene building helpers: an object under `parent` with a static renderer (merged with its
// neighbours of the same material), and a moving one.
SceneObject& StaticPiece(engine::World& world, SceneObject& parent, const std::string& name, engine::MeshRef mesh,
                         const engine::MaterialRef& material, Vec3 localPosition, Quat localRotation = {},
                         bool shadows = true);
SceneObject& MovingPiece(engine::World& world, SceneObject& parent, const std::string& name, engine::MeshRef mesh,
                         const engine::MaterialRef& material, Vec3 localPosition, Quat localRotation = {});

// A triangular prism roof: ridge along x, slopes down towards -z and +z. `size` is the roof's
// footprint (x across the ridge's length, z across the slopes), `rise` its height.
engine::MeshRef GableRoofMesh(Vec2 size, float rise);

struct HousePlan {
    std::string name;
    Vec2 at;             // centre of the footprint
    float facing = 0;    // yaw of the front (0 faces +z)
    Vec2 size{9, 8};     // width along the front, depth
    int storeys = 2;
    uint32_t seed = 1;
};

struct BuiltHouse {
    SceneObject* root = nullptr;
    Vec3 doorStep;  // on the ground, just in front of the door
    Color roof;     // the roof's paint, for the map
};

// A house with its colliders and navigation obstacle.
BuiltHouse BuildHouse(engine::World& world, SceneObject& parent, const TownPalette& p, const HousePlan& plan);

struct PersonLook {
    Color skin, shirt, trousers, shoes, hair;
    bool skirt = false;
    bool hat = false;
    bool apron = false;
    Color hatColor;
    float height = 1;  // scale
};

PersonLook RandomPersonLook(LookRandom& r);
// A person on the character rig ("Body", "Body/Head", "Body/ArmLeft", ...) under `root`.
void BuildPersonBody(engine::World& world, SceneObject& root, const PersonLook& look);

SceneObject& BuildTree(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, LookRandom& r,
                       bool solid = true);
SceneObject& BuildBench(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, float yaw);
// A lamp post whose light starts switched off; returns the light.
engine::Light& BuildStreetLamp(engine::World& world, SceneObject& parent, const TownPalette& p, Vec3 at, float yaw);

// The land beyond the town: rising hills in a ring, a tree line in front of them and a
// skyline of a bigger town on the horizon. Cheap: a handful of large merged meshes.
void BuildSurroundings(engine::World& world, SceneObject& parent, const TownPalette& p, uint32_t seed);

}  // namespace Kestrelway
