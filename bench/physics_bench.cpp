// Physics service costs: our step against raw Bullet doing the same work (250, 1 000 and 4 000
// boxes falling into ten-layer piles; compare the pairs of the same size), a car on four raycast
// wheels, and batches of queries. On a shared machine compare the "_min" rows of
//   bench_physics_bench --benchmark_filter=Boxes --benchmark_enable_random_interleaving=true
// (five runs of each, shuffled, so a busy spell cannot favour one side).

#include "engine/core/world.h"
#include "engine/physics/physics.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace engine;

// The query benchmarks call boxPosition with its default side, so this must stay the side that
// boxes() works out for its default count: sideFor(1000) is 10. Otherwise the queries would aim
// beside the boxes.
constexpr int kSide = 10;  // the query benchmarks: 10 x 10 x 10 boxes
constexpr float kSpacing = 1.5f;
// The pile costs more or less as it falls and settles, so the number of iterations is fixed. Both
// sides then time the same stretch of the simulation: 600 steps of 0.02 s.
constexpr int kSteps = 600;  // both simulations run the same 12 s of falling and piling up
constexpr float kDt = 0.02f;

// Ten layers of `side` x `side` boxes.
int sideFor(int count) {
    // Finds the smallest square layer for which ten layers hold the count: 250 gives 5, 1000 gives
    // 10 and 4000 gives 20. A count that does not fill ten layers leaves the top incomplete.
    int side = 1;
    while (side * side * 10 < count) ++side;
    return side;
}

// Fills a layer along x, then z, then goes up one. With side 10, box 137 has x 7, z 3 and layer 1,
// so it lands at (3.1, 2.5, -3). Odd layers are shifted by 0.1, so the boxes do not fall exactly
// onto each other's centres.
Vec3 boxPosition(int i, int side = kSide) {
    int x = i % side, z = (i / side) % side, y = i / (side * side);
    return {(x - side / 2) * kSpacing + 0.1f * float(y % 2), 1.0f + y * kSpacing, (z - side / 2) * kSpacing};
}

struct OurScene {
    std::unique_ptr<World> world = std::make_unique<World>();
    // Taken from world, so it has to be declared after it; members are initialised in order of
    // declaration.
    PhysicsService* physics = &world->addService<PhysicsService>();

    void ground() {
        SceneObject& g = world->createObject("Ground");
        g.setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>(Vec3{400, 1, 400});
    }
    void boxes(bool dynamic, int count = kSide * kSide * kSide) {
        const int side = sideFor(count);
        for (int i = 0; i < count; ++i) {
            SceneObject& o = world->createObject("Box");
            o.setPosition(boxPosition(i, side));
            o.addComponent<BoxCollider>(Vec3{1, 1, 1});
            if (dynamic) o.addComponent<Rigidbody>(1);
        }
        world->flushCreated();
    }
};

void BM_Boxes_OurStep(benchmark::State& state) {
    OurScene s;
    s.ground();
    s.boxes(true, static_cast<int>(state.range(0)));
    // The scene is built once per run and the same pile is stepped on, so every iteration times a
    // later moment of one fall.
    for (auto _ : state) s.physics->fixedStep(*s.world, kDt);
    state.SetLabel("includes pose write-back and contact events");
}
// The empty case is handled first because min_element would return end(), which must not be
// dereferenced.
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Boxes_OurStep)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(kSteps)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

struct RawBullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Keeps pointers to the four members above, so it must be declared after them: they are then
    // built before it and destroyed after it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents, so this is the same 400 x 1 x 400 ground as in OurScene, and the
    // next shape is a unit box.
    btBoxShape groundShape{btVector3(200, 0.5f, 200)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit RawBullet(int count) {
        const int side = sideFor(count);
        world.setGravity(btVector3(0, -9.81f, 0));
        boxShape.setMargin(0.04f);
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground.setFriction(0.6f);
        world.addCollisionObject(&ground);
        btVector3 inertia;
        // All bodies share one shape and a mass of 1, so the inertia is worked out once: 1/12 * (1
        // + 1), about 0.167 on each axis.
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < count; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            info.m_friction = 0.6f;
            // Bullet multiplies the angular velocity by (1 - damping)^dt each step. This value
            // makes that exp(-0.05 * dt), a steady decay at 0.05 per second, or a factor of about
            // 0.999 for a 0.02 s step.
            info.m_angularDamping = 1 - std::exp(-0.05f);
            auto b = std::make_unique<btRigidBody>(info);
            Vec3 p = boxPosition(i, side);
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            b->setCcdMotionThreshold(0.5f);
            b->setCcdSweptSphereRadius(0.4f);
            // The world only borrows the pointer and the vector owns the body, so the body is
            // added before the move empties b.
            world.addRigidBody(b.get());
            bodies.push_back(std::move(b));
        }
    }
    ~RawBullet() {
        // The bodies vector is declared last and so destroyed first, while the world still exists.
        // Taking everything out here keeps the world's destructor from touching bodies that are
        // already gone.
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&ground);
    }
};

void BM_Boxes_RawBullet(benchmark::State& state) {
    RawBullet raw(static_cast<int>(state.range(0)));
    // With zero substeps allowed, Bullet takes exactly one step of the given length instead of
    // collecting time for fixed steps, so one iteration equals one fixedStep of ours.
    for (auto _ : state) raw.world.stepSimulation(kDt, 0, kDt);
}
BENCHMARK(BM_Boxes_RawBullet)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(kSteps)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

void BM_CarOnFourWheels_Step(benchmark::State& state) {
    OurScene s;
    s.ground();
    SceneObject& car = s.world->createObject("Car");
    car.setPosition({0, 1.0f, -150});
    car.addComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4.0f});
    car.addComponent<Rigidbody>(1200);
    std::vector<WheelCollider*> wheels;
    // Positions are relative to the car, which starts at height 1: the wheel centres are at 0.5
    // and, with a radius of 0.35, their lowest points begin 0.15 above the ground.
    for (Vec3 at : {Vec3{-0.8f, -0.5f, 1.3f}, Vec3{0.8f, -0.5f, 1.3f}, Vec3{-0.8f, -0.5f, -1.3f}, Vec3{0.8f, -0.5f, -1.3f}}) {
        SceneObject& w = s.world->createObject("Wheel", &car);
        w.setLocalPosition(at);
        auto& wc = w.addComponent<WheelCollider>();
        wc.radius = 0.35f;
        wc.motorTorque = 150;
        wheels.push_back(&wc);
    }
    s.world->flushCreated();
    WheelHit hit;
    for (auto _ : state) {
        s.physics->fixedStep(*s.world, kDt);
        for (auto* w : wheels) benchmark::DoNotOptimize(w->getGroundHit(hit));
    }
}
BENCHMARK(BM_CarOnFourWheels_Step)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_Raycasts1000(benchmark::State& state) {
    OurScene s;
    s.ground();
    s.boxes(false);
    // One untimed step, so that whatever the first step does with the 1001 new colliders is not
    // charged to the queries.
    s.physics->fixedStep(*s.world, kDt);
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Starts above the pile, whose top is at 15, and is long enough to pass the ground.
            // The 0.2 keeps the ray off the box centres but well within their half width of 0.5,
            // so each ray meets a top-layer box after 15 units.
            Vec3 p = boxPosition(i) + Vec3{0.2f, 0, 0};
            hits += s.physics->raycast({p.x, 30, p.z}, Vec3::down(), hit, 40) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycasts1000)->Unit(benchmark::kMicrosecond);

void BM_SphereOverlaps1000(benchmark::State& state) {
    OurScene s;
    s.ground();
    s.boxes(false);
    s.physics->fixedStep(*s.world, kDt);
    std::vector<Collider*> found;
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The centre lies midway between two neighbours along x, 0.25 from the face of each,
            // so a radius of 0.5 touches both but no other row, layer or the ground. The last box
            // of each row has no neighbour, so a pass finds 900 * 2 + 100 = 1900 colliders.
            total += size_t(s.physics->overlapSphere(boxPosition(i) + Vec3{0.75f, 0, 0}, 0.5f, found));
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SphereOverlaps1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
