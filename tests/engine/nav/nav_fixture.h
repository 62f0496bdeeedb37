/*
 * Wraps a world and its navigation service so that a test can lay out a scene, build the mesh and
 * step time in a few calls. Objects from ground() and obstacle() stay pending until build()
 * flushes them, whereas agent() flushes at once. The constructor empties the log history, so a
 * test sees warnings from its own world.
 */
#pragma once
// A small walkable world for the navigation tests: a ground plate, boxes to walk around and
// agents on it, stepped at 60 frames per second.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"

namespace navtest {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct NavWorld {
    World world;
    // Refers to the service added to world, so world has to be declared, and thus constructed,
    // first.
    NavigationService& nav;

    explicit NavWorld(WorldOptions options = {}, NavBuildSettings settings = {})
        : world(std::move(options)), nav(world.addService<NavigationService>(settings)) {
        Log::clearHistory();
    }

    SceneObject& ground(Vec3 size = {30, 0.2f, 30}, Vec3 center = {0, -0.1f, 0}, const char* name = "Ground") {
        SceneObject& o = world.createObject(name);
        o.setPosition(center);
        o.addComponent<NavSurface>().setBox(size);
        return o;
    }

    SceneObject& obstacle(Vec3 center, Vec3 size, const char* name = "Block") {
        SceneObject& o = world.createObject(name);
        o.setPosition(center);
        o.addComponent<NavObstacle>().size = size;
        return o;
    }

    NavAgent& agent(Vec3 at, const char* name = "Walker") {
        SceneObject& o = world.createObject(name);
        o.setPosition(at);
        NavAgent& a = o.addComponent<NavAgent>();
        world.flushCreated();
        return a;
    }

    void build() {
        world.flushCreated();
        ASSERT_TRUE(nav.build(world));
    }

    // Adding 0.5 rounds to the nearest frame: half a second gives 30 frames even if the division
    // lands just below 30.
    void run(float seconds) { world.run(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

    // Steps frames until `done` holds (checked after each frame); false if it never did.
    bool runUntil(const std::function<bool()>& done, float maxSeconds, const std::function<void()>& eachFrame = {}) {
        // The frame count is rounded down. A limit shorter than one frame returns false without
        // asking done.
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            world.step(kFrame);
            if (eachFrame) eachFrame();
            if (done()) return true;
        }
        return false;
    }
};

// The path must be computed and present before its remaining distance counts. The speed test rules
// out an agent that is still rolling through its goal.
inline bool hasArrived(const NavAgent& a) {
    return !a.pathPending() && a.hasPath() && a.remainingDistance() <= a.stoppingDistance + 0.1f &&
           a.velocity().length() < 0.05f;
}

inline float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace navtest
