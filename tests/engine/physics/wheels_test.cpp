/*
 * Builds a car on four wheel colliders, lets it settle, then drives, brakes, steers or lifts it
 * and checks speed, slip and wheel poses. The order matters: the ground comes first, because
 * buildCar() already simulates a second, and torques or steering follow. Those inputs stay on the
 * wheels until changed, so a test sets them once and steps the world. The last test needs no car
 * and checks the friction curve by itself.
 */
#include "physics_fixture.h"

#include <cmath>

namespace kr_test {
namespace {

// A 1200 kg test car on four raycast wheels. Wheel order: front left, front right, rear left,
// rear right. It rests with its wheel origins about 0.5 m above the road.
class CarTest : public PhysicsTest {
protected:
    // Leaves car, body and wheels pointing at the new car, so a test that builds a second one must
    // be done with the first.
    void buildCar(Vec3 at, Quat facing = {}) {
        car = &world->createObject("Car");
        car->setPositionAndRotation(at, facing);
        car->addComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4.0f});
        body = &car->addComponent<Rigidbody>(1200);
        // The index order matters: steer() turns wheels 0 and 1, and the hand brake test locks 2
        // and 3.
        const Vec3 spots[] = {{-0.8f, -0.5f, 1.3f}, {0.8f, -0.5f, 1.3f}, {-0.8f, -0.5f, -1.3f}, {0.8f, -0.5f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = world->createObject("Wheel", car);
            w.setLocalPosition(spots[i]);
            wheels[i] = &w.addComponent<WheelCollider>();
            wheels[i]->radius = 0.35f;
            wheels[i]->suspensionDistance = 0.3f;
            wheels[i]->mass = 20;
        }
        world->flushCreated();
        // Lowers the centre of mass by 0.3 from where it is, which makes the car less ready to tip
        // when it turns or brakes.
        body->setCenterOfMass(body->centerOfMass() + Vec3{0, -0.3f, 0});
        seconds(1);  // settle on the springs
    }
    void motor(float torque) {
        for (auto* w : wheels) w->motorTorque = torque;
    }
    // Both ends of the range are included; by default all four wheels brake.
    void brake(float torque, int first = 0, int last = 3) {
        for (int i = first; i <= last; ++i) wheels[i]->brakeTorque = torque;
    }
    void steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    // Signed, so rolling backwards is negative, and sideways sliding does not count.
    float forwardSpeed() const { return Vec3::dot(body->velocity(), car->forward()); }
    float slip(int i, bool forward = true) const {
        WheelHit hit;
        // A wheel off the ground also reads 0, so a zero here does not prove that the tyre grips.
        if (!wheels[i]->getGroundHit(hit)) return 0;
        return forward ? hit.forwardSlip : hit.sidewaysSlip;
    }
    // Gives up after 1000 steps, so a car that cannot reach the speed does not hang the test. The
    // motor is then cut, but the car goes on rolling.
    void driveTo(float speed) {
        motor(600);
        for (int i = 0; i < 1000 && forwardSpeed() < speed; ++i) steps(1);
        motor(0);
    }

    SceneObject* car = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};
};

TEST_F(CarTest, RestsLevelOnItsSuspension) {
    ground(400);
    // This puts the wheel origins 0.55 above the road. Radius plus travel reaches 0.65, so the
    // wheels touch from the start and the springs are already slightly pressed.
    buildCar({0, 1.05f, 0});
    for (auto* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        // A quarter of the weight, about 2943 N, rests on each wheel.
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 300);
        EXPECT_NEAR(hit.forwardSlip, 0, 0.02f);
        Vec3 p;
        Quat q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.02f);  // the wheel model sits on the road
        EXPECT_GT(w->compression(), 0.05f);
    }
    EXPECT_NEAR(car->up().y, 1.0f, 1e-3f);
    EXPECT_LT(body->velocity().length(), 0.05f);
}

TEST_F(CarTest, AcceleratesStraightAndTheWheelsRoll) {
    ground(400);
    buildCar({0, 1.05f, 0});
    motor(300);
    seconds(3);
    // Four wheels at 300 over a radius of 0.35 push with about 3430 N, or 2.9 m/s² for 1200 kg.
    // That would give roughly 8.6 m/s after 3 s, so 5 leaves room for losses.
    EXPECT_GT(forwardSpeed(), 5.0f);
    EXPECT_NEAR(car->position().x, 0, 0.05f);
    for (int i = 0; i < 4; ++i) {
        // Rolling without spinning: surface speed matches road speed.
        EXPECT_NEAR(wheels[i]->angularVelocity() * 0.35f, forwardSpeed(), 0.3f);
        EXPECT_LT(std::fabs(slip(i)), 0.1f);
        // At 5 m/s a wheel of radius 0.35 turns at about 136 rpm.
        EXPECT_GT(wheels[i]->rpm(), 100);
    }
    // The wheel model turns with the spin.
    Vec3 p1, p2;
    Quat q1, q2;
    wheels[0]->getWorldPose(p1, q1);
    steps(1);
    wheels[0]->getWorldPose(p2, q2);
    EXPECT_GT(Quat::angle(q1, q2), 1.0f);
}

TEST_F(CarTest, BrakesStopTheCarFasterThanRolling) {
    ground(400);
    buildCar({0, 1.05f, 0});
    driveTo(12);
    seconds(1);
    float coasting = forwardSpeed();
    EXPECT_GT(coasting, 10.5f);  // rolling on loses little
    brake(1500);
    seconds(3);
    EXPECT_LT(forwardSpeed(), 0.1f);
    // With the check above this means a standstill: the brakes must not drive the car backwards
    // once it has stopped.
    EXPECT_GT(forwardSpeed(), -0.1f);
}

TEST_F(CarTest, SteeringTurnsTheCar) {
    ground(400);
    buildCar({0, 1.05f, 0});
    driveTo(8);
    motor(100);
    steer(20);
    seconds(2);
    // Taken as a signed angle from 0, so a heading left of the start compares as less than one to
    // the right.
    float yaw = mathf::deltaAngle(0, car->eulerAngles().y);
    EXPECT_GT(yaw, 30.0f);  // positive steer turns right (towards +x)
    EXPECT_GT(car->position().x, 1.0f);
    steer(-20);
    // Twice as long as the right turn, so the car can undo that heading and the 30 degrees asked
    // for below.
    seconds(4);
    EXPECT_LT(mathf::deltaAngle(0, car->eulerAngles().y), yaw - 30.0f);
}

TEST_F(CarTest, FullThrottleFromRestSpinsTheWheels) {
    ground(400);
    buildCar({0, 1.05f, 0});
    // Together the wheels ask for about 34300 N, nearly three times the car's weight of 11800 N.
    motor(3000);  // far beyond what the tyres can put down
    float most = 0;
    for (int i = 0; i < 25; ++i) {
        steps(1);
        // Keeps the peak, since slip can fall again as the car gathers speed.
        most = std::max(most, slip(2));
    }
    EXPECT_GT(most, 0.5f);
    EXPECT_GT(wheels[2]->angularVelocity() * 0.35f, forwardSpeed() + 2.0f);
    EXPECT_GT(forwardSpeed(), 0.5f);  // still accelerating, on less grip
}

TEST_F(CarTest, HandBrakeAtSpeedLocksTheRearWheels) {
    ground(400);
    buildCar({0, 1.05f, 0});
    driveTo(15);
    // The largest finite float, on the rear wheels alone. It must give a wheel speed of exactly
    // zero and leave the car's position finite.
    brake(3.4028235e38f, 2, 3);
    steps(3);
    EXPECT_EQ(wheels[2]->angularVelocity(), 0.0f);
    EXPECT_EQ(wheels[3]->angularVelocity(), 0.0f);
    // Slip is negative when the tyre surface is slower than the road and positive when it spins
    // faster, as under full throttle.
    EXPECT_LT(slip(2), -0.5f);
    EXPECT_LT(slip(3), -0.5f);
    EXPECT_GT(slip(0), -0.1f);  // the front still rolls
    EXPECT_TRUE(car->position().isFinite());
    seconds(2);
    EXPECT_LT(forwardSpeed(), 13.5f);  // sliding tyres still slow the car
}

TEST_F(CarTest, StandsStillOnAGentleSlopeWithBrakesOnAndRollsWithout) {
    // A 6 degree slope falling towards +z.
    Quat tilt = Quat::angleAxis(6, Vec3::right());
    // The centre is rotated along with the box, so the top face still passes through the origin
    // and the car can be placed by the same tilt.
    box("Slope", tilt * Vec3{0, -0.5f, 0}, {60, 1, 60}, 0, tilt);
    for (bool braked : {true, false}) {
        buildCar(tilt * Vec3{0, 1.05f, 0}, tilt);
        brake(braked ? 1500.0f : 0.0f);
        // The car has already spent a second on the slope before the brakes were set. This second
        // lets it come to rest, so that movement is not counted.
        seconds(1);
        Vec3 start = car->position();
        seconds(3);
        float moved = Vec3::distance(car->position(), start);
        if (braked) {
            EXPECT_LT(moved, 0.02f);
        } else {
            EXPECT_GT(moved, 1.0f);
        }
        world->destroyImmediate(*car);
    }
}

TEST_F(CarTest, WheelsPushDynamicGroundDown) {
    // A weightless platform in mid-air with the car on it, and nothing else to hold either up.
    SceneObject& plate = box("Plate", {0, 10.1f, 0}, {6, 0.2f, 6}, 500);
    auto& plateBody = *plate.getComponent<Rigidbody>();
    plateBody.setUseGravity(false);
    // Vertical movement is all that is left free, so the plate cannot tip or slide away from under
    // the car.
    plateBody.setConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                             RigidbodyConstraints::FreezePositionZ);
    // The second inside buildCar() is the whole experiment. Gravity on the 1200 kg car has to move
    // 1700 kg, about 6.9 m/s², so the plate should sink some 3.5 units.
    buildCar({0, 11.25f, 0});
    // The plate can only go down because the wheels press it; the car stays on it.
    EXPECT_LT(plate.position().y, 9.0f);
    EXPECT_LT(plateBody.velocity().y, -1.0f);
    for (auto* w : wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_F(CarTest, WheelInTheAirReportsNoGroundAndHangsAtFullTravel) {
    ground(400);
    buildCar({0, 1.05f, 0});
    car->setPosition({0, 5, 0});
    steps(1);
    WheelHit hit;
    // A leftover value, to show that a failed query still clears the result.
    hit.forwardSlip = 7;
    EXPECT_FALSE(wheels[0]->getGroundHit(hit));
    EXPECT_EQ(hit.normal, Vec3{});
    EXPECT_EQ(hit.forwardSlip, 0);
    Vec3 p;
    Quat q;
    wheels[0]->getWorldPose(p, q);
    // With nothing to press against, the wheel hangs the full suspension distance of 0.3 below its
    // origin.
    EXPECT_NEAR(p.y, wheels[0]->object().position().y - 0.3f, 1e-3f);
}

TEST_F(CarTest, BadWheelInputIsClampedWithAWarning) {
    ground(400);
    buildCar({0, 1.05f, 0});
    wheels[0]->motorTorque = std::nanf("");
    wheels[1]->radius = -1;
    steps(20);
    EXPECT_TRUE(car->position().isFinite());
    EXPECT_TRUE(std::isfinite(wheels[0]->rpm()));
    // Two bad inputs over 20 steps give two warnings, so each is reported once and not again in
    // every step.
    EXPECT_EQ(warningsContaining("Wheel collider"), 2);
}

TEST(WheelFriction, CurveHasFullGripUpToThePeakThenFalls) {
    WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    // Grip is full even at zero slip, and the sign of the slip does not matter.
    EXPECT_EQ(c.evaluate(0), 1.0f);
    EXPECT_EQ(c.evaluate(-0.4f), 1.0f);
    EXPECT_LT(c.evaluate(0.6f), 1.0f);
    EXPECT_GT(c.evaluate(0.6f), 0.5f);
    EXPECT_EQ(c.evaluate(0.8f), 0.5f);
    // Beyond the second point at slip 0.8 the curve stays flat at 0.5.
    EXPECT_EQ(c.evaluate(5.0f), 0.5f);
    c.stiffness = 0.5f;
    // Stiffness scales the result: full grip of 1.0 times 0.5.
    EXPECT_EQ(c.evaluate(0.1f), 0.5f);
}

}  // namespace
}  // namespace kr_test
