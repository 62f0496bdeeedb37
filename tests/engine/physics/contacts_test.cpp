/*
 * Checks which contact and trigger events reach which object, how often, and with what data.
 * Recorder components on both sides count the calls and keep the last contact or trigger, and the
 * tests compare these counts after a set number of steps. Several cases change the scene between
 * steps or from inside a handler, by moving, disabling, destroying or relayering objects, because
 * an enter must still be matched by one exit.
 */
#include "physics_fixture.h"

namespace kr_test {
namespace {

TEST_F(PhysicsTest, ContactReachesBothObjectsWithPointsNormalsAndVelocity) {
    SceneObject& g = ground();
    auto& groundRec = g.addComponent<Recorder>();
    SceneObject& b = box("Crate", {0, 3, 0}, {1, 1, 1}, 1);
    auto& boxRec = b.addComponent<Recorder>();
    world->flushCreated();

    Contact impact;
    // Copies the contact as it is on entry, so later events on the resting box do not change what
    // is checked. The target has to stay alive as long as events can arrive.
    struct Grab : Component {
        Contact* out;
        explicit Grab(Contact* o) : out(o) {}
        void onContactEnter(const Contact& c) override { *out = c; }
    };
    b.addComponent<Grab>(&impact);
    world->flushCreated();
    seconds(2);

    EXPECT_EQ(boxRec.contactEnter, 1);
    EXPECT_EQ(groundRec.contactEnter, 1);
    EXPECT_GT(boxRec.contactStay, 10);
    // Equal counts mean that both sides were told in the same steps.
    EXPECT_EQ(boxRec.contactStay, groundRec.contactStay);
    EXPECT_EQ(boxRec.contactExit, 0);

    EXPECT_EQ(impact.object, &g);
    EXPECT_EQ(impact.rigidbody, nullptr);
    EXPECT_EQ(impact.collider, g.getComponent<Collider>());
    EXPECT_EQ(impact.thisCollider, b.getComponent<Collider>());
    ASSERT_GE(impact.contactCount(), 1u);
    for (const auto& p : impact.points) {
        EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the ground towards the box
        EXPECT_NEAR(p.point.y, 0.0f, 0.15f);  // an impact sinks in a little
        EXPECT_LE(p.separation, 0.011f);
    }
    // Falling 2.5 m: about 7 m/s closing speed, seen from the box as moving down.
    EXPECT_LT(impact.relativeVelocity.y, -6.0f);
    EXPECT_GT(impact.impulse.y, 0.0f);
    // The ground's view is the mirror image.
    EXPECT_EQ(groundRec.lastContact.object, &b);
    EXPECT_NEAR(groundRec.lastContact.points.at(0).normal.y, -1.0f, 1e-3f);

    // Lifting the box away ends the contact once, on both sides.
    b.setPosition({0, 5, 0});
    // In three steps the box falls only about 2 cm from y = 5, so it cannot land again and start a
    // second contact.
    steps(3);
    EXPECT_EQ(boxRec.contactExit, 1);
    EXPECT_EQ(groundRec.contactExit, 1);
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitOnceEachOnBothSides) {
    SceneObject& zone = trigger("Zone", {0, 0, 5}, {2, 2, 2});
    auto& zoneRec = zone.addComponent<Recorder>();
    SceneObject& ball = sphere("Ball", {0, 0, 0}, 0.25f, 1);
    auto& ballRec = ball.addComponent<Recorder>();
    auto& rb = *ball.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    world->flushCreated();
    rb.setVelocity({0, 0, 2});
    // At 2 m/s the ball covers 12 m. It overlaps the zone from z = 3.75 to 6.25, which takes 1.25
    // s or about 62 steps, so more than 30 stay events are due.
    seconds(6);  // passes through the volume: it does not block
    EXPECT_GT(ball.position().z, 10.0f);
    EXPECT_EQ(zoneRec.triggerEnter, 1);
    EXPECT_EQ(zoneRec.triggerExit, 1);
    EXPECT_EQ(ballRec.triggerEnter, 1);
    EXPECT_EQ(ballRec.triggerExit, 1);
    EXPECT_GT(zoneRec.triggerStay, 30);
    EXPECT_EQ(zoneRec.lastTrigger, ball.getComponent<Collider>());
    EXPECT_EQ(ballRec.lastTrigger, zone.getComponent<Collider>());
    EXPECT_EQ(zoneRec.contactEnter + ballRec.contactEnter, 0);
}

TEST_F(PhysicsTest, TriggerExitFiresOnceWhenTheObjectInsideGoesAway) {
    enum class Leave { DisableCollider, DeactivateObject, Destroy, DisableTrigger };
    for (Leave how : {Leave::DisableCollider, Leave::DeactivateObject, Leave::Destroy, Leave::DisableTrigger}) {
        SceneObject& zone = trigger("Zone", {0, 50, 0}, {4, 4, 4});
        auto& zoneRec = zone.addComponent<Recorder>();
        SceneObject& ball = sphere("Ball", {0, 50, 0}, 0.5f, 1);
        auto& ballRec = ball.addComponent<Recorder>();
        ball.getComponent<Rigidbody>()->setUseGravity(false);
        world->flushCreated();
        steps(3);
        // Entry must be established first, otherwise a missing exit below would say nothing about
        // how the ball left.
        ASSERT_EQ(zoneRec.triggerEnter, 1) << int(how);
        ASSERT_EQ(ballRec.triggerEnter, 1) << int(how);
        switch (how) {
            case Leave::DisableCollider: ball.getComponent<SphereCollider>()->setEnabled(false); break;
            case Leave::DeactivateObject: ball.setActive(false); break;
            case Leave::Destroy: world->destroy(ball); break;
            case Leave::DisableTrigger: zone.getComponent<BoxCollider>()->setEnabled(false); break;
        }
        steps(5);
        EXPECT_EQ(zoneRec.triggerExit, 1) << int(how);
        // After Destroy the ball's recorder no longer exists and must not be read. For a
        // deactivated ball the test leaves open whether its own side hears the exit.
        if (how == Leave::DisableCollider || how == Leave::DisableTrigger) {
            EXPECT_EQ(ballRec.triggerExit, 1) << int(how);
        }
        // Coming back is a new entry.
        if (how == Leave::DisableCollider) {
            ball.getComponent<SphereCollider>()->setEnabled(true);
            steps(3);
            // Counts go on from the first entry, so 2 means exactly one new enter.
            EXPECT_EQ(zoneRec.triggerEnter, 2);
        }
        // Every round uses the same place, so zone and ball have to be gone before the next one
        // starts. A ball that was already destroyed must not be destroyed again.
        world->destroyImmediate(zone);
        if (how != Leave::Destroy) world->destroyImmediate(ball);
        steps(1);
    }
}

TEST_F(PhysicsTest, HandlerThatDisablesTheOtherColliderGetsNoStrayEvents) {
    // A pickup that switches off whatever enters it on the first touch.
    struct Eater : Component {
        int enters = 0, exits = 0;
        void onTriggerEnter(Collider& other) override {
            ++enters;
            // Runs while the enter event is still being delivered. The zone must then get the
            // matching exit, while the ball, whose turn would come next, gets neither event.
            other.setEnabled(false);
        }
        void onTriggerExit(Collider&) override { ++exits; }
    };
    SceneObject& zone = trigger("Pickup", {0, 50, 0}, {2, 2, 2});
    auto& eater = zone.addComponent<Eater>();
    SceneObject& ball = sphere("Car", {0, 50, 0}, 0.5f, 1);
    auto& ballRec = ball.addComponent<Recorder>();
    ball.getComponent<Rigidbody>()->setUseGravity(false);
    world->flushCreated();
    steps(5);
    EXPECT_EQ(eater.enters, 1);
    EXPECT_EQ(eater.exits, 1);
    EXPECT_EQ(ballRec.triggerEnter, 0);  // disabled before its own side was told
    EXPECT_EQ(ballRec.triggerExit, 0);
}

TEST_F(PhysicsTest, LayerMatrixKeepsLayersApart) {
    int ghosts = world->layers().define("Ghosts");
    // One call covers both orders of the pair, as the query with the layers swapped shows below.
    // The pair of ghosts with ghosts keeps its setting.
    physics->setLayerCollision(ghosts, 0, false);
    ground();
    SceneObject& ghost = box("Ghost", {0, 2, 0}, {1, 1, 1}, 1);
    ghost.setLayer(ghosts);
    SceneObject& crate = box("Crate", {3, 2, 0}, {1, 1, 1}, 1);
    auto& rec = ghost.addComponent<Recorder>();
    world->flushCreated();
    seconds(1.5f);
    // Nothing stops the ghost, so in 1.5 s it falls about 11 m. The crate beside it lands on the
    // same ground, which shows that the ground itself works.
    EXPECT_LT(ghost.position().y, -2.0f);  // fell through the ground
    EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
    EXPECT_EQ(rec.contactEnter, 0);
    EXPECT_TRUE(physics->layersCollide(ghosts, ghosts));
    EXPECT_FALSE(physics->layersCollide(0, ghosts));
    // Switched back on, the next one to fall lands.
    physics->setLayerCollision(ghosts, 0, true);
    SceneObject& second = box("Ghost2", {6, 2, 0}, {1, 1, 1}, 1);
    second.setLayer(ghosts);
    seconds(1.5f);
    EXPECT_NEAR(second.position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ColliderOnAChildReportsToTheChildAndTheBody) {
    ground();
    SceneObject& car = world->createObject("Car");
    car.setPosition({0, 2, 0});
    car.addComponent<Rigidbody>(10);
    auto& carRec = car.addComponent<Recorder>();
    SceneObject& bumper = world->createObject("Bumper", &car);
    // The body sits on the car and its only collider on the child. A contact is therefore reported
    // to both objects, and thisCollider tells the car which part was hit.
    bumper.addComponent<BoxCollider>(Vec3{2, 1, 1});
    auto& bumperRec = bumper.addComponent<Recorder>();
    world->flushCreated();
    seconds(2);
    EXPECT_EQ(carRec.contactEnter, 1);
    EXPECT_EQ(bumperRec.contactEnter, 1);
    EXPECT_EQ(carRec.lastContact.thisCollider, bumper.getComponent<Collider>());
}

TEST_F(PhysicsTest, TurningAColliderIntoATriggerStopsItBlocking) {
    ground();
    SceneObject& plank = box("Plank", {0, 1, 0}, {4, 0.2f, 4});
    SceneObject& ball = sphere("Ball", {0, 3, 0}, 0.25f, 1);
    seconds(1.5f);
    // The plank's top is at 1.1, and the ball's radius of 0.25 brings its centre to 1.35. Without
    // the plank it comes to rest at 0.25.
    EXPECT_NEAR(ball.position().y, 1.35f, 0.05f);
    plank.getComponent<BoxCollider>()->setTrigger(true);
    // A ball at rest may have been put to sleep, and a sleeping body would hang in the air once
    // its support is gone.
    ball.getComponent<Rigidbody>()->wakeUp();
    seconds(1.5f);
    EXPECT_NEAR(ball.position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsTest, KinematicTriggerOnABodySeesStaticScenery) {
    // The placement hologram: a kinematic body with a trigger collider, moved by code.
    box("Wall", {0, 1, 5}, {4, 2, 0.2f});
    SceneObject& holo = world->createObject("Hologram");
    holo.addComponent<BoxCollider>(Vec3{1, 1, 1}).setTrigger(true);
    holo.addComponent<Rigidbody>(1).setKinematic(true);
    auto& rec = holo.addComponent<Recorder>();
    world->flushCreated();
    steps(2);
    EXPECT_EQ(rec.triggerEnter, 0);
    // The wall spans z from 4.9 to 5.1 and the cube now reaches from 4.3 to 5.3, so they overlap.
    // Of the two steps one brings the enter and the other a stay.
    holo.setPosition({0, 1, 4.8f});
    steps(2);
    EXPECT_EQ(rec.triggerEnter, 1);
    EXPECT_GE(rec.triggerStay, 1);
    holo.setPosition({0, 1, 0});
    steps(2);
    EXPECT_EQ(rec.triggerExit, 1);
}

// A pile at rest with nobody listening is skipped cheaply; a listener that arrives later, on the
// collider's own object or on the body that carries it as a child, must still hear the touch.
TEST_F(PhysicsTest, ListenerAddedToARestingContactHearsItFromThen) {
    ground();
    SceneObject& lone = box("Lone", {-3, 0.5f, 0}, {1, 1, 1}, 1);
    SceneObject& carrier = world->createObject("Carrier");
    carrier.setPosition({3, 0.5f, 0});
    carrier.addComponent<Rigidbody>(1);
    SceneObject& part = world->createObject("Part", &carrier);
    part.addComponent<BoxCollider>(Vec3{1, 1, 1});
    world->flushCreated();
    // The boxes touch the ground during this second with no recorder present, so the real start of
    // the contact passes unheard.
    seconds(1);

    auto& onLone = lone.addComponent<Recorder>();
    auto& onCarrier = carrier.addComponent<Recorder>();
    world->flushCreated();
    steps(5);
    // The late listener gets an enter first although the touch is old, so its handler sees the
    // usual order of enter, then stay. Five steps leave room for at least three stays.
    EXPECT_EQ(onLone.contactEnter, 1);
    EXPECT_GE(onLone.contactStay, 3);
    // The touching collider belongs to the child, so this recorder is found through the body that
    // carries it.
    EXPECT_EQ(onCarrier.contactEnter, 1);
    EXPECT_GE(onCarrier.contactStay, 3);

    // Once it goes, the contact is nobody's business again and nothing reaches a stale record.
    world->destroy(onLone);
    steps(5);
    auto& again = lone.addComponent<Recorder>();
    world->flushCreated();
    steps(2);
    // A fresh recorder gets an enter of its own; the one given to its predecessor does not count
    // for it.
    EXPECT_EQ(again.contactEnter, 1);
}

}  // namespace
}  // namespace kr_test
