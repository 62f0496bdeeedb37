// How the tuned car drives: the figures an arcade car on a phone should reach on a flat road.

#include "car_fixture.h"

namespace CarTest {
namespace {

// Drives the settled car through the input axes and holds acceleration, braking, roll, turning,
// sliding and landing to fixed bounds. Several tests first reach their speed with timeTo, which
// leaves the throttle fully open, so they set the axes again before the manoeuvre. Peaks such as
// roll and slide are gathered step by step, because a check at the end would miss them.
TEST_F(CarFixture, ReachesHundredInAboutFiveSeconds) {
    buildCar();
    const float t = timeTo(100);
    EXPECT_GE(t, 3.5f);
    EXPECT_LE(t, 7.0f);
    RecordProperty("zero_to_hundred_seconds", std::to_string(t));
}

TEST_F(CarFixture, StopsFromHundredWithinSeventyFiveMetres) {
    buildCar();
    // timeTo returns -1 when the speed is not reached in time, so this stops the test before it
    // measures a meaningless distance.
    ASSERT_GT(timeTo(100), 0);
    axes(0, -1);
    const Vec3 start = car.root->position();
    int n = 0;
    // The speed is signed, so the loop also ends if the held pedal has begun to push the car
    // backwards. The step count keeps a car that never slows from hanging the test.
    while (forwardSpeed() > 0.3f && n < 1000) {
        steps(1);
        ++n;
    }
    EXPECT_LT(Vec3::distance(start, car.root->position()), 75.0f);
    EXPECT_GT(car.root->up().y, 0.98f);
}

TEST_F(CarFixture, StaysFlatThroughALaneChangeAtTopSpeed) {
    buildCar();
    ASSERT_GT(timeTo(controller->MaxSpeed() - 1, 20), 0);
    float worstRoll = 0;
    for (int i = 0; i < 150; ++i) {
        // Fifty steps right, fifty left, then fifty straight, with the throttle held down
        // throughout.
        axes(i < 50 ? 1.0f : (i < 100 ? -1.0f : 0.0f), 1);
        steps(1);
        // deltaAngle brings the angle into the range around zero, so a roll read as 358 degrees
        // counts as 2.
        worstRoll = std::max(worstRoll, std::fabs(mathf::deltaAngle(0, car.root->eulerAngles().z)));
        for (auto* w : car.wheelColliders) ASSERT_TRUE(w->isGrounded()) << "step " << i;
    }
    EXPECT_LT(worstRoll, 8.0f);
    EXPECT_LE(kmh(), controller->MaxSpeed() + 0.5f);
}

TEST_F(CarFixture, TurnsTightlyAtWalkingPace) {
    buildCar();
    axes(1, 0.3f);
    seconds(4);
    // Full lock at low speed turns the car round within a few car lengths.
    EXPECT_GT(std::fabs(yaw()), 90.0f);
    // The car starts at x = 0 facing along z, so x shows how far the turn has carried it sideways.
    EXPECT_LT(std::fabs(car.root->position().x), 15.0f);
}

TEST_F(CarFixture, HandBrakeTurnSwingsTheTailOutAndTheCarRecovers) {
    buildCar();
    ASSERT_GT(timeTo(70), 0);
    axes(1, 0);
    input->injectKey(KeyCode::Space, true);
    float mostSlide = 0;
    for (int i = 0; i < 75; ++i) {
        steps(1);
        // The angle between where the car points and where it moves is its slide; near zero means
        // the tyres grip.
        mostSlide = std::max(mostSlide, Vec3::angle(car.root->forward(), car.rigidbody->velocity()));
    }
    input->injectKey(KeyCode::Space, false);
    EXPECT_GT(mostSlide, 15.0f);  // a drift, not a grip turn
    axes(0, 0.5f);
    seconds(4);
    EXPECT_GT(car.root->up().y, 0.98f);
    EXPECT_LT(Vec3::angle(car.root->forward(), car.rigidbody->velocity()), 10.0f);
}

TEST_F(CarFixture, LandsSquareFromASmallJump) {
    // A 1.2 m high ramp 40 m ahead.
    SceneObject& ramp = world->createObject("Ramp");
    ramp.setTag("Ground");
    const Quat tilt = Quat::euler(-12, 0, 0);
    // With half a length of 4 m tilted by 12 degrees, the top face rises about 0.8 m from the
    // centre to the far edge and ends near 1.2 m. The near edge lies below the ground, so the
    // wheels meet no step.
    ramp.setPositionAndRotation({0, -0.1f, 40}, tilt);
    ramp.addComponent<BoxCollider>(Vec3{8, 1, 8});
    world->flushCreated();
    buildCar();
    axes(0, 1);
    bool flew = false;
    for (int i = 0; i < 300 && car.root->position().z < 100; ++i) {
        steps(1);
        bool anyDown = false;
        for (auto* w : car.wheelColliders) anyDown = anyDown || w->isGrounded();
        // The far edge is near z = 44, so only a moment with all wheels up beyond it counts as the
        // jump.
        flew = flew || (!anyDown && car.root->position().z > 44);
    }
    ASSERT_TRUE(flew);
    axes(0, 0.3f);
    seconds(3);
    EXPECT_GT(car.root->up().y, 0.98f);
    for (auto* w : car.wheelColliders) EXPECT_TRUE(w->isGrounded());
    EXPECT_GT(forwardSpeed(), 10.0f);
}

}  // namespace
}  // namespace CarTest
