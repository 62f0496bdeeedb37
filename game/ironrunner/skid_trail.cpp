#include "game/ironrunner/skid_trail.h"

#include "engine/core/world.h"

namespace Ironrunner {

void SkidTrail::start() { update(); }

void SkidTrail::update() {
    // A mark with no parent lost its wheel and its detached collection (a scene unload, a test
    // that destroyed the car mid-slide); it goes after its persist time.
    if (scheduled_ || object().parent()) return;
    scheduled_ = true;
    world().destroy(object(), _persistTime);
}

}  // namespace Ironrunner
