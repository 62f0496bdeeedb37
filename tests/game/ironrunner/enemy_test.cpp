/*
 * Tests an enemy's patrol, chase and attack states by stepping a world frame by frame and reading
 * the enemy's fields, its navigation agent and the car's health. One group assembles the enemy by
 * hand, so a test controls which parts it has and exactly how far the car is. The other group
 * takes a fully built enemy, lays ground and navigation under it and lets it walk, run and swing.
 * In both, objects are created and wired first, and the frames that follow drive the behaviour.
 */
#include "game/ironrunner/enemy.h"

#include "../ironrunner/combat_fixture.h"
#include "engine/anim/animator.h"
#include "game/common/clip_factory.h"
#include "game/ironrunner/bat.h"
#include "game/ironrunner/world_builders.h"

namespace CombatTest {
namespace {

using Campaign::Bat;
using Campaign::Enemy;
using State = Campaign::Enemy::State;
using game::ClipFactory;

class EnemyFixture : public CombatFixture {
protected:
    // The state machine alone: no navigation agent, so distances are exactly what the test
    // sets. Its animator, alarm and bat volume are real.
    Enemy& bareEnemy(State state) {
        SceneObject& o = world.createObject("Thug");
        o.addComponent<Animator>(ClipFactory::meleeEnemy());
        o.addComponent<AudioSource>(TestClip("alarm")).setLoop(true);
        // The bat is a child of the thug, and its trigger volume is handed to the enemy by
        // reference below.
        SceneObject& bat = world.createObject("Bat", &o);
        auto& volume = bat.addComponent<BoxCollider>();
        volume.setTrigger(true);
        Enemy& e = o.addComponent<Enemy>();
        e.batCollider = Ref<Collider>(&volume);
        // The volume and the starting state are set before flushCreated, so no frame sees the
        // enemy half wired.
        e.currentState = state;
        world.flushCreated();
        return e;
    }
};

// One frame of the state machine with the car at a given distance.
TEST_F(EnemyFixture, StateChangesAtTheRangeEdges) {
    struct Case {
        State from;
        float distance;
        State to;
        bool alarm;
        // Compared only in rows where the state changes. In the rows that stay put these two
        // values are not checked, so they say nothing about the animator there.
        bool walk, run;
    };
    // Both edges are inclusive: at exactly 10 m a patrolling enemy starts to chase, and at exactly
    // 2 m a chasing one attacks. One centimetre further out, a patroller keeps patrolling, a
    // chaser gives up (10.01) or keeps chasing (2.01), and an attacker goes back to chasing. The
    // alarm sounds only on the way from patrol to chase.
    const Case cases[] = {
        {State::Patrolling, 10.0f, State::Chasing, true, false, true},
        {State::Patrolling, 10.01f, State::Patrolling, false, true, false},
        {State::Chasing, 2.0f, State::Attacking, false, false, false},
        {State::Chasing, 2.01f, State::Chasing, false, false, false},
        {State::Chasing, 10.01f, State::Patrolling, false, true, false},
        {State::Attacking, 2.0f, State::Attacking, false, false, false},
        {State::Attacking, 2.01f, State::Chasing, false, false, true},
    };
    CarController& car = this->car({0, 0, 0});
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " at " << c.distance << " m");
        // Each case gets its own strip 100 m further along z. Enemy and car share that z, so their
        // distance is exactly the x offset in the table.
        z += 100;
        Enemy& e = bareEnemy(c.from);
        e.object().setPosition({0, 0, z});
        car.object().setPosition({c.distance, 0, z});
        if (c.from == State::Patrolling) e.audio->play();  // out of range, patrolling silences it
        frames(1);
        EXPECT_EQ(e.currentState, c.to);
        EXPECT_EQ(e.audio->isPlaying(), c.alarm);
        if (c.to != c.from) {
            EXPECT_EQ(e.animator->getBool("Walk"), c.walk);
            EXPECT_EQ(e.animator->getBool("Run"), c.run);
        }
        // The extra frame lets the destruction take effect before the next case creates its enemy.
        world.destroy(e.object());
        frames(1);
    }
}

// A change of lastAttackTime marks a swing. The car stands about 1.44 m from the origin (the root
// of 1.2² + 0.8²), inside the 2 m attack range, so the enemy never has to leave the attacking
// state.
TEST_F(EnemyFixture, FirstSwingAtOnceThenEveryCooldown) {
    CarController& car = this->car({1.2f, 0, 0.8f});
    Enemy& e = bareEnemy(State::Attacking);
    std::vector<double> swings;
    float last = e.lastAttackTime;
    // 240 frames are four seconds. A swing at the start and two more must fit, but not a fourth,
    // so a cooldown outside roughly 1.33 to 2 seconds breaks the count below.
    for (int i = 0; i < 60 * 4; ++i) {
        frames(1);
        if (e.lastAttackTime != last) {
            last = e.lastAttackTime;
            swings.push_back(world.time().time);
        }
    }
    ASSERT_EQ(swings.size(), 3u);
    // The first frame ends at about 0.0167 s and the second at 0.033 s, so this bound admits only
    // a swing in the very first frame.
    EXPECT_LT(swings[0], 0.02);
    for (size_t i = 1; i < swings.size(); ++i) {
        double gap = swings[i] - swings[i - 1];
        EXPECT_GT(gap, e.attackCooldown);
        // Swings can only start on a frame, so one may come up to a frame after the cooldown has
        // run out. The last term absorbs rounding.
        EXPECT_LT(gap, e.attackCooldown + 1.0 / 60.0 + 1e-6);
    }
    // Always facing the car while it swings.
    Vec3 toCar = car.object().position() - e.object().position();
    EXPECT_LT(Vec3::angle(e.object().forward(), toCar), 0.5f);
}

TEST_F(EnemyFixture, SwingEventsSwitchTheBatVolume) {
    car({0, 0, 1.5f});
    Enemy& e = bareEnemy(State::Attacking);
    frames(1);
    EXPECT_FALSE(e.batCollider->enabled());
    bool wasOn = false;
    // The wait is capped at one second, so a swing that never switches the volume on fails the
    // check below instead of looping forever.
    for (int i = 0; i < 60 && !wasOn; ++i) {
        frames(1);
        wasOn = e.batCollider->enabled();
    }
    EXPECT_TRUE(wasOn);
    seconds(0.6f);
    EXPECT_FALSE(e.batCollider->enabled());

    // The argument is matched exactly: a capital letter, an empty string or a trailing space
    // changes nothing. Switching on first in each round makes a wrongly accepted string visible.
    for (const char* other : {"On", "", "off "}) {
        e.EnableBatCollider("on");
        e.EnableBatCollider(other);
        EXPECT_TRUE(e.batCollider->enabled()) << other;
    }
    e.EnableBatCollider("off");
    EXPECT_FALSE(e.batCollider->enabled());
}

TEST_F(EnemyFixture, BatHurtsOnlyTheCar) {
    CarController& car = this->car({0, 0, 0});
    SceneObject& batObject = world.createObject("Bat");
    batObject.addComponent<BoxCollider>().setTrigger(true);
    Bat& bat = batObject.addComponent<Bat>();
    bat.audio = Ref<AudioSource>(&batObject.addComponent<AudioSource>(TestClip("hit")));
    world.flushCreated();
    SceneObject& floor = ground();
    SceneObject& otherEnemy = tagged("Other", "Enemy", {5, 0, 0});

    // The trigger callback is called directly, so no physics step is involved. Ground and another
    // enemy cost no health and make no sound; two entries by the car take 10 each, 100 to 80, with
    // no pause needed between them.
    bat.onTriggerEnter(*floor.getComponent<Collider>());
    bat.onTriggerEnter(*otherEnemy.getComponent<Collider>());
    EXPECT_EQ(car.Health, 100);
    EXPECT_FALSE(bat.audio->isPlaying());
    bat.onTriggerEnter(*car.object().getComponent<Collider>());
    bat.onTriggerEnter(*car.object().getComponent<Collider>());
    EXPECT_EQ(car.Health, 80);
    EXPECT_TRUE(bat.audio->isPlaying());
}

// After a chase the enemy heads back to the point it was walking to, keeping the chase's
// stopping distance until it moves on to the next point.
TEST_F(EnemyFixture, GivingUpAChaseReturnsToTheSamePoint) {
    CarController& car = this->car({0, 0, 30});
    SceneObject& o = world.createObject("Thug");
    NavAgent& agent = o.addComponent<NavAgent>();
    // This enemy has an agent but no animator, alarm or bat volume, so the state changes below
    // must work without them.
    Enemy& e = o.addComponent<Enemy>();
    for (Vec3 p : {Vec3{5, 0, 0}, Vec3{0, 0, 5}}) {
        SceneObject& point = world.createObject("Point");
        point.setPosition(p);
        e.patrolPoints.emplace_back(&point);
    }
    world.flushCreated();
    frames(1);
    EXPECT_EQ(agent.destination(), Vec3(5, 0, 0));
    EXPECT_EQ(agent.stoppingDistance, 0);
    EXPECT_EQ(agent.speed, e.patrolSpeed);

    // 6 m lies between the attack range of 2 m and the chase range of 10 m, so the enemy chases
    // without attacking.
    car.object().setPosition({0, 0, 6});
    frames(2);
    EXPECT_EQ(e.currentState, State::Chasing);
    EXPECT_EQ(agent.destination(), car.object().position());
    EXPECT_EQ(agent.stoppingDistance, Enemy::kChaseStoppingDistance);
    EXPECT_EQ(agent.speed, e.chaseSpeed);

    car.object().setPosition({0, 0, 40});
    frames(1);
    EXPECT_EQ(e.currentState, State::Patrolling);
    // The chase must not advance the circuit: the index is still 0, and the destination is that
    // point again.
    EXPECT_EQ(e.currentPointIndex, 0);
    EXPECT_EQ(agent.destination(), Vec3(5, 0, 0));
    EXPECT_EQ(agent.stoppingDistance, Enemy::kChaseStoppingDistance);
    EXPECT_EQ(agent.speed, e.patrolSpeed);
}

class MeleeOnTheGround : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        ground();
    }
    // Builds the enemy at the given spot and then the navigation, which relies on the ground laid
    // in SetUp. Call it before running frames.
    SceneObject& thug(Vec3 at, std::vector<Vec3> points) {
        Ironrunner::MeleeEnemyOptions options;
        options.patrolPoints = std::move(points);
        options.withSound = false;
        SceneObject& o = Ironrunner::BuildMeleeEnemy(world, at, 0, options);
        buildNav();
        return o;
    }
};

TEST_F(MeleeOnTheGround, PatrolWalksTheCircuitInOrder) {
    // About 113 m from the enemy, far outside the 10 m chase range, so the patrol is never
    // interrupted.
    car({80, 0, 80});
    SceneObject& o = thug({0, 0, 0}, {{6, 0, 0}, {6, 0, 6}});
    Enemy& e = *o.getComponent<Enemy>();
    std::vector<int> visited;
    for (int i = 0; i < 60 * 20 && visited.size() < 3; ++i) {
        frames(1);
        // Records the index only when it changes. With two points, 0, 1, 0 proves that the circuit
        // wraps round to its start; the loop stops there, or after 20 seconds.
        if (visited.empty() || visited.back() != e.currentPointIndex) visited.push_back(e.currentPointIndex);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(e.currentState, State::Patrolling);
}

TEST_F(MeleeOnTheGround, OnePointStaysTheDestination) {
    car({80, 0, 80});
    SceneObject& o = thug({0, 0, 0}, {{4, 0, 0}});
    NavAgent& agent = *o.getComponent<NavAgent>();
    seconds(6);
    EXPECT_EQ(o.getComponent<Enemy>()->currentPointIndex, 0);
    EXPECT_EQ(agent.destination(), Vec3(4, 0, 0));
    // Measured on the ground plane, leaving out height.
    EXPECT_LT(std::hypot(o.position().x - 4, o.position().z), 0.6f);
}

TEST_F(MeleeOnTheGround, EmptyCircuitStandsStillAndWarnsOnce) {
    car({80, 0, 80});
    SceneObject& o = thug({3, 0, 3}, {});
    seconds(3);
    EXPECT_LT(std::hypot(o.position().x - 3, o.position().z - 3), 0.05f);
    // Three seconds are many frames, so a count of one shows that the warning is not repeated each
    // frame.
    EXPECT_EQ(warningsContaining("no patrol points"), 1);
    EXPECT_EQ(errors(), 0);
}

TEST_F(MeleeOnTheGround, WithoutACarItNeverMoves) {
    SceneObject& o = thug({0, 0, 0}, {{8, 0, 0}, {8, 0, 8}});
    seconds(3);
    EXPECT_LT(std::hypot(o.position().x, o.position().z), 0.05f);
    EXPECT_EQ(o.getComponent<Enemy>()->currentState, State::Patrolling);
    // Its bat is no danger to a car that turns up later.
    EXPECT_FALSE(o.getComponent<Enemy>()->batCollider->enabled());
    EXPECT_EQ(warningsContaining("no object tagged \"Car\""), 1);
}

TEST_F(MeleeOnTheGround, RunsAtTheCarAndBeatsIt) {
    // A car that the bat's volume can overlap: a dynamic body resting on the ground.
    CarController& car = this->car({0, 0, 8}, true);
    // The patrol point lies on the far side from the car, so the enemy reaches attacking range
    // only by giving up its patrol for the car 8 m away.
    SceneObject& o = thug({0, 0, 0}, {{-10, 0, 0}});
    Enemy& e = *o.getComponent<Enemy>();
    bool attacked = false;
    for (int i = 0; i < 60 * 8 && !attacked; ++i) {
        frames(1);
        attacked = e.currentState == State::Attacking;
    }
    ASSERT_TRUE(attacked);
    seconds(4);
    EXPECT_LT(car.Health, 100);
    // Health must fall in whole hits of 10, however many swings land in the four seconds.
    EXPECT_EQ((100 - car.Health) % 10, 0);
}

}  // namespace
}  // namespace CombatTest
