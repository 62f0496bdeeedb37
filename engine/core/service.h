#pragma once
// Engine services (physics, navigation, rendering, user interface, sound, animation) plug into
// the world's frame through these hooks; see docs/architecture.md for where each one runs.

#include "engine/core/frame_stats.h"

namespace engine {

class World;

class Service {
public:
    virtual ~Service() = default;
    // Lower runs first within each hook.
    virtual int order() const { return 0; }
    // Where the time of this service's hooks is counted in the frame statistics.
    virtual FramePhase phase() const { return FramePhase::Other; }
    // Start of the frame, before any component runs (input is gathered here).
    virtual void beginFrame(World&) {}
    // After the components' fixedUpdate of each physics step (the simulation runs here).
    virtual void fixedStep(World&, float /*dt*/) {}
    // After update, routines and timers, before lateUpdate (animation, navigation).
    virtual void afterUpdate(World&) {}
    // After lateUpdate (rendering, sound listener).
    virtual void render(World&) {}
    // After end-of-frame routines, before queued destruction.
    virtual void endFrame(World&) {}
    // A scene has been unloaded (its objects destroyed) and the next one is about to be built.
    virtual void sceneUnloaded(World&) {}
    // A scene has been built and its objects created.
    virtual void sceneLoaded(World&) {}
};

}  // namespace engine
