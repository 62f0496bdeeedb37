#pragma once
// Runs a world without a window or a sound device: the base of gameplay tests and of
// `kestrelrun --headless`. Services that need a device are added by the caller in their
// headless form.

#include "engine/core/world.h"

#include <functional>

namespace engine {

class HeadlessRunner {
public:
    explicit HeadlessRunner(WorldOptions options = {}) : world_(std::move(options)) {}

    World& world() { return world_; }

    // Steps `frames` frames of `dt` real seconds each; stops early when the game quits.
    void step(int frames = 1, float dt = 1.0f / 60.0f) { world_.run(frames, dt); }
    // Steps until `condition` holds or `maxFrames` have run; true when it held.
    bool stepUntil(const std::function<bool()>& condition, int maxFrames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            world_.step(dt);
        }
        return condition();
    }
    // Steps frames until `seconds` of game time have passed (at the current time scale).
    void advance(float seconds, float dt = 1.0f / 60.0f) {
        double until = world_.time().time + seconds;
        int guard = static_cast<int>(seconds / dt) + 10;
        while (world_.time().time + 1e-9 < until && guard-- > 0) world_.step(dt);
    }

private:
    World world_;
};

}  // namespace engine
