/*
 * Moves a character capsule through small scenes and checks where it ends up, which flags its
 * moves return and which hits it reports. The fixture stands the hero on flat ground and presses
 * it down, so a test starts at rest and then adds its own walls, steps, ramps or loose bodies.
 * Most tests go through walk(), which alternates one move with one physics step and combines the
 * returned flags, so a touch anywhere on the way is still visible at the end.
 */
#include "physics_fixture.h"

namespace kr_test {
namespace {

// A hero-sized capsule standing on flat ground at the origin, feet at y = 0.
class MoverTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ground();
        hero = &world->createObject("Hero");
        mover = &hero->addComponent<CharacterMover>();
        mover->setRadius(0.5f);
        mover->setHeight(2.0f);
        mover->setCenter({0, 1, 0});
        mover->stepOffset = 0.3f;
        mover->skinWidth = 0.05f;
        world->flushCreated();
        steps(1);
        settle();
    }
    // Walks `distance` along `dir` in frame-sized moves with a little gravity, like the hero does.
    uint32_t walk(Vec3 dir, float distance, float speed = 4) {
        uint32_t all = 0;
        // Rounds to the nearest whole frame. With a step of 0.02 s, a speed of 4 covers 0.08 per
        // move, so a distance of 4 takes 50 moves. This is the distance asked for; an obstacle can
        // make the real one shorter.
        int frames = int(distance / (speed * dt()) + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // The direction is normalized, so {1, 0, 1} is walked at the same speed as a straight
            // line. The downward part is the same in each frame and does not build up; it keeps
            // the capsule pressed on the ground so that it stays grounded.
            all |= mover->move(dir.normalized() * speed * dt() + Vec3{0, -2.0f * dt(), 0});
            steps(1);
        }
        return all;
    }
    // Asks for up to 2 units of descent in small moves without stepping the world, so other bodies
    // do not advance meanwhile. Tests call it again after placing the hero with setPosition().
    void settle() {
        for (int i = 0; i < 20; ++i) mover->move({0, -0.1f, 0});
    }

    SceneObject* hero = nullptr;
    CharacterMover* mover = nullptr;
};

TEST_F(MoverTest, StandsOnTheGroundAndIsGrounded) {
    std::vector<MoverHit> hits;
    mover->onMoverHit = [&](const MoverHit& h) { hits.push_back(h); };
    // Sideways and down in one move: the single hit expected below means that the small sideways
    // part reports nothing of its own.
    mover->move({0.01f, -0.05f, 0});
    EXPECT_TRUE(mover->isGrounded());
    // The ground is met by the downward part of the move, and says so.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object->name, "Ground");
    EXPECT_EQ(hits[0].rigidbody, nullptr);
    EXPECT_NEAR(hits[0].moveDirection.y, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-3f);
    // The lambda refers to the local vector, while the mover lives on until TearDown, so the
    // callback is dropped before the vector goes away. The later moves then add no hits either.
    mover->onMoverHit = nullptr;
    EXPECT_NEAR(hero->position().y, 0.0f, 0.06f);  // hovers no more than the skin width
    EXPECT_EQ(mover->move({0, -0.1f, 0}) & MoverFlags::Below, MoverFlags::Below);
    mover->move({0, 1, 0});
    EXPECT_FALSE(mover->isGrounded());
}

TEST_F(MoverTest, WalksIntoAWallAndStops) {
    box("Wall", {0, 1.5f, 3}, {10, 3, 0.2f});
    // The walk asks for more than the free space, so the last frames push against the wall. A
    // Sides flag from any one of them survives in the combined result.
    uint32_t flags = walk(Vec3::forward(), 5);
    EXPECT_TRUE(flags & MoverFlags::Sides);
    // Capsule front (radius 0.5) stops a skin width short of the wall face at z 2.9.
    EXPECT_NEAR(hero->position().z, 2.9f - 0.5f, 0.08f);
    // The check above allows 0.08 either way; this one limits how far the capsule may pass the
    // contact position to 1 mm.
    EXPECT_LE(hero->position().z, 2.4f + 1e-3f);
    EXPECT_NEAR(hero->position().x, 0.0f, 1e-3f);
    EXPECT_TRUE(mover->isGrounded());
}

TEST_F(MoverTest, SlidesAlongAWallWhenWalkingIntoItAtAnAngle) {
    box("Wall", {0, 1.5f, 3}, {20, 3, 0.2f});
    // Three units are enough to reach the wall, so the diagonal walk starts in contact and z
    // should stay as it is.
    walk(Vec3::forward(), 3);
    float z = hero->position().z;
    walk(Vec3{1, 0, 1}, 4);
    EXPECT_NEAR(hero->position().z, z, 0.02f);
    // Only the part of the move along the wall survives: 4 * cos 45 degrees.
    EXPECT_NEAR(hero->position().x, 4 * 0.7071f, 0.2f);
}

TEST_F(MoverTest, ClimbsAStepLowerThanTheStepOffsetButNotAHigherOne) {
    struct Case {
        float stepHeight;
        bool climbs;
    };
    // The two heights lie on either side of the step offset of 0.3. The step spans z 2 to 4, so a
    // blocked capsule of radius 0.5 stops near z 1.5, while a climbing one gets past the middle at
    // z 3.
    for (Case c : {Case{0.2f, true}, Case{0.6f, false}}) {
        SceneObject& step = box("Step", {0, c.stepHeight / 2, 3}, {4, c.stepHeight, 2});
        hero->setPosition({0, 0, 0});
        settle();
        walk(Vec3::forward(), 4);
        if (c.climbs) {
            EXPECT_GT(hero->position().z, 3.0f) << c.stepHeight;
            EXPECT_NEAR(hero->position().y, c.stepHeight, 0.07f) << c.stepHeight;
            EXPECT_TRUE(mover->isGrounded());
        } else {
            EXPECT_LT(hero->position().z, 2.0f) << c.stepHeight;
            EXPECT_NEAR(hero->position().y, 0.0f, 0.07f) << c.stepHeight;
        }
        // Both rounds share one world, so the obstacle must go before the hero is put back at the
        // origin for the next height.
        world->destroyImmediate(step);
    }
}

TEST_F(MoverTest, WalksUpAGentleRampButNotASteepOne) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20, true}, Case{60, false}}) {
        // A long slab tilted about x, its low edge buried just in front of the hero.
        Quat tilt = Quat::angleAxis(-c.degrees, Vec3::right());
        SceneObject& ramp = box("Ramp", {0, 0, 0}, {4, 0.2f, 12}, 0, tilt);
        // The slab turns about its centre, so the centre is moved half its length along the tilted
        // axis to leave the low end at z 1.5. At 20 degrees the centre lands near y 1.95, z 7.14.
        ramp.setPosition(Vec3{0, -0.1f, 1.5f} + tilt * Vec3{0, 0, 6});
        hero->setPosition({0, 0, 0});
        settle();
        walk(Vec3::forward(), 4);
        if (c.climbs) {
            EXPECT_GT(hero->position().y, 0.8f) << c.degrees;
        } else {
            EXPECT_LT(hero->position().y, 0.5f) << c.degrees;
        }
        world->destroyImmediate(ramp);
    }
}

TEST_F(MoverTest, ReportsAHitOnALooseBoxItWalksIntoAndListenersCanPushIt) {
    // What the hero's push component does: nudge loose bodies it walks into.
    struct Push : Component, MoverHitListener {
        int hits = 0;
        MoverHit last;
        void onMoverHit(const MoverHit& h) override {
            // The ground has no rigidbody, so its hits are left out of the count, just as in the
            // callback below.
            if (!h.rigidbody) return;
            ++hits;
            last = h;
            // A hit from the downward part of a move is counted but gives no push, so a body
            // underfoot is not shoved sideways.
            if (h.moveDirection.y < -0.3f) return;
            h.rigidbody->addForce(Vec3{h.moveDirection.x, 0, h.moveDirection.z} * 1.1f, ForceMode::Impulse);
        }
    };
    auto& push = hero->addComponent<Push>();
    int callbackHits = 0;
    mover->onMoverHit = [&](const MoverHit& h) { callbackHits += h.rigidbody ? 1 : 0; };
    world->flushCreated();
    SceneObject& crate = box("Crate", {0, 0.4f, 2}, {0.8f, 0.8f, 0.8f}, 2);
    steps(20);
    walk(Vec3::forward(), 2.5f, 2);
    ASSERT_GT(push.hits, 0);
    // The listener and the callback must both hear each rigidbody hit, with neither missing one or
    // getting it twice.
    EXPECT_EQ(callbackHits, push.hits);
    EXPECT_EQ(push.last.collider, crate.getComponent<Collider>());
    EXPECT_EQ(push.last.rigidbody, crate.getComponent<Rigidbody>());
    EXPECT_EQ(push.last.object, &crate);
    EXPECT_EQ(push.last.mover, mover);
    EXPECT_NEAR(push.last.normal.z, -1.0f, 0.1f);
    EXPECT_GT(push.last.moveDirection.z, 0.9f);
    EXPECT_GT(crate.position().z, 2.2f);  // pushed along
}

TEST_F(MoverTest, BodiesBumpIntoTheCapsuleAndTriggersSeeIt) {
    auto& rec = hero->addComponent<Recorder>();
    world->flushCreated();
    SceneObject& zone = trigger("Zone", {0, 1, 3}, {2, 2, 2});
    auto& zoneRec = zone.addComponent<Recorder>();
    SceneObject& ball = sphere("Ball", {0, 4, 0}, 0.3f, 1);
    seconds(1);
    // The capsule top is at y 2, so a ball of radius 0.3 rests near 2.3; without the capsule it
    // would drop to 0.3.
    EXPECT_GT(ball.position().y, 2.0f);  // resting on the capsule's head
    // The zone spans z 2 to 4. With radius 0.5 the hero enters it past z 1.5 and leaves it past
    // 4.5, so walks of 3 and then 4 cross one border each.
    walk(Vec3::forward(), 3);
    steps(2);
    EXPECT_EQ(zoneRec.triggerEnter, 1);
    EXPECT_EQ(rec.triggerEnter, 1);
    walk(Vec3::forward(), 4);
    steps(2);
    EXPECT_EQ(zoneRec.triggerExit, 1);
}

TEST_F(MoverTest, DisabledMoverNeitherMovesNorBlocks) {
    mover->setEnabled(false);
    EXPECT_EQ(mover->move({1, 0, 0}), MoverFlags::None);
    EXPECT_EQ(hero->position().x, 0.0f);
    SceneObject& ball = sphere("Ball", {0, 4, 0}, 0.3f, 1);
    seconds(1);
    EXPECT_LT(ball.position().y, 0.4f);  // fell through where the capsule was
    mover->setEnabled(true);
    // No step runs between enabling and moving, so the mover has to work again at once.
    EXPECT_NE(mover->move({1, 0, 0}), MoverFlags::Sides);
    EXPECT_NEAR(hero->position().x, 1.0f, 1e-3f);
}

TEST_F(MoverTest, GetsOutOfABoxThatAppearedAroundItsFeet) {
    box("Slab", {0, 0.1f, 0}, {3, 0.2f, 3});
    mover->move({0, -0.05f, 0});
    // The slab top is at y 0.2 and the feet began at 0, so one small downward move has to lift the
    // hero almost the whole thickness.
    EXPECT_GT(hero->position().y, 0.19f);
    EXPECT_TRUE(hero->position().isFinite());
}

}  // namespace
}  // namespace kr_test
