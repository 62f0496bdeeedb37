#pragma once
// The 3D scenery behind the menus: a short street of houses, lamps and trees with a car
// parked in the middle, seen by a camera that circles it slowly.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class World;
class Camera;
}  // namespace engine

namespace game::frontend {

// Circles `centre` at `radius` and `height`, looking at it; game time, so a paused menu halts it.
class Orbit : public engine::Component {
public:
    engine::Vec3 centre{};
    float radius = 7.2f;
    float height = 2.1f;
    float degreesPerSecond = 5;
    float angle = 215;  // degrees about the vertical, 0 looking along +z

    void awake() override { place(); }
    void update() override;
    void place();
};

struct StreetOptions {
    bool withCar = true;
    int houses = 5;  // per side
    float fogDensity = 0.012f;
};

// Ground, street, houses, lamps, trees, the sun, the sky and (optionally) the car. Returns the
// street's root.
engine::SceneObject& BuildStreet(engine::World& world, const StreetOptions& options = {});
// The player's car (game::BuildCarModel under a child "Model"), facing +z, resting on the
// ground at `position`; a parked one may leave its guns off.
engine::SceneObject& BuildCarShape(engine::World& world, engine::SceneObject* parent, engine::Vec3 position,
                                   float headingDegrees, engine::Color paint, bool withWeapons = true);
// The orbiting camera, with a listener.
engine::Camera& BuildOrbitCamera(engine::World& world, engine::Vec3 centre);

}  // namespace game::frontend
