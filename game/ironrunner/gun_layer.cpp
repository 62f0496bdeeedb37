/*
 * Once per physics step and once per frame, the object turns toward the nearest "Enemy" within
 * reach and within a cone around the car's level heading. With no such enemy it goes back to the
 * local rotation stored in start(). Both callbacks run the same lay(), which picks its target
 * afresh each time.
 */
#include "game/ironrunner/gun_layer.h"

#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

namespace Ironrunner {

using engine::Vec3;

void GunLayer::start() { rest_ = object().localRotation(); }
void GunLayer::fixedUpdate() { lay(); }
void GunLayer::update() { lay(); }

void GunLayer::lay() {
    engine::SceneObject* mount = object().parent();
    if (!mount) return;
    engine::SceneObject& car = mount->root();
    const Vec3 muzzle = object().position();
    Vec3 heading = car.forward();
    heading.y = 0;
    if (heading.lengthSquared() < 1e-6f) return;
    heading = heading.normalized();

    const engine::SceneObject* best = nullptr;
    float bestDistance = reach;
    for (const engine::SceneObject* enemy : world().findAllWithTag("Enemy")) {
        Vec3 to = enemy->position() - muzzle;
        to.y = 0;
        const float d = to.length();
        // bestDistance starts at reach and shrinks with each accepted enemy, so one test covers
        // both range and nearest.
        if (d > bestDistance || d < 0.5f) continue;
        if (Vec3::angle(heading, to) > cone) continue;
        best = enemy;
        bestDistance = d;
    }
    if (!best) {
        object().setLocalRotation(rest_);
        return;
    }
    // Angles are taken in the parent's frame because the object's own frame turns with the result.
    const Vec3 local = mount->inverseTransformDirection(best->position() + Vec3{0, aimHeight, 0} - muzzle);
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    // Positive dip is downward: 1.2 m below at 4 m away gives about 17 degrees, while at 1 m away
    // 50 is cut to the default 30.
    const float dip = std::clamp(std::atan2(-local.y, flat) * engine::kRadToDeg, -maxRise, maxDip);
    const float turn = std::clamp(std::atan2(local.x, local.z) * engine::kRadToDeg, -maxTurn, maxTurn);
    object().setLocalRotation(engine::Quat::euler(dip, turn, 0));
}

}  // namespace Ironrunner
