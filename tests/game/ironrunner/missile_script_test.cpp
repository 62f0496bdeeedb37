/*
 * Blows up missiles beside enemies, trees, crates and the car, and checks who loses health, what
 * topples and what becomes of the missile and its smoke trail. Most tests place the targets first,
 * then make a missile and pass it a hand-made contact through `strike`, so the outcome depends on
 * the struck object's tag and on the distances alone. The last test lets physics bring about the
 * hit. A hit costs 25 health, so a target starting at 100 ends at 75.
 */
#include "game/ironrunner/missile_script.h"

#include "combat_fixture.h"
#include "engine/render/effects.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/natural_ai.h"

namespace CombatTest {
namespace {

using Ironrunner::EnemyAI;
using Ironrunner::MissileScript;
using Ironrunner::NaturalAI;

// A blast point at the origin with things standing around it.
class MissileFixture : public CombatFixture {
protected:
    MissileScript& missile(bool enemy, Vec3 at = {0, 0.5f, 0}) {
        SceneObject& o = world.createObject("Missile");
        o.setPosition(at);
        o.addComponent<SphereCollider>(0.1f);
        // Gravity is off so that the missile stays at the chosen blast point while frames run.
        o.addComponent<Rigidbody>(2.0f).setUseGravity(false);
        SceneObject& trail = world.createObject("Trail", &o);
        trail.setLocalPosition({0, 0, -0.5f});
        trail.addComponent<ParticleEffect>();
        auto& m = o.addComponent<MissileScript>();
        m.explosionTemplate = countedShot("Blast");
        m.particle_following = Ref<SceneObject>(&trail);
        m.isEnemyMissile = enemy;
        world.flushCreated();
        return m;
    }
    EnemyAI& enemyAt(Vec3 at) {
        SceneObject& o = tagged("Enemy", "Enemy", at);
        auto& ai = o.addComponent<EnemyAI>();
        world.flushCreated();
        return ai;
    }
    NaturalAI& naturalAt(Vec3 at) {
        SceneObject& o = tagged("Tree", "Natural", at);
        auto& n = o.addComponent<NaturalAI>();
        world.flushCreated();
        return n;
    }
    Rigidbody& collapsableAt(Vec3 at) {
        SceneObject& o = tagged("Crate", "Collapsable", at);
        auto& b = o.addComponent<Rigidbody>(10.0f);
        // The crate starts held in place, with gravity off as well; being toppled shows as both
        // settings flipped.
        b.setKinematic(true);
        b.setUseGravity(false);
        world.flushCreated();
        return b;
    }
    void strike(MissileScript& m, SceneObject& other) {
        // Objects were placed by setting their transforms, so physics must take over the new
        // positions before the blast searches its surroundings.
        physics->syncTransforms();
        Contact c;
        c.object = &other;
        c.collider = other.getComponent<Collider>();
        m.onContactEnter(c);
    }
};

TEST_F(MissileFixture, GroundHitHurtsEverythingWithinFive) {
    SceneObject& floor = ground();
    EnemyAI& near = enemyAt({3, 0.5f, 0});
    // With 4.4 and 6.5 units from the blast, these two lie on either side of the reach of five.
    EnemyAI& edge = enemyAt({0, 0.5f, 4.4f});
    EnemyAI& far = enemyAt({-6.5f, 0.5f, 0});
    NaturalAI& tree = naturalAt({0, 0.5f, -3});
    // Two tagged colliders of one enemy in reach: two blasts.
    EnemyAI& wide = enemyAt({-3, 0.5f, 0});
    wide.object().addComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f}).setCenter({0, 1, 0});
    world.flushCreated();

    MissileScript& m = missile(false);
    strike(m, floor);
    EXPECT_EQ(near.Health, 75);
    EXPECT_EQ(edge.Health, 75);
    EXPECT_EQ(far.Health, 100);
    EXPECT_EQ(tree.Health, 75);
    // One blast of 25 for each of its two colliders: 100 - 2 x 25.
    EXPECT_EQ(wide.Health, 50);
    EXPECT_EQ(named("Blast").size(), 1u);
    EXPECT_TRUE(m.object().isDestroyed());
}

TEST_F(MissileFixture, CollapsableHitTopplesAroundButHurtsNobody) {
    SceneObject& wall = tagged("Wall", "Collapsable", {0, 0.5f, 0.8f});
    EnemyAI& bystander = enemyAt({2, 0.5f, 0});
    // At 6 units this crate is beyond the reach that hurts, yet it topples, so toppling reaches
    // further; the one at 12 stays put.
    Rigidbody& close = collapsableAt({0, 0.5f, 6});
    Rigidbody& far = collapsableAt({0, 0.5f, 12});
    MissileScript& m = missile(false);
    strike(m, wall);
    EXPECT_EQ(bystander.Health, 100);
    EXPECT_FALSE(close.isKinematic());
    EXPECT_TRUE(close.useGravity());
    EXPECT_TRUE(far.isKinematic());
    EXPECT_EQ(named("Blast").size(), 1u);
}

// Every case still explodes and destroys the missile; only the damage differs.
TEST_F(MissileFixture, WhoGetsHurtByWhichMissile) {
    struct Case {
        const char* what;
        bool enemyMissile;
        const char* struckTag;
        bool struckHasEnemyAI;
        int carHealth, enemyHealth;
    };
    // The player's missile also hurts an enemy two units from the struck one, since the blast
    // spreads, but a direct hit does not count twice. The enemy's missile hurts only a car it
    // strikes itself: on the ground three units away it costs nothing.
    const Case cases[] = {
        {"player missile on an enemy", false, "Enemy", true, 100, 75},
        {"player missile on an enemy's collider without EnemyAI", false, "Enemy", false, 100, 75},
        {"player missile on the car", false, "Car", false, 100, 100},
        {"player missile on an untagged wall", false, "Untagged", false, 100, 100},
        {"enemy missile on the car", true, "Car", false, 75, 100},
        {"enemy missile on the ground by the car", true, "Ground", false, 100, 100},
        {"enemy missile on an enemy", true, "Enemy", true, 100, 100},
    };
    CarController& theCar = car({3, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same car serves all the cases, so damage from the one before must be taken back.
        theCar.Health = 100;
        EnemyAI& enemy = enemyAt({-2, 0.5f, 0});
        SceneObject& struck = c.struckHasEnemyAI ? enemy.object() : tagged("Struck", c.struckTag, {0, 0.5f, 1});
        size_t blasts = named("Blast").size();
        MissileScript& m = missile(c.enemyMissile);
        strike(m, struck);
        EXPECT_EQ(theCar.Health, c.carHealth);
        EXPECT_EQ(enemy.Health, c.enemyHealth);
        EXPECT_EQ(named("Blast").size(), blasts + 1);
        EXPECT_TRUE(m.object().isDestroyed());
        world.destroy(enemy.object());
        // In some cases the struck object is the enemy itself, which must not be destroyed a
        // second time. The frame that follows lets both really go, so that they are not within
        // reach of the next blast.
        if (&struck != &enemy.object()) world.destroy(struck);
        frames(1);
    }
}

TEST_F(MissileFixture, OnlyTheFirstContactCounts) {
    SceneObject& floor = ground();
    EnemyAI& enemy = enemyAt({1, 0.5f, 0});
    MissileScript& m = missile(false);
    strike(m, floor);
    // The missile is only marked as destroyed at this point, so a second contact can still arrive.
    // If it counted, the enemy would drop to 50 and there would be two blasts.
    strike(m, enemy.object());
    EXPECT_EQ(enemy.Health, 75);
    EXPECT_EQ(named("Blast").size(), 1u);
}

TEST_F(MissileFixture, SmokeTrailStaysWhereTheMissileBlewUpAndFades) {
    SceneObject& floor = ground();
    MissileScript& m = missile(false, {4, 2, 7});
    SceneObject& trail = *m.particle_following;
    Vec3 where = trail.position();
    // This reference becomes null once the trail is destroyed, so the checks after the world has
    // run go through it and not through `trail`.
    Ref<SceneObject> trailRef(&trail);
    strike(m, floor);
    // The trail must leave its parent before the missile goes, or it would be destroyed along with
    // it.
    EXPECT_EQ(trail.parent(), nullptr);
    EXPECT_LT(Vec3::distance(trail.position(), where), 1e-4f);
    EXPECT_FALSE(trail.getComponent<ParticleEffect>()->isPlaying());
    frames(1);
    EXPECT_TRUE(trailRef);  // outlives the missile
    seconds(MissileScript::kTrailFadeSeconds + 0.2f);
    EXPECT_FALSE(trailRef);
}

// A flight end to end: the enemy missile from the real template, thrown at the car.
TEST_F(MissileFixture, EnemyMissileFlightHurtsTheCar) {
    ground();
    CarController& theCar = car({0, 0, 40});
    // The template's own blast is swapped for a counted one, so that the single explosion can be
    // found by name at the end.
    SceneObject& shot = world.instantiate(withCountedBlast(Ironrunner::MissileTemplate(true, {false}), "Blast"), {0, 1.2f, 0},
                                          Quat::lookRotation({0, 0, 1}));
    shot.getComponent<Rigidbody>()->addForce(shot.forward() * 140.0f, ForceMode::Impulse);
    seconds(1.5f);
    EXPECT_EQ(theCar.Health, 75);
    EXPECT_TRUE(named("Enemy Missile").empty());
    EXPECT_EQ(named("Blast").size(), 1u);
}

}  // namespace
}  // namespace CombatTest
