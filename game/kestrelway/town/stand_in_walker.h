#pragma once
// A plain walking viewer for the town while the real hero lives elsewhere: tagged "Player",
// with the main camera at eye height. W/A/S/D walk, the arrow keys or the right mouse button
// turn, E speaks to whoever stands in front (a townsperson, or the seller, who opens a stand-in
// shop card), M shows the map large, Escape goes back to the menu. The town's hooks get a
// stand-in shop so the seller's talk can be played through.

#include "engine/core/object.h"
#include "game/kestrelway/town/living_town.h"

namespace engine {
class World;
}

namespace Kestrelway {

class StandInWalker : public engine::Component {
public:
    float speed = 4;
    float turnSpeed = 90;  // degrees per second with the keys
    float pitch = 0;
    LivingTown* town = nullptr;

    void update() override;

private:
    void speak();
};

// The town with the stand-in walker in front of the hero's plot. Reads KR_TOWN_HOUR (hour of the
// day to settle at), KR_TOWN_RAIN (1: raining) and KR_TOWN_VIEW ("x,z,yaw,pitch") for captures.
void BuildTownWithStandInWalker(engine::World& world);

}  // namespace Kestrelway
