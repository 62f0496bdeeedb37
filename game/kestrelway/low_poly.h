#pragma once
// Town life's modelling kit: bevelled boxes and gabled roofs as flat-shaded meshes, the warm
// palette every household model is painted from, and one call that puts a part into the scene
// with its renderer and (for scenery) its collider.

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <string>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace Kestrelway::lowpoly {

namespace palette {
inline constexpr engine::Color kBrick = engine::Color::rgb8(170, 84, 62);
inline constexpr engine::Color kCream = engine::Color::rgb8(238, 226, 200);
inline constexpr engine::Color kSlate = engine::Color::rgb8(84, 92, 104);
inline constexpr engine::Color kTeal = engine::Color::rgb8(52, 128, 130);
inline constexpr engine::Color kMustard = engine::Color::rgb8(222, 172, 62);
inline constexpr engine::Color kLeaf = engine::Color::rgb8(96, 148, 70);
inline constexpr engine::Color kAsphalt = engine::Color::rgb8(70, 72, 76);
inline constexpr engine::Color kWood = engine::Color::rgb8(150, 102, 64);
inline constexpr engine::Color kDarkWood = engine::Color::rgb8(96, 64, 42);
inline constexpr engine::Color kRoofTile = engine::Color::rgb8(128, 62, 48);
inline constexpr engine::Color kSkin = engine::Color::rgb8(226, 176, 140);
inline constexpr engine::Color kSleeve = engine::Color::rgb8(58, 96, 150);
inline constexpr engine::Color kSteel = engine::Color::rgb8(170, 176, 184);
inline constexpr engine::Color kGlass = engine::Color::rgb8(150, 196, 220, 110);
inline constexpr engine::Color kStone = engine::Color::rgb8(178, 170, 158);
}  // namespace palette

// A box of `size` centred on the origin with its twelve edges cut at 45 degrees by `bevel`.
engine::MeshRef BevelBox(engine::Vec3 size, float bevel);
// A wedge with a ridge along x at `height` over a `width` (x) by `depth` (z) base at y = 0:
// the gable ends of a roof, a door stop.
engine::MeshRef Prism(float width, float depth, float height);

// One material per colour (and texture), shared across the scene.
engine::MaterialRef Paint(engine::Color color, const std::string& name = {});
engine::MaterialRef Glow(engine::Color color, float strength, const std::string& name = {});
engine::MaterialRef Glass();

// Bakes the gentle darkening towards the ground into the mesh's vertex colours: by each vertex's
// height in the world when `placed` is given (scenery), else by its height within the mesh.
void ShadeTowardsGround(engine::Mesh& mesh, const engine::SceneObject* placed);

// A plain box, cylinder or sphere made by the engine's mesh kit, as one shape of unit size shared
// by every part of the same kind, and the scale that gives it back its size; none for other
// meshes. Only for parts that nothing is attached to: the scale would pass on to children.
struct UnitShape {
    engine::MeshRef mesh;
    engine::Vec3 scale{1, 1, 1};
};
UnitShape AsUnitShape(const engine::MeshRef& mesh);

enum class Solid { None, Box };

// A child of `parent` at the local position and angles, drawn with the mesh and material; with
// Solid::Box it gets a box collider over the mesh's bounds. Static scenery is merged into few draws.
engine::SceneObject& Part(engine::World& world, engine::SceneObject* parent, std::string name, engine::MeshRef mesh,
                          engine::MaterialRef material, engine::Vec3 position, engine::Vec3 euler = {},
                          Solid solid = Solid::None, bool isStatic = true);

}  // namespace Kestrelway::lowpoly
