#pragma once
// A headless world for the combat tests: the game's services, flat ground to shoot at and walk
// on, a stand-in for the player's car, and projectile templates whose copies are easy to count.

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "game/common/services.h"
#include "game/ironrunner/bullet_script.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/missile_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CombatTest {

using namespace engine;
using Ironrunner::CarController;

inline AudioClipRef TestClip(const char* name = "test clip") {
    return AudioClip::fromFloat(name, 8000, std::vector<float>(8000, 0.1f));
}

class CombatFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        Random::seed(20261223);
        game::installServices(world, {});
        physics = world.service<PhysicsService>();
        nav = world.service<NavigationService>();
    }

    // 400 m of flat ground tagged "Ground", top at y = 0; walkable once buildNav() ran.
    SceneObject& ground() {
        SceneObject& g = world.createObject("Ground");
        g.setTag("Ground");
        g.setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>(Vec3{400, 1, 400});
        g.addComponent<NavSurface>().setBox({400, 1, 400});
        world.flushCreated();
        return g;
    }
    void buildNav() {
        world.flushCreated();
        ASSERT_TRUE(nav->build(world));
    }

    // The player's car as far as enemies and projectiles care: tagged "Car", a body that
    // stays where it is put (or, `dynamic`, rests on the ground under physics), a box to hit
    // and the car controller with its health.
    CarController& car(Vec3 position, bool dynamic = false) {
        SceneObject& o = world.createObject("Car");
        o.setTag("Car");
        o.setPosition(position);
        o.addComponent<BoxCollider>(Vec3{2, 1.5f, 4}).setCenter({0, 0.75f, 0});
        o.addComponent<Rigidbody>(1200.0f).setKinematic(!dynamic);
        CarController& c = o.addComponent<CarController>();
        world.flushCreated();
        return c;
    }

    // A projectile stand-in: a body without gravity whose copies are named `name`.
    static ObjectTemplate countedShot(const std::string& name) {
        return {name, [](SceneObject& o) {
                    o.addComponent<SphereCollider>(0.1f);
                    o.addComponent<Rigidbody>(1.0f).setUseGravity(false);
                }};
    }
    // A real projectile template whose impact effect is a lasting counted object named
    // `blast` (the real effects clear themselves away once their particles die).
    static ObjectTemplate withCountedBlast(ObjectTemplate shot, const std::string& blast) {
        return {shot.name, [shot, blast](SceneObject& o) {
                    shot.build(o);
                    if (auto* m = o.getComponent<Ironrunner::MissileScript>()) m->explosionTemplate = countedShot(blast);
                    if (auto* b = o.getComponent<Ironrunner::BulletScript>()) b->explosionTemplate = countedShot(blast);
                }};
    }
    std::vector<SceneObject*> named(const std::string& name) const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world.objects()) {
            if (o->name == name && !o->isDestroyed()) out.push_back(o);
        }
        return out;
    }
    SceneObject& tagged(const std::string& name, const std::string& tag, Vec3 position, Vec3 size = {1, 1, 1}) {
        SceneObject& o = world.createObject(name);
        o.setTag(tag);
        o.setPosition(position);
        o.addComponent<BoxCollider>(size);
        world.flushCreated();
        return o;
    }
    int warningsContaining(std::string_view part) const {
        int n = 0;
        for (const auto& line : Log::history()) {
            n += line.level == LogLevel::Warning && line.text.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    int errors() const {
        int n = 0;
        for (const auto& line : Log::history()) n += line.level == LogLevel::Error ? 1 : 0;
        return n;
    }

    void frames(int n) { world.run(n, 1.0f / 60.0f); }
    void seconds(float s) { world.run(int(s * 60.0f + 0.5f), 1.0f / 60.0f); }

    World world;
    PhysicsService* physics = nullptr;
    NavigationService* nav = nullptr;
};

}  // namespace CombatTest
