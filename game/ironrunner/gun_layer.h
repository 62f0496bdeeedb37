#pragma once
// Lays the roof gun on the enemy the car is pointed at. The gun sits about as high as a man's
// head, so fired level its rounds would pass over a thug standing in front of the bonnet; the
// player steers the car at an enemy and the gun dips (and turns a few degrees) onto him. With
// nothing ahead the muzzle rests at its built angle.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Ironrunner {

class GunLayer : public engine::Component {
public:
    // Before the gun controller fires in the same step or frame.
    static constexpr int kExecutionOrder = -10;

    float reach = 50;         // metres
    float cone = 10;          // degrees either side of the car's heading
    float maxDip = 30;        // degrees below the turret's level
    float maxRise = 8;        // degrees above it
    float maxTurn = 12;       // degrees either side
    float aimHeight = 0.9f;   // above an enemy's feet: a man's waist, a truck's doors

    void start() override;
    void fixedUpdate() override;
    void update() override;

private:
    void lay();
    engine::Quat rest_{};
};

}  // namespace Ironrunner
