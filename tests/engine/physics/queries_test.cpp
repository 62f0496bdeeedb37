/*
 * Asks the physics service what lies along rays and swept spheres or within a radius, and checks
 * which colliders come back and in what order. The fixture lines up a trigger and two solid cubes
 * on the z axis, with the farthest cube on its own layer, so a change of range, mask or trigger
 * setting changes the answer. Several tests add or move objects to cover starts inside a shape,
 * bodies with several colliders and changes made within a frame.
 */
#include "physics_fixture.h"

#include <algorithm>

namespace kr_test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    // The unit cubes put the trigger at z 1.5 to 2.5, the near box at 4.5 to 5.5 and the far box
    // at 9.5 to 10.5. Distances in the tests are measured to these faces.
    void SetUp() override {
        PhysicsTest::SetUp();
        near = &box("Near", {0, 0, 5}, {1, 1, 1});
        far = &box("Far", {0, 0, 10}, {1, 1, 1});
        zone = &trigger("Zone", {0, 0, 2}, {1, 1, 1});
        far->setLayer(world->layers().define("Far"));
        steps(1);
    }
    SceneObject* near = nullptr;
    SceneObject* far = nullptr;
    SceneObject* zone = nullptr;
};

TEST_F(QueryTest, RaycastFindsTheClosestHitWithPointNormalAndDistance) {
    RaycastHit hit;
    // The trigger lies in front of the near box, so this also shows that a plain raycast passes
    // through triggers.
    ASSERT_TRUE(physics->raycast({0, 0, 0}, Vec3::forward(), hit));
    EXPECT_EQ(hit.object, near);
    EXPECT_EQ(hit.collider, near->getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

TEST_F(QueryTest, RaycastHonoursDistanceMaskAndTriggers) {
    struct Case {
        float maxDistance;
        LayerMask mask;
        QueryTriggers triggers;
        const char* expected;  // name of the closest hit, or "" for none
    };
    LayerMask farOnly = world->layers().mask("Far");
    // The near face is at 4.5, so 4.4 falls short and 4.6 reaches it. The layer mask lets the ray
    // pass through the near box, and a mask of 0 finds nothing even with triggers included.
    const Case cases[] = {
        {4.4f, kAllLayers, QueryTriggers::Ignore, ""},
        {4.6f, kAllLayers, QueryTriggers::Ignore, "Near"},
        {100, farOnly, QueryTriggers::Ignore, "Far"},
        {100, kAllLayers, QueryTriggers::Collide, "Zone"},
        {100, 0, QueryTriggers::Collide, ""},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool any = physics->raycast({0, 0, 0}, Vec3::forward(), hit, c.maxDistance, c.mask, c.triggers);
        // The hit is read only after a successful cast; a miss compares as an empty name.
        EXPECT_EQ(any ? hit.object->name : std::string(), c.expected) << c.maxDistance << " " << c.mask;
    }
}

TEST_F(QueryTest, RaycastAllReturnsEachColliderOnceNearestFirst) {
    auto hits = physics->raycastAll({0, 0, 0}, Vec3::forward(), 100, kAllLayers, QueryTriggers::Collide);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object, zone);
    EXPECT_EQ(hits[1].object, near);
    EXPECT_EQ(hits[2].object, far);
    // With default settings the trigger is skipped, and a range of 6 ends before the far box at
    // 9.5, which leaves the near box.
    EXPECT_EQ(physics->raycastAll({0, 0, 0}, Vec3::forward(), 6).size(), 1u);
}

TEST_F(QueryTest, RayStartingInsideAColliderDoesNotHitIt) {
    RaycastHit hit;
    // Starts at the centre of the near box and must report neither its inside nor its exit face.
    ASSERT_TRUE(physics->raycast({0, 0, 5}, Vec3::forward(), hit));
    EXPECT_EQ(hit.object, far);
    SceneObject& ball = sphere("Ball", {0, 20, 0}, 1);
    SceneObject& capsule = world->createObject("Hero");
    capsule.setPosition({0, 20, 5});
    capsule.addComponent<CapsuleCollider>(0.5f, 2.0f);
    world->flushCreated();
    // From the centre of the ball, then from inside the upper part of the capsule: neither ray may
    // report the shape it leaves.
    EXPECT_FALSE(physics->raycast({0, 20, 0}, Vec3::right(), hit, 5));
    EXPECT_FALSE(physics->raycast({0, 20.5f, 5}, Vec3::forward(), hit, 5));
    // The same ball is hit from outside, at its front near z -1, so the misses above do not come
    // from a ball that queries cannot see.
    EXPECT_TRUE(physics->raycast({0, 20, -3}, Vec3::forward(), hit, 5));
    EXPECT_EQ(hit.object, &ball);
}

TEST_F(QueryTest, SphereOverlapFindsEveryColliderWithinTheRadiusOnce) {
    // A body made of two colliders counts each of them.
    SceneObject& pair = world->createObject("Pair");
    // The parts end up at x 2.7 and 3.3, both with radius 0.25.
    pair.setPosition({3, 0, 5});
    pair.addComponent<Rigidbody>(1).setKinematic(true);
    for (float x : {-0.3f, 0.3f}) {
        SceneObject& part = world->createObject("Part", &pair);
        part.setLocalPosition({x, 0, 0});
        part.addComponent<SphereCollider>(0.25f);
    }
    world->flushCreated();
    // The farther part has its centre at 3.3, outside the radius of 3.2, but its surface begins at
    // 3.05, so it counts. With the near box that makes three.
    auto found = physics->overlapSphere({0, 0, 5}, 3.2f);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(std::find(found.begin(), found.end(), near->getComponent<Collider>()) != found.end());
    for (Collider* c : pair.getComponentsInChildren<Collider>()) {
        EXPECT_TRUE(std::find(found.begin(), found.end(), c) != found.end());
        // The colliders sit on child objects but belong to the parent's body.
        EXPECT_EQ(c->attachedRigidbody(), pair.getComponent<Rigidbody>());
    }
    EXPECT_EQ(physics->overlapSphere({0, 0, 5}, 0.1f).size(), 1u);  // inside the box
    EXPECT_EQ(physics->overlapSphere({0, 0, 2}, 0.1f).size(), 0u);  // the trigger is skipped...
    EXPECT_EQ(physics->overlapSphere({0, 0, 2}, 0.1f, kAllLayers, QueryTriggers::Collide).size(), 1u);
    // The far box begins 2.0 from this centre, so a radius of 1.9 misses and 2.1 touches.
    EXPECT_EQ(physics->overlapSphere({0, 0, 7.5f}, 1.9f, world->layers().mask("Far")).size(), 0u);
    EXPECT_EQ(physics->overlapSphere({0, 0, 7.5f}, 2.1f, world->layers().mask("Far")).size(), 1u);
    EXPECT_TRUE(physics->checkSphere({0, 0, 9}, 0.6f));
    // This sphere spans z 7 to 8, in the gap between the two boxes.
    EXPECT_FALSE(physics->checkSphere({0, 0, 7.5f}, 0.5f));
}

TEST_F(QueryTest, QueriesSeeObjectsMovedOrCreatedEarlierInTheFrame) {
    struct Mover : Component {
        PhysicsService* physics;
        SceneObject* target;
        bool sawIt = false;
        Mover(PhysicsService* p, SceneObject* t) : physics(p), target(t) {}
        void update() override {
            target->setPosition({0, 0, 3});
            // The object was moved in this same update, so its new position is handed to physics
            // before the ray is cast.
            physics->syncTransforms();
            RaycastHit hit;
            // A range of 4 ends before the near box at 4.5, while the moved target begins at 2.5,
            // so success depends on the new position.
            sawIt = physics->raycast({0, 0, 0}, Vec3::forward(), hit, 4) && hit.object == target;
        }
    };
    auto& m = world->createObject("Driver").addComponent<Mover>(physics, far);
    steps(1);
    EXPECT_TRUE(m.sawIt);
    // A collider made just now is found without waiting for a step.
    box("Fresh", {0, 0, 1}, {1, 1, 1});
    RaycastHit hit;
    // The new box begins at z 0.5, ahead of everything else on the ray, and no step has run since
    // it was made.
    ASSERT_TRUE(physics->raycast({0, 0, 0}, Vec3::forward(), hit));
    EXPECT_EQ(hit.object->name, "Fresh");
}

TEST_F(QueryTest, SphereCastFindsTheFirstSurfaceTheSphereTouches) {
    RaycastHit hit;
    // At x 0.9 a radius of 0.5 reaches in to x 0.4, and the near box extends out to 0.5, so the
    // sphere catches its side by 0.1.
    ASSERT_TRUE(physics->sphereCast({0.9f, 0, 0}, 0.5f, Vec3::forward(), hit, 20));
    EXPECT_EQ(hit.object, near);  // a ray from x 0.9 would miss it
    EXPECT_FALSE(physics->raycast({0.9f, 0, 0}, Vec3::forward(), 4.9f));
}

TEST_F(QueryTest, NonFiniteQueriesWarnAndFindNothing) {
    const float nan = std::nanf("");
    RaycastHit hit;
    EXPECT_FALSE(physics->raycast({nan, 0, 0}, Vec3::forward(), hit));
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_TRUE(physics->overlapSphere({0, 0, 5}, nan).empty());
    // Three queries find nothing but two warnings are expected: a zero direction is still finite,
    // so the two NaN inputs make up the count.
    EXPECT_EQ(warningsContaining("non-finite"), 2);
}

}  // namespace
}  // namespace kr_test
