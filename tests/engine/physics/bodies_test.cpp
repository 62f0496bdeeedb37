/*
 * Runs small scenes through the physics step and compares positions, velocities and warnings with
 * values that can be worked out by hand. A test places objects, calls flushCreated where it
 * assembled them itself, advances by steps or seconds, and reads the results back from the objects
 * and their bodies. The PhysicsTest cases use the world and service of their fixture, while the
 * PhysicsWorlds cases create their own World, one of them without the service.
 */
#include "physics_fixture.h"

#include <cmath>

namespace kr_test {
namespace {

TEST_F(PhysicsTest, BodyFallsAndComesToRestOnTheGround) {
    ground();
    SceneObject& b = box("Crate", {0, 5, 0}, {1, 1, 1}, 2);
    auto& rb = *b.getComponent<Rigidbody>();
    // Ten steps of 0.02 s give about 9.81 * 0.2 = 1.96 m/s downwards, well past the limit of 1.
    steps(10);
    EXPECT_LT(b.position().y, 5.0f);
    EXPECT_LT(rb.velocity().y, -1.0f);
    seconds(4);
    // A cube of side 1 rests with its centre half a metre above the ground. The 4.5 m drop takes
    // about 0.96 s, so four seconds leave ample time to settle.
    EXPECT_NEAR(b.position().y, 0.5f, 0.03f);
    EXPECT_LT(rb.velocity().length(), 0.05f);
    EXPECT_NEAR(b.position().x, 0.0f, 0.01f);
    // Resting bodies are put to sleep and stay where they are.
    seconds(3);
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_NEAR(b.position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, MovingTheObjectTeleportsItsBody) {
    ground();
    SceneObject& b = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1);
    seconds(0.5f);
    b.setPosition({10, 3, 0});
    steps(1);
    EXPECT_NEAR(b.position().x, 10, 1e-3f);
    // One step of gravity lowers the crate by about 4 mm. Being below 3 shows that the body goes
    // on simulating from its new place and is not held there.
    EXPECT_LT(b.position().y, 3.0f);
    seconds(2);
    EXPECT_NEAR(b.position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeIsWhereItsObjectIs) {
    SceneObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    steps(1);
    wall.setPosition({5, 0, 0});
    RaycastHit hit;
    // No step runs between the move and the rays, so a query has to see the new position by
    // itself. The wall now spans x from 4.5 to 5.5, and a ray at x = 0 must miss it.
    ASSERT_TRUE(physics->raycast({0, 0, -5}, Vec3::forward(), hit, 10) == false);
    ASSERT_TRUE(physics->raycast({5, 0, -5}, Vec3::forward(), hit, 10));
    EXPECT_EQ(hit.object, &wall);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndPushesDynamicBodies) {
    ground();
    SceneObject& pusher = box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, 1);
    pusher.getComponent<Rigidbody>()->setKinematic(true);
    SceneObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1);
    seconds(0.5f);
    // 100 moves of 0.03 m take the pusher from x = -2 to about 1. It touches the crate when their
    // centres are 1 m apart, and the 0.9 below allows for a little overlap.
    for (int i = 0; i < 100; ++i) {
        pusher.setPosition(pusher.position() + Vec3{0.03f, 0, 0});
        steps(1);
    }
    EXPECT_NEAR(pusher.position().y, 0.5f, 1e-4f);  // gravity does not move it
    EXPECT_GT(pusher.position().x, 0.9f);
    EXPECT_GT(crate.position().x, pusher.position().x + 0.9f);
}

TEST_F(PhysicsTest, GravityFlagAndConstraints) {
    SceneObject& floating = box("Float", {0, 5, 0}, {1, 1, 1}, 1);
    floating.getComponent<Rigidbody>()->setUseGravity(false);
    SceneObject& rail = box("Rail", {5, 5, 0}, {1, 1, 1}, 1);
    auto& rb = *rail.getComponent<Rigidbody>();
    rb.setConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    // Without the frozen axis this impulse on mass 1 would mean 100 m/s, so even a slight leak in
    // the constraint would show in x after a second.
    rb.addForce({100, 0, 0}, ForceMode::Impulse);
    rb.addTorque({0, 0, 50}, ForceMode::Impulse);
    seconds(1);
    EXPECT_NEAR(floating.position().y, 5, 1e-4f);
    EXPECT_NEAR(rail.position().x, 5, 1e-4f);
    // One second of free fall covers about 4.9 m, which takes the rail from 5 to near 0.
    EXPECT_LT(rail.position().y, 1.0f);  // still falls
    EXPECT_NEAR(Quat::angle(rail.rotation(), Quat::identity()), 0, 0.01f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // mass 2, value 4, after one step of 0.02 s
    };
    // In order the speeds are 0.04, 0.08, 2 and 4 m/s. The first two modes depend on the step
    // length and the last two do not; Force and Impulse divide by the mass.
    const Case cases[] = {
        {ForceMode::Force, 4.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 4.0f * 0.02f},
        {ForceMode::Impulse, 4.0f / 2},
        {ForceMode::VelocityChange, 4.0f},
    };
    for (const Case& c : cases) {
        SceneObject& o = box("Body", {0, 100, 0}, {1, 1, 1}, 2);
        auto& rb = *o.getComponent<Rigidbody>();
        rb.setUseGravity(false);
        steps(1);
        rb.addForce({4, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f) << int(c.mode);
        // The bodies are all created at the same spot, so the old one must be gone before the next
        // appears, or the two would push each other apart.
        world->destroyImmediate(o);
    }
}

TEST_F(PhysicsTest, ExplosionImpulseFallsOffWithDistanceAndStopsAtTheRadius) {
    // Bodies along +x from the centre; radius 10, strength 10, no upward modifier.
    const float distances[] = {2, 5, 8, 12};
    std::vector<Rigidbody*> bodies;
    for (float d : distances) {
        SceneObject& o = sphere("Piece", {d, 50, 0}, 0.25f, 1);
        o.getComponent<Rigidbody>()->setUseGravity(false);
        bodies.push_back(o.getComponent<Rigidbody>());
    }
    steps(1);
    for (auto* rb : bodies) rb->addExplosionForce(10, {0, 50, 0}, 10, 0, ForceMode::Impulse);
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Gives 8, 5, 2 and 0. The mass is 1, so the impulse equals the speed, and velocities are
        // read without a further step because an impulse acts at once.
        float expected = distances[i] > 10 ? 0 : 10 * (1 - distances[i] / 10);
        EXPECT_NEAR(bodies[i]->velocity().x, expected, 1e-3f) << distances[i];
        EXPECT_NEAR(bodies[i]->velocity().y, 0, 1e-4f);
    }
}

TEST_F(PhysicsTest, ExplosionUpwardModifierLiftsWhatItThrows) {
    SceneObject& o = sphere("Piece", {3, 50, 0}, 0.25f, 1);
    auto& rb = *o.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    steps(1);
    // The modifier lowers the point the push comes from but not the one the falloff is measured
    // from. The distance stays 3, giving 0.7; measured from the lowered point it would be 4.24,
    // giving about 0.58.
    rb.addExplosionForce(10, {0, 50, 0}, 10, 3, ForceMode::Impulse);
    // Pushed from (0, 47, 0): along (3, 3, 0), scaled by 1 - 3/10.
    float s = 10 * 0.7f / std::sqrt(2.0f);
    EXPECT_NEAR(rb.velocity().x, s, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, s, 1e-3f);
}

TEST_F(PhysicsTest, FastSmallBodyDoesNotPassThroughAThinWall) {
    box("Wall", {0, 1, 10}, {4, 4, 0.1f});
    SceneObject& bullet = sphere("Bullet", {0, 1, 0}, 0.05f, 0.02f);
    auto& rb = *bullet.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    steps(1);
    rb.addForce(Vec3::forward() * 15, ForceMode::Impulse);  // 750 m/s: 15 m per step
    // Makes sure the speed was not capped. A slow bullet would stop at the wall without any sweep
    // and prove nothing.
    ASSERT_GT(rb.velocity().z, 700);
    seconds(0.5f);
    // The wall spans z from 9.95 to 10.05, so a plain 15 m step from 0 would land behind it with
    // no overlap to detect.
    EXPECT_LT(bullet.position().z, 10.0f);
}

TEST_F(PhysicsTest, ChildColliderBelongsToTheParentBody) {
    ground();
    SceneObject& root = world->createObject("Dumbbell");
    root.setPosition({0, 3, 0});
    root.addComponent<Rigidbody>(2);
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& end = world->createObject("End", &root);
        end.setLocalPosition({x, 0, 0});
        end.addComponent<SphereCollider>(0.5f);
    }
    world->flushCreated();
    seconds(3);
    // Both ends rest on the ground and the root hangs between them.
    EXPECT_NEAR(root.position().y, 0.5f, 0.05f);
    // The two child colliders do not get bodies of their own, and the static ground is not
    // counted.
    EXPECT_EQ(physics->bodyCount(), 1u);
    auto* rb = root.getComponent<Rigidbody>();
    EXPECT_EQ(root.child(0)->getComponent<Collider>()->attachedRigidbody(), rb);
    // Two equal spheres at x = -1 and x = 1 balance at 0.
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, CentreOfMassFollowsTheCollidersUntilSet) {
    SceneObject& o = world->createObject("Car");
    o.setPosition({0, 10, 0});
    o.addComponent<BoxCollider>(Vec3{2, 1, 4}).setCenter({0, 1, 0});
    auto& rb = o.addComponent<Rigidbody>(1000);
    world->flushCreated();
    // The box is centred 1 m above the object's origin, and the automatic centre of mass follows
    // it. The set value of 0.5 must then survive a step without being computed again.
    EXPECT_NEAR(rb.centerOfMass().y, 1.0f, 1e-4f);
    rb.setCenterOfMass(rb.centerOfMass() + Vec3{0, -0.5f, 0});
    steps(1);
    EXPECT_NEAR(rb.centerOfMass().y, 0.5f, 1e-4f);
    EXPECT_NEAR(rb.worldCenterOfMass().y, o.position().y + 0.5f, 1e-3f);
    // Falling without spin keeps the object where its centre of mass takes it.
    EXPECT_NEAR(o.position().x, 0, 1e-4f);
}

TEST_F(PhysicsTest, BadInputIsRefusedWithAWarningAndNeverReachesTheWorld) {
    ground();
    SceneObject& o = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1);
    auto& rb = *o.getComponent<Rigidbody>();
    const float nan = std::nanf("");
    rb.setMass(0);
    rb.setMass(-3);
    // NaN compares false with everything, so a plain test for mass <= 0 would let it through.
    rb.setMass(nan);
    EXPECT_EQ(rb.mass(), 1.0f);
    rb.addForce({nan, 0, 0});
    rb.addForceAtPosition({1, 0, 0}, {nan, 0, 0});
    rb.addTorque({0, nan, 0}, ForceMode::Impulse);
    rb.setVelocity({0, nan, 0});
    rb.addExplosionForce(nan, {}, 5);
    auto& b = *o.getComponent<BoxCollider>();
    b.setSize({0, -1, 1});
    o.setLocalScale({0, 1, -1});
    seconds(1);
    EXPECT_TRUE(o.position().isFinite());
    EXPECT_TRUE(rb.velocity().isFinite());
    EXPECT_GE(warningsContaining("must be positive"), 3);
    // Five calls above carry a NaN outside the mass: two forces, a torque, a velocity and an
    // explosion. The counts are lower bounds because one bad value may be reported more than once.
    EXPECT_GE(warningsContaining("non-finite"), 5);
    EXPECT_GE(warningsContaining("zero or negative scale"), 1);
}

TEST_F(PhysicsTest, BodyWithoutCollidersWarnsAndStillFalls) {
    SceneObject& o = world->createObject("Ghost");
    o.setPosition({0, 10, 0});
    o.addComponent<Rigidbody>(1);
    world->flushCreated();
    seconds(0.5f);
    // Exactly one warning although 25 steps ran. The fall in that half second is about 1.2 m, from
    // 10 to below 9.
    EXPECT_EQ(warningsContaining("has no colliders"), 1);
    EXPECT_LT(o.position().y, 9.0f);
}

TEST_F(PhysicsTest, DegenerateMeshTrianglesAreSkipped) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 0, 0}};
    // Two good triangles facing up, one with repeated vertices, one out of range.
    mesh->indices = {0, 3, 2, 0, 2, 1, 4, 4, 4, 0, 1, 9};
    SceneObject& floor = world->createObject("Floor");
    floor.addComponent<MeshCollider>(mesh);
    world->flushCreated();
    // The ball drops onto x = z, the diagonal shared by the two good triangles, so it also tests
    // the seam between them.
    SceneObject& b = sphere("Ball", {1, 2, 1}, 0.5f, 1);
    seconds(2);
    EXPECT_EQ(warningsContaining("degenerate"), 1);
    EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ConvexMeshOnAMovingBody) {
    ground();
    auto mesh = std::make_shared<CollisionMesh>();
    // Pushes the eight corners of a unit cube and no indices, so the hull has to come from the
    // vertices alone.
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) mesh->vertices.push_back({x, y, z});
    SceneObject& o = world->createObject("Rock");
    o.setPosition({0, 3, 0});
    o.addComponent<MeshCollider>(mesh);  // not marked convex: a moving body uses its hull
    o.addComponent<Rigidbody>(1);
    world->flushCreated();
    seconds(3);
    EXPECT_NEAR(o.position().y, 0.5f, 0.05f);
}

TEST(PhysicsWorlds, SeveralWorldsInSequenceEachSimulateOnTheirOwn) {
    // Each round destroys its world before the next begins, so state left behind by an earlier
    // world would show up in a later round.
    for (int round = 0; round < 3; ++round) {
        World world;
        world.addService<PhysicsService>();
        SceneObject& g = world.createObject("Ground");
        g.setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>(Vec3{50, 1, 50});
        SceneObject& b = world.createObject("Ball");
        b.setPosition({0, 2, 0});
        b.addComponent<SphereCollider>(0.5f);
        b.addComponent<Rigidbody>(1);
        world.run(100, world.time().fixedDeltaTime);
        EXPECT_NEAR(b.position().y, 0.5f, 0.05f) << round;
    }
}

TEST(PhysicsWorlds, ComponentsWithoutTheServiceWarnOnceAndDoNothing) {
    World world;
    Log::clearHistory();
    SceneObject& b = world.createObject("Ball");
    b.setPosition({0, 2, 0});
    b.addComponent<SphereCollider>(0.5f);
    b.addComponent<Rigidbody>(1);
    world.run(10);
    b.setActive(false);
    b.setActive(true);
    // One warning for each of the two components; switching the object off and on adds none.
    EXPECT_EQ(warningsContaining("no physics service"), 2);
    EXPECT_EQ(b.position().y, 2.0f);
}

TEST_F(PhysicsTest, DisabledBodyStopsAndKeepsItsVelocityForLater) {
    SceneObject& o = box("Crate", {0, 50, 0}, {1, 1, 1}, 1);
    auto& rb = *o.getComponent<Rigidbody>();
    seconds(1);
    float y = o.position().y;
    Vec3 v = rb.velocity();
    rb.setEnabled(false);
    seconds(1);
    EXPECT_EQ(o.position().y, y);
    rb.setEnabled(true);
    steps(1);
    // The body resumes with its old speed plus one step of gravity, about 0.2 m/s. The tolerance
    // of 0.05 is tight enough to notice a missing or doubled step.
    EXPECT_NEAR(rb.velocity().y, v.y - 9.81f * dt(), 0.05f);
}

}  // namespace
}  // namespace kr_test
