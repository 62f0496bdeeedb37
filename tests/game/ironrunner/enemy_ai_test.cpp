/*
 * Puts the two missile-firing enemies, EnemyAI and Campaign::CharacterAI, through the same checks
 * of range, firing interval, aim, patrol, damage and death. shooterAt() assembles a bare shooter
 * by hand; the test then places a car or patrol point where it needs one, backdates a timer it
 * does not want to wait for, steps the world and looks at the result. Shots are countedShot()
 * bodies that never burst, so the objects named "Missile" tell how often a shooter has fired. The
 * last test needs no world and samples aimPoint() alone.
 */
#include "game/ironrunner/enemy_ai.h"

#include "combat_fixture.h"
#include "game/ironrunner/character_ai.h"
#include "game/ironrunner/radar_system.h"

namespace CombatTest {
namespace {

using Ironrunner::EnemyAI;
using Ironrunner::RadarSystem;
using Ironrunner::RadarTargetType;
namespace shooter = Ironrunner::shooter;

// Both missile-firing enemies run the same behaviour; every test here runs on each of them.
template <class AI>
class ShooterTest : public CombatFixture {
protected:
    // Raw pointers into one shooter, good only while it lives. A test that runs past its death has
    // to hold Refs instead.
    struct Built {
        AI* ai;
        SceneObject* launcher;
        std::vector<Rigidbody*> pieces;
    };

    // A shooter at `at` with its launcher at 2 m, a marker, a body collider and two pieces
    // (kinematic, their colliders off) that fly apart when it dies.
    Built shooterAt(Vec3 at, bool withAgent = false) {
        SceneObject& root = world.createObject("Shooter");
        root.setTag("Enemy");
        root.setPosition(at);
        auto& body = root.addComponent<BoxCollider>(Vec3{1, 2, 1});
        body.setCenter({0, 1, 0});
        if (withAgent) root.addComponent<NavAgent>();
        SceneObject& launcher = world.createObject("Launcher", &root);
        launcher.setLocalPosition({0, 2, 0});
        // The muzzle ends up at 2 + 0.6 = 2.6 m, above the body box, which spans y 0 to 2.
        SceneObject& muzzle = world.createObject("Firing Point", &launcher);
        muzzle.setLocalPosition({0, 0.6f, 0});
        SceneObject& mark = world.createObject("Marker", &root);
        AI& ai = root.addComponent<AI>();
        ai.EnemyMissile = countedShot("Missile");
        ai.Firing_Point = Ref<SceneObject>(&muzzle);
        ai.MissileLauncher = Ref<SceneObject>(&launcher);
        ai.SpritePointer = Ref<SceneObject>(&mark);
        ai.MainCollider = Ref<Collider>(&body);
        Built built{&ai, &launcher, {}};
        for (int i = 0; i < 2; ++i) {
            SceneObject& p = world.createObject("Piece", &root);
            // At x -0.3 and 0.3 and 0.4 m wide, the pieces leave a 0.2 m gap between them but lie
            // inside the body box. Their colliders therefore start off, and the body has to stop
            // being solid when they are let go.
            p.setLocalPosition({i == 0 ? -0.3f : 0.3f, 0.5f, 0});
            auto& c = p.addComponent<BoxCollider>(Vec3{0.4f, 0.4f, 0.4f});
            c.setEnabled(false);
            ai.colliders.emplace_back(&c);
            auto& rb = p.addComponent<Rigidbody>(5.0f);
            rb.setKinematic(true);
            rb.setUseGravity(false);
            built.pieces.push_back(&rb);
        }
        world.flushCreated();
        return built;
    }
};

using ShooterTypes = ::testing::Types<EnemyAI, Campaign::CharacterAI>;
// Each TYPED_TEST below is compiled once per type in the list. The fixture then depends on that
// type, so its inherited members have to be reached through this->.
TYPED_TEST_SUITE(ShooterTest, ShooterTypes);

TYPED_TEST(ShooterTest, TurnsInsideRangeAndFiresOnlyBeyondThirtyMetres) {
    struct Case {
        float distance, range;
        bool turns, fires;
    };
    // Both limits are strict: at 30 m the shooter turns but holds fire, at 31 it fires; at 199.5
    // it engages, at 200 with range 200 it does nothing. The last row shows that range wins: 50 m
    // is far enough to fire, but beyond a range of 40.
    const Case cases[] = {
        {25, 200, true, false},   {30, 200, true, false},  {31, 200, true, true},
        {199.5f, 200, true, true}, {200, 200, false, false}, {50, 40, false, false},
    };
    CarController& car = this->car({0, 0, 0});
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "car at " << c.distance << " m, range " << c.range);
        // Each shooter stands 1000 m from the last, and the one car is moved to it along x. That
        // is a quarter turn from the launcher's rest pose, so a single frame shows whether it
        // turns.
        x += 1000;
        auto built = this->shooterAt({x, 0, 0});
        built.ai->Range = c.range;
        built.ai->LastFiring_Time = -10;
        car.object().setPosition({x + c.distance, 0, 0});
        size_t before = this->named("Missile").size();
        this->frames(1);
        EXPECT_EQ(this->named("Missile").size(), before + (c.fires ? 1 : 0));
        float turned = Quat::angle(built.launcher->localRotation(), Quat::identity());
        EXPECT_EQ(turned > 0.01f, c.turns) << turned;
        this->world.destroy(built.ai->object());
        this->frames(1);
    }
}

TYPED_TEST(ShooterTest, FiresAtMostOncePerInterval) {
    this->car({0, 0, 50});
    auto built = this->shooterAt({0, 0, 0});
    // The first shot falls due just after 5 s, between 4.9 and 5.1. By 12.1 s the second has
    // followed, and a third would need about 15.
    this->seconds(4.9f);
    EXPECT_TRUE(this->named("Missile").empty());
    this->seconds(0.2f);
    EXPECT_EQ(this->named("Missile").size(), 1u);
    EXPECT_GT(built.ai->LastFiring_Time, 5.0f);
    this->seconds(7);
    EXPECT_EQ(this->named("Missile").size(), 2u);
}

// Once the car is gone the shooter stops engaging and goes back to its patrol decisions.
TYPED_TEST(ShooterTest, DestroyedCarEndsTheEngagement) {
    CarController& car = this->car({0, 0, 50});
    auto built = this->shooterAt({0, 0, 0});
    built.ai->LastFiring_Time = -10;
    this->frames(1);
    ASSERT_EQ(this->named("Missile").size(), 1u);
    float decided = built.ai->LastTimeDecision;
    EXPECT_EQ(decided, -31.0f);  // engaging skips the patrol logic
    this->world.destroy(car.object());
    this->frames(1);
    EXPECT_GT(built.ai->LastTimeDecision, decided);
    // The next shot is due again, so only the missing car can explain why none comes.
    built.ai->LastFiring_Time = -10;
    this->seconds(1);
    EXPECT_EQ(this->named("Missile").size(), 1u);
}

TYPED_TEST(ShooterTest, PerfectAimGoesOneAndAHalfMetresAboveTheCar) {
    CarController& car = this->car({20, 0, 60});
    auto built = this->shooterAt({0, 0, 0});
    built.ai->Accuracy = 10;
    built.ai->LastFiring_Time = -10;
    this->frames(1);
    auto missiles = this->named("Missile");
    ASSERT_EQ(missiles.size(), 1u);
    Vec3 aim = car.object().position() + Vec3{0, 1.5f, 0};
    Vec3 from = missiles[0]->position();
    EXPECT_LT(Vec3::angle(missiles[0]->forward(), aim - from), 0.01f);
    this->frames(1);
    Vec3 v = missiles[0]->template getComponent<Rigidbody>()->velocity();
    EXPECT_LT(Vec3::angle(v, aim - from), 0.05f);
    EXPECT_NEAR(v.length(), shooter::kMissileImpulse, 0.5f);
}

// Two killing blows in one frame throw the pieces once: the same seed gives the same throw as
// a single blow.
TYPED_TEST(ShooterTest, TwoKillingBlowsInOneFrameBurstOnce) {
    SceneObject& radarObject = this->world.createObject("Radar");
    radarObject.setActive(false);
    RadarSystem& radar = radarObject.template addComponent<RadarSystem>();
    RadarSystem::Instance = Ref<RadarSystem>(&radar);
    auto once = this->shooterAt({0, 0, 0});
    auto twice = this->shooterAt({100, 0, 0});
    SceneObject& bystander = this->world.createObject("Other");
    radar.AddTarget(&once.ai->object(), RadarTargetType::Enemy);
    radar.AddTarget(&twice.ai->object(), RadarTargetType::Enemy);
    radar.AddTarget(&bystander, RadarTargetType::Rock);

    // Seeding anew before each death gives both shooters the same random numbers. A second burst
    // would push the pieces again and make the velocities differ.
    Random::seed(7);
    once.ai->GetDamage(100);
    Random::seed(7);
    twice.ai->GetDamage(60);
    twice.ai->GetDamage(60);
    EXPECT_EQ(once.ai->Health, 0);
    // 100 - 60 - 60 = -20: health is not held at zero, so death cannot be recognised by testing
    // for exactly 0.
    EXPECT_EQ(twice.ai->Health, -20);
    ASSERT_EQ(radar.TargetList.size(), 1u);
    EXPECT_EQ(radar.TargetList[0].first.get(), &bystander);

    this->frames(2);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Vec3 a = once.pieces[i]->velocity();
        Vec3 b = twice.pieces[i]->velocity();
        EXPECT_FALSE(once.pieces[i]->isKinematic());
        EXPECT_GT(a.length(), 0.1f);
        EXPECT_LT((a - b).length(), 1e-3f);
    }
}

TYPED_TEST(ShooterTest, DyingEnemyFallsApartStopsFiringAndGoes) {
    this->car({0, 0, 50});
    auto built = this->shooterAt({0, 0, 0});
    TypeParam& ai = *built.ai;
    ai.GetDamage(30);
    EXPECT_EQ(ai.Health, 70);
    EXPECT_FALSE(ai.isExploded);
    ai.GetDamage(70);
    EXPECT_TRUE(ai.isExploded);
    EXPECT_FALSE(ai.SpritePointer->activeSelf());
    EXPECT_TRUE(ai.MainCollider->isTrigger());
    for (const auto& c : ai.colliders) EXPECT_TRUE(c->enabled());
    for (Rigidbody* p : built.pieces) EXPECT_TRUE(p->useGravity());

    Ref<SceneObject> self(&ai.object());
    Ref<SceneObject> piece(&built.pieces[0]->object());
    ai.LastFiring_Time = -10;
    // Counted from the killing blow, the pieces go at about 5 s (there at 4.9, gone at 5.1) and
    // the shooter itself at about 6 (there at 5.9, gone at 6.1).
    this->seconds(4.9f);
    EXPECT_TRUE(piece);
    EXPECT_TRUE(this->named("Missile").empty());  // a dead enemy never fires
    this->seconds(0.2f);
    EXPECT_FALSE(piece);
    this->seconds(0.8f);
    EXPECT_TRUE(self);
    this->seconds(0.2f);
    EXPECT_FALSE(self);
}

TYPED_TEST(ShooterTest, StandingEnemyWithoutPatrolNeverMoves) {
    struct Case {
        bool patrolling;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.patrolling);
        auto built = this->shooterAt({c.patrolling ? 10.0f : -10.0f, 0, 0}, true);
        // Patrolling with an empty point list must act like standing still: a decision is made,
        // but no target is picked.
        built.ai->isPatrolling = c.patrolling;
        Vec3 start = built.ai->object().position();
        this->frames(1);
        EXPECT_GT(built.ai->LastTimeDecision, 0);  // the first decision falls on the first frame
        this->seconds(2);
        EXPECT_FALSE(built.ai->target);
        EXPECT_LT(Vec3::distance(built.ai->object().position(), start), 1e-4f);
    }
    EXPECT_EQ(this->errors(), 0);
}

TYPED_TEST(ShooterTest, PatrolPicksAPointThenStopsOnArrival) {
    auto built = this->shooterAt({0, 0, 0}, true);
    TypeParam& ai = *built.ai;
    SceneObject& point = this->world.createObject("Point");
    point.setPosition({0, 0, 12});
    ai.PatrollingPoints.emplace_back(&point);
    ai.isPatrolling = true;
    ai.DecisionPeriod = 0.1f;
    NavAgent& agent = *ai.object().template getComponent<NavAgent>();
    agent.stoppingDistance = 1;
    // No navigation mesh: the agent takes its orders but stays put, so arrival is placed by hand.
    bool picked = false;
    // A decision need not pick the point at once, so up to 300 frames are allowed: 5 s, or about
    // 50 decisions at 0.1 s.
    for (int i = 0; i < 300 && !picked; ++i) {
        this->frames(1);
        picked = static_cast<bool>(ai.target);
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(agent.destination(), point.position());
    EXPECT_FALSE(agent.isStopped());
    // This is 12 - 11.2 = 0.8 m from the point, inside the stopping distance of 1, so the next
    // frame counts as arrival.
    ai.object().setPosition({0, 0, 11.2f});
    this->frames(1);
    EXPECT_FALSE(ai.target);
    EXPECT_TRUE(agent.isStopped());
}

TEST(ShooterAim, SpreadIsTenMinusAccuracyPerAxis) {
    Random::seed(99);
    struct Case {
        float accuracy, spread;
    };
    for (Case c : {Case{5, 5}, Case{8, 2}, Case{10, 0}}) {
        SCOPED_TRACE(c.accuracy);
        Vec3 car{3, 0, -4};
        Vec3 widest{};
        for (int i = 0; i < 400; ++i) {
            // Taking away the car's position and the aim height leaves just the random offset,
            // which may reach 10 - accuracy on each axis: 5 for accuracy 5, 2 for 8, none for 10.
            Vec3 d = shooter::aimPoint(car, c.accuracy) - car - Vec3{0, shooter::kAimHeight, 0};
            for (int axis = 0; axis < 3; ++axis) {
                float v = std::fabs(d[axis]);
                EXPECT_LE(v, c.spread + 1e-5f);
                float& w = axis == 0 ? widest.x : (axis == 1 ? widest.y : widest.z);
                w = std::max(w, v);
            }
        }
        // The upper bound alone would pass with no spread at all, so the widest of 400 draws must
        // also come within a tenth of the limit: at least 4.5 for a spread of 5.
        for (int axis = 0; axis < 3; ++axis) EXPECT_GE(widest[axis], c.spread * 0.9f);
    }
}

}  // namespace
}  // namespace CombatTest
