/*
 * Steps a world at a fixed 0.05 s and lets tests read back what the animation code did to it.
 * Fader keeps the last values pushed into it, Receiver keeps event calls in the order they came,
 * and both are looked at after run() returns.
 */
#pragma once
// Shared pieces of the animation tests: a world with the animation service, an image-like
// component that takes animated values, and a receiver of animation events.

#include "engine/anim/animation_player.h"
#include "engine/anim/animation_service.h"
#include "engine/anim/animator.h"
#include "engine/core/animatable.h"
#include "engine/core/world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace animtest {

using namespace engine;

struct Fader : Component, Animatable {
    // Outside the 0 to 1 that the tests animate, so a value that was never set stands out.
    float alpha = -1;
    Color color{};
    bool setAnimatedFloat(std::string_view property, float value) override {
        // False tells the caller that this component has no such property.
        if (property != "alpha") return false;
        alpha = value;
        return true;
    }
    bool setAnimatedColor(std::string_view property, Color value) override {
        if (property != "color") return false;
        color = value;
        return true;
    }
};

struct Receiver : Component {
    std::vector<std::string> calls;
    void EnableBatCollider(std::string state) { calls.push_back("EnableBatCollider(" + state + ")"); }
    void Footstep() { calls.push_back("Footstep"); }
    static void registerOperations(OperationTableBuilder<Receiver>& ops) {
        ops.addWithString("EnableBatCollider", &Receiver::EnableBatCollider);
        ops.add("Footstep", &Receiver::Footstep);
    }
};

struct AnimWorld : ::testing::Test {
    static constexpr float kDt = 0.05f;
    World world;
    AnimationService& anim = world.addService<AnimationService>();

    // Rounded, not cut off: a quotient that lands just under a whole number would otherwise lose a
    // step.
    void run(float seconds) { world.run(int(std::lround(seconds / kDt)), kDt); }
    static float yawOf(const SceneObject& o) {
        float y = o.localEulerAngles().y;
        // Maps 0..360 to a signed turn, e.g. 350 becomes -10.
        return y > 180 ? y - 360 : y;
    }
};

}  // namespace animtest
