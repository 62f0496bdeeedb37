/*
 * Each test gets a fresh World in SetUp and loses it in TearDown; the helpers fill it, flush the
 * new components and return references that are valid while the object exists. Tests advance time
 * in whole fixed steps through steps() and seconds(). Recorder counts the hook calls that result,
 * and warningsContaining() searches the log history gathered since SetUp.
 */
#pragma once
// A world with a physics service and helpers to build small scenes.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <memory>

namespace kr_test {

using namespace engine;

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>();
        physics = &world->addService<PhysicsService>();
        // The history is shared by all tests in the process, so warnings left by an earlier one
        // would spoil the counts.
        Log::clearHistory();
    }
    // The service goes with the world, so physics must not be used after this.
    void TearDown() override { world.reset(); }

    float dt() const { return world->time().fixedDeltaTime; }
    // One physics step per frame.
    void steps(int n) { world->run(n, world->time().fixedDeltaTime); }
    // Adding a half rounds to the nearest step: 1 s at 0.02 s gives 50, even if the division lands
    // just under it.
    void seconds(float s) { steps(int(s / dt() + 0.5f)); }

    // The position is the centre of the box. A mass of 0 adds no Rigidbody, which makes the box
    // fixed scenery.
    SceneObject& box(const std::string& name, Vec3 position, Vec3 size, float mass = 0, Quat rotation = {}) {
        SceneObject& o = world->createObject(name);
        o.setPositionAndRotation(position, rotation);
        o.addComponent<BoxCollider>(size);
        if (mass > 0) o.addComponent<Rigidbody>(mass);
        world->flushCreated();
        return o;
    }
    SceneObject& sphere(const std::string& name, Vec3 position, float radius, float mass = 0) {
        SceneObject& o = world->createObject(name);
        o.setPosition(position);
        o.addComponent<SphereCollider>(radius);
        if (mass > 0) o.addComponent<Rigidbody>(mass);
        world->flushCreated();
        return o;
    }
    // One unit thick and centred at -0.5, so the top face lies at y 0.
    SceneObject& ground(float size = 200) { return box("Ground", {0, -0.5f, 0}, {size, 1, size}); }
    SceneObject& trigger(const std::string& name, Vec3 position, Vec3 size) {
        SceneObject& o = world->createObject(name);
        o.setPosition(position);
        o.addComponent<BoxCollider>(size).setTrigger(true);
        world->flushCreated();
        return o;
    }

    std::unique_ptr<World> world;
    PhysicsService* physics = nullptr;
};

// Counts what the physics hooks deliver to its object.
struct Recorder : Component {
    int contactEnter = 0, contactStay = 0, contactExit = 0;
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    Contact lastContact;
    Collider* lastTrigger = nullptr;

    void onContactEnter(const Contact& c) override {
        ++contactEnter;
        lastContact = c;
    }
    void onContactStay(const Contact& c) override {
        ++contactStay;
        lastContact = c;
    }
    // Leaves lastContact as the latest enter or stay set it.
    void onContactExit(const Contact&) override { ++contactExit; }
    void onTriggerEnter(Collider& c) override {
        ++triggerEnter;
        lastTrigger = &c;
    }
    void onTriggerStay(Collider&) override { ++triggerStay; }
    void onTriggerExit(Collider& c) override {
        ++triggerExit;
        lastTrigger = &c;
    }
};

// Counts log entries, not occurrences: a warning that holds the text twice adds one. The match is
// case-sensitive.
inline int warningsContaining(std::string_view text) {
    int n = 0;
    for (const auto& l : Log::history()) {
        if (l.level == LogLevel::Warning && l.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace kr_test
