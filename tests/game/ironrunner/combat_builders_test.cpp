/*
 * Builds breakables, melee and missile-firing enemies and the player's armed car, then checks that
 * they behave as the rest of the game expects. A test makes its objects, calls flushCreated() or
 * buildNav() so that they are live, hits them with a thrown projectile or a direct call, and reads
 * back health, colliders and kinematic flags. Bodies are the measure of destruction: a kinematic
 * one still stands, a free one has come loose. Physics moves only when a test runs frames() or
 * seconds(), so positions and counts are read between known steps.
 */
#include "game/ironrunner/combat_builders.h"

#include "combat_fixture.h"
#include "game/common/clip_factory.h"
#include "game/ironrunner/character_ai.h"
#include "game/ironrunner/bat.h"
#include "game/ironrunner/enemy.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/natural_ai.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/world_builders.h"

namespace CombatTest {
namespace {

using namespace Ironrunner;
namespace rig = game::rig;

class BuildersFixture : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        ground();
    }
    // Throws a projectile from `from` toward `to` at `speed`.
    SceneObject& shoot(const ObjectTemplate& shot, Vec3 from, Vec3 to, float speed) {
        // The direction comes from to - from, so the two points must differ. From {0, 1, 0} to {0,
        // 1, 20} at 60 the velocity is {0, 0, 60}, and the target is reached after a third of a
        // second.
        SceneObject& o = world.instantiate(shot, from, Quat::lookRotation(to - from));
        auto* body = o.getComponent<Rigidbody>();
        body->setUseGravity(false);
        body->setVelocity((to - from).normalized() * speed);
        return o;
    }
    static std::vector<Collider*> collidersOf(SceneObject& root) {
        return root.getComponentsInChildren<Collider>(true);
    }
};

TEST_F(BuildersFixture, BreakablesCarryTheTagsTheirProjectileRulesLookFor) {
    struct Case {
        BreakableKind kind;
        const char* tag;
        RadarTargetType radar;
        bool natural;
    };
    const Case cases[] = {
        {BreakableKind::Crate, "Collapsable", RadarTargetType::Building, false},
        {BreakableKind::Wall, "Collapsable", RadarTargetType::Building, false},
        {BreakableKind::Tree, "Natural", RadarTargetType::Natural, true},
        {BreakableKind::Rock, "Natural", RadarTargetType::Rock, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SceneObject& b = BuildBreakable(world, c.kind, {x += 20, 0, 0}, 30, {2, 2, 1});
        world.flushCreated();
        ASSERT_NE(b.getComponent<RadarItem>(), nullptr);
        EXPECT_EQ(b.getComponent<RadarItem>()->TargetType, c.radar);
        // Counted so that a breakable with all its colliders off cannot pass by skipping the whole
        // loop.
        int live = 0;
        for (Collider* col : collidersOf(b)) {
            if (!col->enabled()) continue;  // pieces that only count once burst
            ++live;
            EXPECT_EQ(col->object().tag(), c.tag) << col->object().name;
            if (c.natural) {
                EXPECT_NE(col->object().getComponent<NaturalAI>(), nullptr);
            } else {
                Rigidbody* body = col->object().getComponent<Rigidbody>();
                ASSERT_NE(body, nullptr);
                EXPECT_TRUE(body->isKinematic());  // stands until something knocks it over
            }
        }
        EXPECT_GE(live, 1);
        // Resting where it was put: nothing falls over by itself.
        seconds(1);
        for (Rigidbody* body : b.getComponentsInChildren<Rigidbody>()) EXPECT_TRUE(body->isKinematic());
    }
}

TEST_F(BuildersFixture, MissileBlowsAWallApartAndHurtsATree) {
    SceneObject& wall = BuildBreakable(world, BreakableKind::Wall, {0, 0, 20}, 0, {4, 2, 0.4f});
    SceneObject& tree = BuildBreakable(world, BreakableKind::Tree, {40, 0, 20}, 0);
    world.flushCreated();
    ObjectTemplate missile = MissileTemplate(false, {false});
    shoot(missile, {0, 1, 0}, {0, 1, 20}, 60);
    shoot(missile, {40, 1.5f, 0}, {40, 1.5f, 20}, 60);
    seconds(1);
    // One missile must loosen the whole wall, so the free blocks are compared with all of them
    // rather than with zero.
    int toppled = 0, blocks = 0;
    for (Rigidbody* body : wall.getComponentsInChildren<Rigidbody>()) {
        ++blocks;
        toppled += body->isKinematic() ? 0 : 1;
    }
    EXPECT_EQ(toppled, blocks);
    EXPECT_EQ(tree.getComponent<NaturalAI>()->Health, 75);
}

TEST_F(BuildersFixture, TreeBurstsIntoItsPieces) {
    SceneObject& tree = BuildBreakable(world, BreakableKind::Tree, {0, 0, 0}, 0);
    world.flushCreated();
    tree.getComponent<NaturalAI>()->GetDamage(100);
    // Read with no frame in between: GetDamage() itself frees the bodies and switches on the
    // hulls, including any that were off while the tree stood.
    for (Rigidbody* body : tree.getComponentsInChildren<Rigidbody>()) EXPECT_FALSE(body->isKinematic());
    for (Collider* c : collidersOf(tree)) EXPECT_TRUE(c->enabled());
    seconds(1);
    // Each piece is a body of its own now, its hull moving with it.
    for (Collider* c : collidersOf(tree)) {
        EXPECT_EQ(c->attachedRigidbody(), c->object().getComponent<Rigidbody>()) << c->object().name;
    }
    EXPECT_EQ(errors(), 0);
}

TEST_F(BuildersFixture, MeleeEnemyIsRiggedForItsClips) {
    MeleeEnemyOptions options;
    options.withSound = false;
    car({60, 0, 60});
    SceneObject& thug = BuildMeleeEnemy(world, {0, 0, 0}, 90, options);
    buildNav();
    frames(1);
    EXPECT_EQ(thug.tag(), "Enemy");
    for (const char* path : {rig::kBody, rig::kHead, rig::kArmLeft, rig::kArmRight, rig::kLegLeft, rig::kLegRight}) {
        EXPECT_NE(thug.findChild(path), nullptr) << path;
    }
    auto* enemy = thug.getComponent<Campaign::Enemy>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->agent);
    EXPECT_TRUE(enemy->animator);
    ASSERT_TRUE(enemy->batCollider);
    EXPECT_TRUE(enemy->batCollider->isTrigger());
    // The bat is off at rest; a swing switches it on and off through EnableBatCollider(). Left on,
    // it could hurt the car without a swing.
    EXPECT_FALSE(enemy->batCollider->enabled());
    EXPECT_NE(enemy->batCollider->object().getComponent<Campaign::Bat>(), nullptr);
    EXPECT_TRUE(enemy->batCollider->object().isChildOf(*thug.findChild(rig::kArmRight)));
    EXPECT_EQ(thug.getComponent<RadarItem>()->TargetType, RadarTargetType::Enemy);
    EXPECT_EQ(warningsContaining("no patrol points"), 1);
}

// The missile leaves from above the shooter's own body, whichever way its launcher points.
TEST_F(BuildersFixture, ShootersClearTheirOwnBody) {
    struct Case {
        bool onFoot;
        Vec3 car;
    };
    // The shooter is built with yaw 0, so the car lies 60 m ahead or 60 m behind. Both are beyond
    // the 30 m inside which these enemies hold their fire.
    const Case cases[] = {{false, {0, 0, 60}}, {false, {0, 0, -60}}, {true, {0, 0, 60}}, {true, {0, 0, -60}}};
    // The box from car() spans y 0 to 1.5, and a perfect aim is 1.5 m above the car's origin,
    // right at its top edge. The second box spans 0 to 3, which puts that point at half height.
    CarController& theCar = car({0, 0, 0});
    // Taller than the stand-in's box, so a perfectly aimed missile meets it squarely.
    theCar.object().addComponent<BoxCollider>(Vec3{2, 3, 4}).setCenter({0, 1.5f, 0});
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.onFoot ? "soldier" : "truck") << " car z " << c.car.z);
        // Each case has a place of its own at x = 300, 600, 900 and 1200, past the edge of the
        // slab, so there is no ground for a missile to strike.
        x += 300;
        ShooterEnemyOptions options;
        options.onFoot = c.onFoot;
        options.withSound = false;
        SceneObject& s = BuildShooterEnemy(world, {x, 0, 0}, 0, options);
        theCar.object().setPosition({x + c.car.x, 0, c.car.z});
        theCar.Health = 100;
        world.flushCreated();
        // A truck carries EnemyAI and a soldier CharacterAI, so this is called for both and
        // returns on the one that is null. Backdating the last shot makes the next one due at
        // once, Accuracy 10 removes the spread, and the counted blast stays in place to be
        // measured.
        auto ready = [](auto* ai) {
            if (!ai) return;
            ai->LastFiring_Time = -10;
            ai->Accuracy = 10;
            ai->EnemyMissile = withCountedBlast(ai->EnemyMissile, "Blast");
        };
        ready(s.getComponent<EnemyAI>());
        ready(s.getComponent<Campaign::CharacterAI>());
        frames(1);
        ASSERT_EQ(named("Enemy Missile").size(), 1u);
        seconds(1.5f);
        EXPECT_TRUE(named("Enemy Missile").empty());
        auto blasts = named("Blast");
        ASSERT_EQ(blasts.size(), 1u);
        // A missile that struck its own shooter would burst within a few metres of it; the car's
        // near face is 58 m away.
        EXPECT_GT(Vec3::distance(blasts[0]->position(), s.position()), 40.0f);
        EXPECT_EQ(theCar.Health, 75);
        // The counted blast does not clear itself away, so it is removed here or the next case
        // would find two.
        world.destroy(s);
        world.destroy(*blasts[0]);
        frames(1);
    }
}

TEST_F(BuildersFixture, KilledTruckFallsApart) {
    SceneObject& truck = BuildShooterEnemy(world, {0, 0, 0}, 0, {{}, 120, false, false});
    buildNav();
    frames(1);
    EnemyAI& ai = *truck.getComponent<EnemyAI>();
    ai.GetDamage(100);
    int pieces = 0;
    for (Rigidbody* body : truck.getComponentsInChildren<Rigidbody>()) {
        ++pieces;
        EXPECT_FALSE(body->isKinematic());
    }
    EXPECT_GE(pieces, 6);
    EXPECT_FALSE(ai.SpritePointer->activeSelf());
    for (const auto& c : ai.colliders) EXPECT_TRUE(c->enabled());
    seconds(2);
    EXPECT_EQ(errors(), 0);
}

// The player's fire looks for EnemyAI, so a soldier is hurt only once a level wires him.
TEST_F(BuildersFixture, SoldierIsHurtByBulletsOnlyWhenWired) {
    ShooterEnemyOptions options;
    options.onFoot = true;
    options.withSound = false;
    SceneObject& plain = BuildShooterEnemy(world, {0, 0, 20}, 0, options);
    SceneObject& wired = BuildShooterEnemy(world, {20, 0, 20}, 0, options);
    WireCharacterDamage(wired);
    world.flushCreated();
    ObjectTemplate bullet = MachineGunBulletTemplate({false});
    // Ref turns false when its object is destroyed, so the bullets can still be asked about after
    // they have struck; a plain reference would dangle.
    Ref<SceneObject> first(&shoot(bullet, {0, 1, 10}, {0, 1, 20}, 60));
    Ref<SceneObject> second(&shoot(bullet, {20, 1, 10}, {20, 1, 20}, 60));
    seconds(0.5f);
    EXPECT_EQ(plain.getComponent<Campaign::CharacterAI>()->Health, 100);
    // The one bullet takes 5: 100 - 5 = 95.
    EXPECT_EQ(wired.getComponent<Campaign::CharacterAI>()->Health, 95);
    // Both bullets struck an "Enemy" and ended there (a bullet that meets anything else flies on).
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

TEST_F(BuildersFixture, ArmedCarFiresClearOfItsOwnBody) {
    PlayerCar car = BuildPlayerCar(world, {0, 0.5f, 0}, 0, {false, false});
    GunController& gun = ArmPlayerCar(world, car, {false});
    gun.Bullet_Missile = withCountedBlast(gun.Bullet_Missile, "Blast");
    gun.Bullet_Machinegun = withCountedBlast(gun.Bullet_Machinegun, "Blast");
    world.flushCreated();
    ASSERT_EQ(GunController::Instance.get(), &gun);
    ASSERT_EQ(gun.FiringPoints_Missiles.size(), 2u);
    seconds(1);  // settle on the wheels
    // Jumps the clock without running a frame: the car stays as it settled, while 10 s have gone
    // by for the wait between shots.
    world.time().time += 10;
    gun.Fire_MachineGun();
    gun.Fire_Missile();
    // More than 20 m in 0.3 s needs over 66 m/s on average, so a projectile slowed or stopped by
    // the car's own body would fall short.
    seconds(0.3f);
    // Neither projectile struck the car it left from.
    auto missiles = named("Missile");
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_GT(missiles[0]->position().z - car.root->position().z, 20.0f);
    EXPECT_TRUE(named("Blast").empty());
    auto bullets = named("Machinegun Bullet");
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_GT(bullets[0]->position().z - car.root->position().z, 20.0f);
    EXPECT_EQ(car.controller->Health, 100);
}

// The car as its builder makes it is what enemy missiles and bats recognise.
TEST_F(BuildersFixture, BuiltCarTakesEnemyMissilesAndBats) {
    PlayerCar car = BuildPlayerCar(world, {0, 0.5f, 0}, 0, {false, false});
    world.flushCreated();
    seconds(1);
    // Read after the car has dropped from 0.5 m and settled, so the missile is aimed at where it
    // really stands. It starts 30 m behind and covers that in about 0.43 s.
    Vec3 at = car.root->position();
    shoot(MissileTemplate(true, {false}), at + Vec3{0, 1.2f, -30}, at + Vec3{0, 1.0f, 0}, 70);
    seconds(1);
    EXPECT_EQ(car.controller->Health, 75);

    SceneObject& batObject = world.createObject("Bat");
    batObject.addComponent<BoxCollider>().setTrigger(true);
    auto& bat = batObject.addComponent<Campaign::Bat>();
    world.flushCreated();
    int hits = 0;
    // The bat's trigger is called by hand with the car's solid colliders one after another. At
    // least one must cost health; how many more do is left open, since a swing may count once
    // however many it passes through.
    for (Collider* c : car.root->getComponentsInChildren<Collider>()) {
        if (c->isTrigger()) continue;
        int before = car.controller->Health;
        bat.onTriggerEnter(*c);
        hits += car.controller->Health < before ? 1 : 0;
    }
    EXPECT_GE(hits, 1);
}

}  // namespace
}  // namespace CombatTest
