/*
 * Checks how a tree built from separate pieces takes damage: while it has health left the pieces
 * rest as kinematic bodies, and the hit that spends the health lets them fly and takes the tree
 * off the radar. The fixture assembles the tree by hand and keeps the pieces' bodies, so a test
 * can look at physics state after NaturalAI has changed it. Damage goes in directly through
 * GetDamage; stepping the world afterwards brings out the delayed results, the upward throw and
 * the removal of the object.
 */
#include "game/ironrunner/natural_ai.h"

#include "combat_fixture.h"
#include "game/ironrunner/radar_system.h"

namespace CombatTest {
namespace {

using Ironrunner::NaturalAI;
using Ironrunner::RadarSystem;
using Ironrunner::RadarTargetType;

class NaturalFixture : public CombatFixture {
protected:
    // A tree whose two crown pieces carry switched-off hull colliders and resting bodies.
    NaturalAI& tree() {
        SceneObject& root = world.createObject("Tree");
        root.setTag("Natural");
        root.addComponent<BoxCollider>(Vec3{0.5f, 4, 0.5f});
        auto& n = root.addComponent<NaturalAI>();
        for (int i = 0; i < 2; ++i) {
            SceneObject& p = world.createObject("Crown", &root);
            p.setLocalPosition({0, 3.0f + float(i), 0});
            auto hull = std::make_shared<CollisionMesh>();
            hull->vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, 1, 0}};
            hull->indices = {0, 1, 2, 0, 1, 3, 1, 2, 3, 2, 0, 3};
            p.addComponent<MeshCollider>(hull, true).setEnabled(false);
            auto& b = p.addComponent<Rigidbody>(5.0f);
            b.setKinematic(true);
            b.setUseGravity(false);
            pieces.push_back(&b);
        }
        world.flushCreated();
        return n;
    }
    // Filled by tree(), lower piece first. A second call in one test would append to the same
    // list.
    std::vector<Rigidbody*> pieces;
};

TEST_F(NaturalFixture, BurstsOnceWhenSpentAndLeavesTheRadar) {
    SceneObject& radarObject = world.createObject("Radar");
    // An inactive radar with Instance set by hand is enough here, since only its target list is
    // checked.
    radarObject.setActive(false);
    RadarSystem& radar = radarObject.addComponent<RadarSystem>();
    RadarSystem::Instance = Ref<RadarSystem>(&radar);
    NaturalAI& n = tree();
    radar.AddTarget(&n.object(), RadarTargetType::Natural);

    n.GetDamage(99);
    EXPECT_EQ(n.Health, 1);
    EXPECT_FALSE(n.isExploded);
    EXPECT_TRUE(pieces[0]->isKinematic());
    EXPECT_EQ(radar.TargetList.size(), 1u);

    // 99 damage left 1 of 100 health; 5 more gives 1 - 5 = -4, so health is not clamped at 0.
    n.GetDamage(5);
    EXPECT_EQ(n.Health, -4);
    EXPECT_TRUE(n.isExploded);
    EXPECT_TRUE(radar.TargetList.empty());
    for (Rigidbody* p : pieces) {
        EXPECT_FALSE(p->isKinematic());
        EXPECT_TRUE(p->useGravity());
        EXPECT_TRUE(p->object().getComponent<MeshCollider>()->enabled());
    }
    frames(2);
    for (Rigidbody* p : pieces) EXPECT_GT(p->velocity().y, 0.05f);  // thrown upwards

    // Later damage only lowers the health.
    n.GetDamage(10);
    EXPECT_EQ(n.Health, -14);
    EXPECT_TRUE(n.isExploded);
}

TEST_F(NaturalFixture, ObjectGoesAfterSixSeconds) {
    ground();
    NaturalAI& n = tree();
    // The Ref turns false once its object is destroyed, so it can still be asked when the
    // reference n no longer may be used.
    Ref<SceneObject> self(&n.object());
    n.GetDamage(500);
    seconds(5.9f);
    EXPECT_TRUE(self);
    seconds(0.2f);
    EXPECT_FALSE(self);
}

TEST_F(NaturalFixture, NoRadarIsFine) {
    NaturalAI& n = tree();
    // Exactly the whole health: 100 - 100 = 0 already counts as spent.
    n.GetDamage(100);
    EXPECT_TRUE(n.isExploded);
    EXPECT_EQ(errors(), 0);
}

}  // namespace
}  // namespace CombatTest
