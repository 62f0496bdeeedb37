/*
 * Checks what a bullet does to the thing it strikes: the tag of the struck object chooses the
 * response, and the components on that object take the damage or are set loose. Most tests leave
 * the physics out. They place a bullet, fill in a Contact by hand, pass it to onContactEnter and
 * then read health, body flags and the number of effects by name. The last test fires a real
 * bullet template, so its contacts come from the simulation. Loops reuse one world, so each case
 * keeps apart from or clears away what earlier ones left.
 */
#include "game/ironrunner/bullet_script.h"

#include "combat_fixture.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/natural_ai.h"

namespace CombatTest {
namespace {

using Ironrunner::BulletScript;
using Ironrunner::EnemyAI;
using Ironrunner::NaturalAI;

class BulletFixture : public CombatFixture {
protected:
    // The bullet has no gravity, so it stays where it is put while frames run. Its effect is a
    // template named "Spark", which lets a test count impacts by name. The flush makes the new
    // components ready before a contact is delivered.
    BulletScript& bullet(Vec3 at) {
        SceneObject& o = world.createObject("Bullet");
        o.setPosition(at);
        o.addComponent<SphereCollider>(0.05f);
        o.addComponent<Rigidbody>(0.1f).setUseGravity(false);
        auto& b = o.addComponent<BulletScript>();
        b.explosionTemplate = countedShot("Spark");
        world.flushCreated();
        return b;
    }
    // Collider and rigidbody are null when the struck object has none, as with the plain targets.
    // Contact points are left empty.
    static Contact touching(SceneObject& other) {
        Contact c;
        c.object = &other;
        c.collider = other.getComponent<Collider>();
        c.rigidbody = other.getComponent<Rigidbody>();
        return c;
    }
};

// What one bullet does to what it strikes, by the struck object's tag.
TEST_F(BulletFixture, StrikesByTag) {
    enum class Target { Plain, WithEnemyAI, WithNaturalAI, WithBody };
    struct Case {
        const char* tag;
        Target target;
        bool spark;  // impact effect made and bullet gone
        int enemyHealth, naturalHealth;
        bool toppled;
    };
    // The tag decides first, the component second. "Enemy" with its own EnemyAI goes from 100 to
    // 95, while the same tag without one gives only the spark. An untagged object with an EnemyAI
    // loses nothing.
    const Case cases[] = {
        {"Ground", Target::Plain, true, 100, 100, false},
        {"Enemy", Target::WithEnemyAI, true, 95, 100, false},
        {"Enemy", Target::Plain, true, 100, 100, false},
        {"Natural", Target::WithNaturalAI, true, 100, 95, false},
        {"Natural", Target::Plain, true, 100, 100, false},
        {"Collapsable", Target::WithBody, true, 100, 100, true},
        {"Collapsable", Target::Plain, true, 100, 100, false},
        {"Untagged", Target::WithEnemyAI, false, 100, 100, false},
        {"Car", Target::WithBody, false, 100, 100, false},
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " target kind " + std::to_string(int(c.target)));
        // Targets stand 20 units apart, because a bullet that makes no spark is not removed by its
        // contact and could otherwise meet the next one.
        z += 20;
        // Components the rule must not find sit on the parent, not on the struck object.
        SceneObject& holder = world.createObject("Holder");
        auto& enemyOnParent = holder.addComponent<EnemyAI>();
        auto& naturalOnParent = holder.addComponent<NaturalAI>();
        SceneObject& hit = world.createObject("Target", &holder);
        hit.setTag(c.tag);
        hit.setPosition({0, 1, z});
        hit.addComponent<BoxCollider>();
        // The pointers start at the parent's components, so a case without its own still has a
        // health of 100 to compare.
        EnemyAI* enemy = &enemyOnParent;
        NaturalAI* natural = &naturalOnParent;
        Rigidbody* body = nullptr;
        if (c.target == Target::WithEnemyAI) enemy = &hit.addComponent<EnemyAI>();
        if (c.target == Target::WithNaturalAI) natural = &hit.addComponent<NaturalAI>();
        if (c.target == Target::WithBody) {
            body = &hit.addComponent<Rigidbody>(10.0f);
            // Kinematic and without gravity is the held state. Toppling must reverse both flags.
            body->setKinematic(true);
            body->setUseGravity(false);
        }
        world.flushCreated();

        // Sparks from earlier cases may still exist, so the check compares against the count from
        // just before this contact.
        size_t sparks = named("Spark").size();
        BulletScript& b = bullet({0, 1, z - 0.6f});
        b.onContactEnter(touching(hit));
        EXPECT_EQ(named("Spark").size(), sparks + (c.spark ? 1 : 0));
        // Destruction only marks the object at first, so the bullet can still be asked about it
        // here. The frame at the end of the case lets it go.
        EXPECT_EQ(b.object().isDestroyed(), c.spark);
        EXPECT_EQ(enemy->Health, c.enemyHealth);
        EXPECT_EQ(natural->Health, c.naturalHealth);
        // Two untouched parents hold 200 together. A lookup that climbed to the parent would leave
        // 195.
        EXPECT_EQ(enemyOnParent.Health + naturalOnParent.Health, 200);
        if (body) {
            EXPECT_EQ(!body->isKinematic(), c.toppled);
            EXPECT_EQ(body->useGravity(), c.toppled);
        }
        frames(1);
    }
}

TEST_F(BulletFixture, ToppledObjectIsClearedTenSecondsLater) {
    SceneObject& crate = tagged("Crate", "Collapsable", {0, 0.5f, 5});
    crate.addComponent<Rigidbody>(20.0f).setKinematic(true);
    // The crate falls freely once it is toppled, so the ground keeps it in place during the wait.
    ground();
    world.flushCreated();
    BulletScript& b = bullet({0, 0.5f, 4.4f});
    Contact c;
    c.object = &crate;
    c.collider = crate.getComponent<Collider>();
    b.onContactEnter(c);
    // The reference turns false when the crate is gone. It must still hold at 9.8 s and be empty
    // at 10.2 s, which brackets the ten seconds.
    Ref<SceneObject> crateRef(&crate);
    seconds(9.8f);
    EXPECT_TRUE(crateRef);
    seconds(0.4f);
    EXPECT_FALSE(crateRef);
}

TEST_F(BulletFixture, ASecondContactInTheSameStepDoesNothing) {
    SceneObject& holder = world.createObject("Enemy");
    holder.setTag("Enemy");
    holder.addComponent<BoxCollider>();
    auto& enemy = holder.addComponent<EnemyAI>();
    world.flushCreated();
    BulletScript& b = bullet({0, 0, -0.6f});
    Contact c;
    c.object = &holder;
    c.collider = holder.getComponent<Collider>();
    b.onContactEnter(c);
    // The bullet is already marked as destroyed when this second call arrives. If it acted again,
    // health would be 90 and there would be two sparks.
    b.onContactEnter(c);
    EXPECT_EQ(enemy.Health, 95);
    EXPECT_EQ(named("Spark").size(), 1u);
}

// Real flights: a bullet that meets the ground sparks and goes at once; one that meets an
// untagged wall or the car bounces on and is gone 3 s after it was fired, without a spark.
TEST_F(BulletFixture, FlightsEndByTagOrAfterThreeSeconds) {
    struct Case {
        const char* tag;
        bool sparks;
    };
    const Case cases[] = {{"Ground", true}, {"Untagged", false}, {"Car", false}};
    ObjectTemplate shot = withCountedBlast(Ironrunner::MachineGunBulletTemplate({false}), "Impact");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        World& w = world;
        SceneObject& wall = tagged("Wall", c.tag, {0, 1, 8}, {6, 4, 0.5f});
        SceneObject& b = w.instantiate(shot, {0, 1, 0}, Quat::identity());
        b.getComponent<Rigidbody>()->setUseGravity(false);
        b.getComponent<Rigidbody>()->addForce({0, 0, 4}, ForceMode::Impulse);  // 40 m/s
        Ref<SceneObject> alive(&b);
        // At 40 m/s the wall 8 m away is reached in about 0.2 s, so half a second is well past the
        // strike.
        seconds(0.5f);
        EXPECT_EQ(!alive, c.sparks);
        EXPECT_EQ(named("Impact").size(), c.sparks ? 1u : 0u);
        if (!c.sparks) {
            // This brings the flight to 2.9 s, with the bullet still there. The next 0.2 s takes
            // it to 3.1 s, past its lifetime.
            seconds(2.4f);
            EXPECT_TRUE(alive);
            seconds(0.2f);
            EXPECT_FALSE(alive);
        }
        // The next case uses the same spot and counts "Impact" from zero, so the wall and the
        // effects are removed and a frame is run to finish that.
        w.destroy(wall);
        for (SceneObject* o : named("Impact")) w.destroy(*o);
        frames(1);
    }
}

}  // namespace
}  // namespace CombatTest
