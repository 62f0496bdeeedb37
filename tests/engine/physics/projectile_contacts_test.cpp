#include "physics_fixture.h"

#include <cctype>
#include <string>

namespace kr_test {
namespace {

// Fast shots skimming past an edge: the solver turns them aside through the contacts it predicts
// for fast bodies, often before their shapes overlap at all. Whatever turns a shot must reach its
// listeners, in the step it happens and once.

struct ShotLog : Component {
    int enters = 0, stays = 0;
    Contact first;
    void onContactEnter(const Contact& c) override {
        if (enters++ == 0) first = c;
    }
    void onContactStay(const Contact&) override { ++stays; }
    int events() const { return enters + stays; }
};

struct Pass {
    int enters = 0;
    int silentTurns = 0;  // steps that changed the velocity without a contact
    bool turned = false;
    Contact first;
};

enum class Projectile { Bullet, Missile };
enum class Target { BoxEdge, CapsuleCrown, TwoPartBody };

struct Case {
    Projectile projectile;
    Target target;
    const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GlancingShots : public PhysicsTest, public ::testing::WithParamInterface<Case> {
protected:
    static float radiusOf(Projectile p) { return p == Projectile::Bullet ? 0.05f : 0.12f; }

    // Flies one shot along +z at height y from z0, gravity off, until it is well past the target.
    Pass fly(Projectile p, float y, float z0) {
        SceneObject& shot = world->createObject("Shot");
        shot.setPosition({0, y, z0});
        if (p == Projectile::Bullet) {
            shot.addComponent<SphereCollider>(0.05f);
            shot.addComponent<Rigidbody>(0.1f);
        } else {
            shot.addComponent<CapsuleCollider>(0.12f, 1.0f).setDirection(2);
            shot.addComponent<Rigidbody>(2.0f);
        }
        auto& log = shot.addComponent<ShotLog>();
        auto& rb = *shot.getComponent<Rigidbody>();
        rb.setUseGravity(false);
        world->flushCreated();
        steps(1);
        const Vec3 launch{0, 0, p == Projectile::Bullet ? 150.0f : 110.0f};
        rb.setVelocity(launch);
        Pass pass;
        for (int i = 0; i < 20; ++i) {
            Vec3 before = rb.velocity();
            int heard = log.events();
            steps(1);
            bool turned = (rb.velocity() - before).length() > 1e-3f * launch.length();
            pass.turned = pass.turned || turned;
            if (turned && log.events() == heard) ++pass.silentTurns;
        }
        pass.enters = log.enters;
        pass.first = log.first;
        world->destroyImmediate(shot);
        steps(1);
        return pass;
    }

    // The target's top edge or crown is at y = 1.85, its front at z = -2.05 (box) or z = 0.
    void build(Target t) {
        SceneObject& o = world->createObject("Target");
        switch (t) {
            case Target::BoxEdge:
                o.addComponent<BoxCollider>(Vec3{2.1f, 1.8f, 4.1f}).setCenter({0, 0.95f, 0});
                break;
            case Target::CapsuleCrown:
                o.addComponent<CapsuleCollider>(0.35f, 1.85f).setCenter({0, 0.925f, 0});
                break;
            case Target::TwoPartBody: {
                // A carried body of two boxes: a low rear and a taller front whose top edge is hit.
                o.addComponent<Rigidbody>(500.0f).setKinematic(true);
                SceneObject& rear = world->createObject("Rear", &o);
                rear.setLocalPosition({0, 0.5f, 1.0f});
                rear.addComponent<BoxCollider>(Vec3{2, 1, 2});
                SceneObject& front = world->createObject("Front", &o);
                front.setLocalPosition({0, 0.925f, -1.0f});
                front.addComponent<BoxCollider>(Vec3{2, 1.85f, 2});
                break;
            }
        }
        target = &o;
        world->flushCreated();
        steps(1);
    }

    SceneObject* target = nullptr;
};

TEST_P(GlancingShots, EveryTurnIsHeardInItsStepAndEachPassOnce) {
    const Case c = GetParam();
    build(c.target);
    const float r = radiusOf(c.projectile);
    int turned = 0, passes = 0;
    // From a quarter of the radius into the edge up to just clear of it, at several step phases
    // (where the shot happens to be when a step starts decides which contacts Bullet makes).
    for (float into = 0.75f * r; into > -0.009f; into -= 0.1f * r) {
        for (int phase = 0; phase < 8; ++phase) {
            const float y = 1.85f + r - into;
            const float z0 = -20.0f - 0.31f * float(phase);
            Pass pass = fly(c.projectile, y, z0);
            ++passes;
            turned += pass.turned ? 1 : 0;
            const std::string where = std::string(c.name) + " at y=" + std::to_string(y) + " from z=" + std::to_string(z0);
            EXPECT_EQ(pass.silentTurns, 0) << where;
            EXPECT_LE(pass.enters, 1) << where;
            if (pass.turned) {
                EXPECT_EQ(pass.enters, 1) << where;
            }
            if (pass.enters == 0) continue;
            // The point is on the target's top, not out along the sweep in front of it.
            ASSERT_FALSE(pass.first.points.empty()) << where;
            const ContactPoint& p = pass.first.points[0];
            const float halfLength = c.target == Target::CapsuleCrown ? 0.35f : 2.05f;
            EXPECT_NEAR(p.point.y, 1.8f, 0.07f) << where;
            EXPECT_NEAR(p.point.z, 0.0f, halfLength + 0.05f) << where;
            EXPECT_GT(p.normal.y, 0.0f) << where << ": from the target towards the shot";
            EXPECT_LE(p.separation, 0.011f) << where;
            EXPECT_EQ(&pass.first.collider->object(), c.target == Target::TwoPartBody ? world->find("Front") : target)
                << where;
        }
    }
    EXPECT_GT(turned, passes / 2) << "the band should mostly turn the shots";

    // Clear of the edge by more than the touching distance: untouched, unheard.
    Pass clear = fly(c.projectile, 1.85f + r + 0.05f, -20.0f);
    EXPECT_FALSE(clear.turned);
    EXPECT_EQ(clear.enters, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlancingShots,
                         ::testing::Values(Case{Projectile::Bullet, Target::BoxEdge, "bullet over a box edge"},
                                           Case{Projectile::Missile, Target::BoxEdge, "missile over a box edge"},
                                           Case{Projectile::Bullet, Target::CapsuleCrown, "bullet over a capsule"},
                                           Case{Projectile::Missile, Target::CapsuleCrown, "missile over a capsule"},
                                           Case{Projectile::Bullet, Target::TwoPartBody, "bullet over a two-part body"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string n;
                             for (char ch : std::string(param.param.name)) n += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return n;
                         });

}  // namespace
}  // namespace kr_test
