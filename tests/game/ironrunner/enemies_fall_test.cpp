// The enemies against the car as the builders make them: every enemy that can stand in the road
// falls to the car's own guns, a bat swing costs one hit however many of the car's colliders it
// passes through, a thug reaches a parked car from any side without shoving it, and a
// shooter's perfectly aimed missile strikes the car.

#include "combat_fixture.h"

#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/ironrunner/bat.h"
#include "game/ironrunner/character_ai.h"
#include "game/ironrunner/enemy.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/hit_flash.h"
#include "engine/render/effects.h"
#include "engine/render/renderers.h"
#include "game/ironrunner/world_builders.h"

#include <cmath>
#include <memory>

namespace CombatTest {
namespace {

using namespace Ironrunner;
using Campaign::Enemy;

class EnemiesFall : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        ground();
    }
    PlayerCar builtCar(Vec3 at = {}, float yaw = 0) {
        PlayerCar car = BuildPlayerCar(world, at, yaw, {false, false});
        world.flushCreated();
        return car;
    }
    SceneObject& thug(Vec3 at, float yaw = 0) {
        MeleeEnemyOptions options;
        options.withSound = false;
        options.patrolPoints = {at};
        return BuildMeleeEnemy(world, at, yaw, options);
    }
    SceneObject& soldier(Vec3 at, float yaw = 180) {
        ShooterEnemyOptions options;
        options.onFoot = true;
        options.withSound = false;
        SceneObject& s = BuildShooterEnemy(world, at, yaw, options);
        // As the campaign wires him: the player's fire reaches his own damage entry point.
        engine::Ref<Campaign::CharacterAI> ai(s.getComponent<Campaign::CharacterAI>());
        s.addComponent<FireTarget>().onDamage = [ai](int d) {
            if (ai) ai->GetDamage(d);
        };
        world.flushCreated();
        return s;
    }
    // Throws a projectile from `from` toward `to` at `speed`, without gravity.
    SceneObject& shoot(const ObjectTemplate& shot, Vec3 from, Vec3 to, float speed) {
        SceneObject& o = world.instantiate(shot, from, Quat::lookRotation(to - from));
        auto* body = o.getComponent<Rigidbody>();
        body->setUseGravity(false);
        body->setVelocity((to - from).normalized() * speed);
        return o;
    }
};

// A thug or a soldier standing in the road ahead, near or far: the car holds the trigger.
TEST_F(EnemiesFall, TheCarsMachineGunClearsAManStandingInTheRoad) {
    struct Case {
        const char* who;
        float ahead;
    };
    const Case cases[] = {{"thug", 5}, {"thug", 14}, {"thug", 35}, {"soldier", 6}, {"soldier", 40}};
    float x = -180;  // the ground reaches 200 m either way
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.who << " " << c.ahead << " m ahead");
        x += 60;
        PlayerCar car = builtCar({x, 0, 0});
        GunController& gun = ArmPlayerCar(world, car, {false});
        world.flushCreated();
        SceneObject& man = std::string(c.who) == "thug" ? thug({x, 0, c.ahead}, 180) : soldier({x, 0, c.ahead});
        buildNav();
        seconds(0.5f);
        Ref<SceneObject> alive(&man);
        int fired = 0;
        for (int i = 0; i < 60 * 4 && alive && alive->compareTag("Enemy"); ++i) {
            const int before = gun.Ammo_Machinegun;
            gun.Fire_MachineGun();
            fired += before - gun.Ammo_Machinegun;
            if (auto* ai = alive->getComponent<Campaign::CharacterAI>(); ai && ai->isExploded) break;
            frames(1);
        }
        const bool down = !alive || !alive->compareTag("Enemy") ||
                          (alive->getComponent<Campaign::CharacterAI>() && alive->getComponent<Campaign::CharacterAI>()->isExploded);
        EXPECT_TRUE(down) << "still standing after " << fired << " rounds";
        EXPECT_LE(fired, 30);
        world.destroy(*car.root);
        if (alive) world.destroy(*alive);
        frames(2);
    }
}

// A player missile blowing up on the road beside them: a thug dies of it, a soldier takes the
// blast once however many of his colliders it reaches.
TEST_F(EnemiesFall, APlayerMissilesBlastReachesThugsAndSoldiers) {
    SceneObject& t = thug({0, 0, 20});
    SceneObject& s = soldier({10, 0, 20});
    world.flushCreated();
    frames(1);
    const ObjectTemplate missile = MissileTemplate(false, {false});
    shoot(missile, {2, 4, 20}, {2, -1, 20}, 60);
    shoot(missile, {12, 4, 20}, {12, -1, 20}, 60);
    seconds(0.5f);
    EXPECT_TRUE(t.getComponent<FireTarget>()->isDead());
    EXPECT_FALSE(t.compareTag("Enemy")) << "a fallen thug is no longer a target";
    for (Collider* c : t.getComponentsInChildren<Collider>()) EXPECT_FALSE(c->enabled());
    EXPECT_EQ(s.getComponent<Campaign::CharacterAI>()->Health, 75);
    seconds(5);
    EXPECT_EQ(named("Bat Thug").size(), 0u) << "cleared away";
    EXPECT_EQ(errors(), 0);
}

// One swing passes through every collider of the car; only one of them counts. The next swing
// counts again.
TEST_F(EnemiesFall, OneSwingIsOneHitOnTheBuiltCar) {
    PlayerCar car = builtCar();
    SceneObject& t = thug({5, 0, 0});
    world.flushCreated();
    Enemy& e = *t.getComponent<Enemy>();
    auto* bat = e.batCollider->object().getComponent<Campaign::Bat>();
    std::vector<Collider*> body;
    for (Collider* c : car.root->getComponents<Collider>()) {
        if (!c->isTrigger()) body.push_back(c);
    }
    ASSERT_GE(body.size(), 2u);
    for (int swing = 1; swing <= 2; ++swing) {
        e.EnableBatCollider("on");
        for (Collider* c : body) bat->onTriggerEnter(*c);
        e.EnableBatCollider("off");
        EXPECT_EQ(car.controller->Health, 100 - 10 * swing) << "swing " << swing;
    }
}

// Head on, from the side and from behind: the thug stops within reach, swings, hurts the car and
// leaves it where it was parked.
TEST_F(EnemiesFall, AThugReachesAParkedCarFromAnySideWithoutShovingIt) {
    struct Case {
        const char* side;
        Vec3 from;
    };
    const Case cases[] = {{"front", {0, 0, 9}}, {"side", {8, 0, 0.5f}}, {"back", {0.5f, 0, -9}}};
    float x = -160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        x += 80;
        PlayerCar car = builtCar({x, 0, 0});
        SceneObject& t = thug(Vec3{x, 0, 0} + c.from);
        buildNav();
        seconds(1);  // the car settles on its springs
        const Vec3 parked = car.root->position();
        Enemy& e = *t.getComponent<Enemy>();
        int swings = 0;
        float last = e.lastAttackTime;
        for (int i = 0; i < 60 * 8; ++i) {
            frames(1);
            if (e.lastAttackTime != last) ++swings;
            last = e.lastAttackTime;
        }
        EXPECT_GE(swings, 2);
        EXPECT_LT(car.controller->Health, 100) << "no swing struck";
        EXPECT_GE(car.controller->Health, 100 - 10 * swings) << "more hits than swings";
        Vec3 moved = car.root->position() - parked;
        moved.y = 0;
        EXPECT_LT(moved.length(), 0.3f) << "the thug shoved the car";
        world.destroy(*car.root);
        world.destroy(t);
        frames(2);
    }
}

// A shooter with Accuracy 10 aims exactly 1.5 m above the car's origin: that point must be the
// car, so every such missile strikes it.
TEST_F(EnemiesFall, PerfectlyAimedMissilesStrikeTheBuiltCar) {
    PlayerCar car = builtCar();
    car.controller->Health = 10000;
    ShooterEnemyOptions options;
    options.withSound = false;
    options.range = 150;
    SceneObject& truck = BuildShooterEnemy(world, {0, 0, 70}, 180, options);
    EnemyAI& ai = *truck.getComponent<EnemyAI>();
    ai.Accuracy = 10;
    ai.Firing_Interval = 1;
    auto fired = std::make_shared<int>(0);
    ObjectTemplate missile = ai.EnemyMissile;
    ai.EnemyMissile = {missile.name, [missile, fired](SceneObject& o) {
                           missile.build(o);
                           ++*fired;
                       }};
    world.flushCreated();
    seconds(12.5f);
    ASSERT_GE(*fired, 10);
    const int hits = (10000 - car.controller->Health) / 25;
    std::printf("accuracy 10: %d of %d missiles struck the built car\n", hits, *fired);
    // The last one may still be on its way.
    EXPECT_GE(hits, *fired - 1);
}

// What a hit looks like: a tracer long enough to see, the struck enemy lit up for a moment and
// then its own paint again, and a blast where it dies.
TEST_F(EnemiesFall, AHitShowsOnTheEnemyAndAKillBlowsUp) {
    const ObjectTemplate bullet = MachineGunBulletTemplate({false});
    SceneObject& round = world.instantiate(bullet, {0, 1, 0}, Quat::identity());
    EXPECT_NE(round.getComponent<engine::Trail>(), nullptr) << "a tracer tail";
    Vec3 lo, hi;
    ASSERT_NE(round.getComponent<engine::MeshRenderer>(), nullptr);
    const engine::Bounds b = round.getComponent<engine::MeshRenderer>()->worldBounds();
    lo = b.min;
    hi = b.max;
    EXPECT_GE(hi.z - lo.z, 1.0f) << "a streak, not a speck";
    world.destroy(round);

    SceneObject& t = thug({0, 0, 20});
    world.flushCreated();
    frames(1);
    auto* someRenderer = t.getComponentsInChildren<engine::MeshRenderer>().front();
    const engine::MaterialRef own = someRenderer->sharedMaterials().front();
    shoot(bullet, {0, 1.2f, 12}, {0, 1.2f, 20}, 80);
    for (int i = 0; i < 30 && !t.getComponent<HitFlash>(); ++i) frames(1);
    HitFlash* flash = t.getComponent<HitFlash>();
    ASSERT_NE(flash, nullptr) << "the bullet struck";
    EXPECT_TRUE(flash->flashing());
    EXPECT_NE(someRenderer->sharedMaterials().front(), own);
    seconds(0.2f);
    EXPECT_FALSE(flash->flashing());
    EXPECT_EQ(someRenderer->sharedMaterials().front(), own) << "its own paint is back";

    t.getComponent<FireTarget>()->GetDamage(100);
    frames(1);
    EXPECT_FALSE(named("Missile Explosion").empty()) << "a kill blows up";
}

}  // namespace
}  // namespace CombatTest
