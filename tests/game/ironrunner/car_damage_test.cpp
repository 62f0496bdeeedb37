// Health, hits, the explosion, scrapes and what the car does to loose scenery; fuel that runs
// dry while driving.

#include "car_fixture.h"
#include "game/ironrunner/gasoline.h"

#include <string>

namespace CarTest {
namespace {

int countNamed(const World& w, const std::string& name) {
    int n = 0;
    for (const SceneObject* o : w.objects()) n += !o->isDestroyed() && o->name == name ? 1 : 0;
    return n;
}

TEST_F(CarFixture, TwoHitsInOneFrameExplodeTheCarOnce) {
    buildCar();
    controller->Health = 50;
    controller->GetDamage(30);
    controller->GetDamage(30);
    EXPECT_EQ(controller->Health, 0);
    controller->GetDamage(30);  // already dead
    EXPECT_EQ(controller->Health, 0);
    EXPECT_EQ(Log::count("Exploded!"), 1);
    EXPECT_EQ(countNamed(*world, "Car Explosion"), 1);

    // The car goes 0.2 s later; the accessor then reads absent.
    Ref<SceneObject> root(car.root);
    seconds(0.1f);
    EXPECT_TRUE(root);
    seconds(0.2f);
    EXPECT_FALSE(root);
    EXPECT_EQ(CarController::Instance.get(), nullptr);
}

TEST_F(CarFixture, ZeroDamageLeavesHealthAlone) {
    buildCar();
    controller->GetDamage(0);
    EXPECT_EQ(controller->Health, 100);
    EXPECT_EQ(Log::count("Exploded!"), 0);
}

TEST_F(CarFixture, ExplosionSwitchesFromTheInteriorToTheOutsideCamera) {
    buildCar();
    SceneObject& fps = world->createObject("Interior Rig");
    SceneObject& tps = world->createObject("Follow Rig");
    tps.setActive(false);
    system->cameraFPS = fps.ref();
    system->cameraTPS = tps.ref();
    controller->GetDamage(500);
    EXPECT_FALSE(fps.activeSelf());
    EXPECT_TRUE(tps.activeSelf());
}

// Scraping along something: one spark effect per 0.1 s at most, and none for a slow touch.
TEST_F(CarFixture, ALongScrapeMakesAtMostTenSparksASecond) {
    buildCar();
    struct {
        float closingSpeed;
        int most;
        int least;
    } cases[] = {{6.0f, 10, 8}, {0.8f, 0, 0}};
    for (const auto& c : cases) {
        Contact scrape;
        scrape.relativeVelocity = {c.closingSpeed, 0, 0};
        ContactPoint p;
        p.point = car.root->position() + Vec3{1, 0, 0};
        scrape.points.push_back(p);
        const int before = countNamed(*world, "Crush Sparks");
        for (int i = 0; i < 50; ++i) {  // one second of steps, touching every step
            controller->onContactStay(scrape);
            steps(1);
        }
        const int made = countNamed(*world, "Crush Sparks") - before;
        EXPECT_LE(made, c.most) << c.closingSpeed;
        EXPECT_GE(made, c.least) << c.closingSpeed;
    }
}

TEST_F(CarFixture, DrivingIntoAHeldCrateSetsItLoose) {
    SceneObject& crate = world->createObject("Crate");
    crate.setTag("Collapsable");
    crate.setPosition({0, 0.8f, 12});
    crate.addComponent<BoxCollider>(Vec3{1.5f, 1.6f, 1.5f});
    auto& body = crate.addComponent<Rigidbody>(60.0f);
    body.setKinematic(true);
    world->flushCreated();
    buildCar();
    axes(0, 1);
    for (int i = 0; i < 200 && body.isKinematic(); ++i) steps(1);
    EXPECT_FALSE(body.isKinematic());
    seconds(1);
    EXPECT_GT(crate.position().z, 12.5f);  // knocked away, no longer held in place
}

TEST_F(CarFixture, AnEmptyTankDoesNotSlowTheCar) {
    float times[2] = {};
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            TearDown();
            SetUp();
        }
        CarBuildOptions options;
        options.startFuel = run == 0 ? 100.0f : 0.0f;
        buildCar(ControllerType::KeyboardMouse, options);
        times[run] = timeTo(80);
        ASSERT_GT(times[run], 0);
        if (run == 0) {
            EXPECT_LT(car.gasoline->CurrentFuel, 100.0f);  // driving used fuel
        } else {
            EXPECT_EQ(car.gasoline->CurrentFuel, 0.0f);  // held at empty, never below
        }
    }
    EXPECT_NEAR(times[1], times[0], 0.021f);
}

}  // namespace
}  // namespace CarTest
