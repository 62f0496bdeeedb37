// The driving model step by step on a flat ground: input, brakes and reverse, the hand brake on
// both control schemes, the speed cap, steering limits, gears and revs.

#include "car_fixture.h"
#include "game/ironrunner/simple_joystick.h"

#include <cmath>
#include <limits>
#include <string>

namespace CarTest {
namespace {

Color emission(MeshRenderer* r) { return r->sharedMaterial()->effectiveEmission(); }

TEST_F(CarFixture, AtRestWithoutInputNothingDrivesOrBrakesAndTheLightsAreOff) {
    buildCar();
    axes(0, 0);
    steps(10);
    for (auto* w : car.wheelColliders) {
        EXPECT_EQ(w->motorTorque, 0);
        EXPECT_EQ(w->brakeTorque, 0);
    }
    EXPECT_EQ(emission(car.brakeLights), Color::black());
    EXPECT_EQ(emission(car.reverseLights), Color::black());
    EXPECT_NEAR(controller->Revs(), 0, 0.002f);  // the car still settles by a hair
    EXPECT_EQ(controller->_gearNum, 0);
    EXPECT_LT(kmh(), 0.5f);
}

// Pulling back brakes while the car rolls forward, and reverses when it is slow or sliding.
struct PullBackCase {
    const char* name;
    float kmh;          // speed set before pulling back
    float headingOff;   // degrees between the heading and the velocity
    bool brakes;        // expected: brakes (true) or reverses (false)
};

class PullBack : public CarFixture, public ::testing::WithParamInterface<PullBackCase> {};

TEST_P(PullBack, BrakesOrReversesAsTheCarMoves) {
    const PullBackCase& c = GetParam();
    buildCar();
    Vec3 dir = Quat::euler(0, c.headingOff, 0) * car.root->forward();
    car.rigidbody->setVelocity(dir * (c.kmh / 3.6f));
    axes(0, -1);
    steps(1);
    const WheelCollider& front = *car.wheelColliders[0];
    if (c.brakes) {
        EXPECT_FLOAT_EQ(front.brakeTorque, controller->_brakeTorque);
        EXPECT_EQ(front.motorTorque, 0);
        EXPECT_EQ(emission(car.brakeLights), Color::red());
        EXPECT_EQ(emission(car.reverseLights), Color::black());
    } else {
        for (auto* w : car.wheelColliders) {
            EXPECT_FLOAT_EQ(w->motorTorque, -controller->_reverseTorque);
            EXPECT_EQ(w->brakeTorque, 0);
        }
        EXPECT_EQ(emission(car.reverseLights), Color::white());
        EXPECT_EQ(emission(car.brakeLights), Color::black());
    }
    EXPECT_FLOAT_EQ(controller->BrakeInput(), 1.0f);  // raw pedal, not smoothed
}

INSTANTIATE_TEST_SUITE_P(Cases, PullBack,
                         ::testing::Values(PullBackCase{"Rolling", 40, 0, true},
                                           PullBackCase{"SlightDrift", 40, 40, true},
                                           PullBackCase{"AtFiveKmh", 4.9f, 0, false},
                                           PullBackCase{"Standing", 0, 0, false},
                                           PullBackCase{"SlidingSideways", 40, 70, false},
                                           PullBackCase{"RollingBackwards", 20, 180, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CarFixture, HeldBackTheStoppedCarDrivesBackwards) {
    buildCar();
    axes(0, -1);
    seconds(2);
    EXPECT_LT(forwardSpeed(), -2.0f);
    EXPECT_EQ(emission(car.reverseLights), Color::white());
}

TEST_F(CarFixture, PedalReleasedTheLightsGoOut) {
    buildCar();
    car.rigidbody->setVelocity(car.root->forward() * 10.0f);
    axes(0, -1);
    steps(2);
    ASSERT_EQ(emission(car.brakeLights), Color::red());
    axes(0, 0);
    steps(1);
    EXPECT_EQ(emission(car.brakeLights), Color::black());
    EXPECT_EQ(emission(car.reverseLights), Color::black());
}

// Braked down to walking pace and the pedal let go in the step the car stops counting as
// rolling forward: the brakes must not stay on.
TEST_F(CarFixture, BrakeReleasedAtWalkingPaceLeavesTheCarFreeToDrive) {
    buildCar();
    ASSERT_GT(timeTo(40), 0);
    axes(0, -1);
    for (int i = 0; i < 600 && kmh() > 5.0f; ++i) steps(1);
    axes(0, 0);
    steps(1);
    for (auto* w : car.wheelColliders) EXPECT_EQ(w->brakeTorque, 0);
    axes(0, 1);
    seconds(3);
    EXPECT_GT(kmh(), 30.0f);
}

// The hand brake: Space on the keyboard scheme, only the on-screen button on touch controls.
struct HandBrakeCase {
    const char* name;
    ControllerType controls;
    bool space;
    bool button;
    bool locked;
};

class HandBrake : public CarFixture, public ::testing::WithParamInterface<HandBrakeCase> {};

TEST_P(HandBrake, LocksTheRearWheelsOnlyFromItsOwnControl) {
    const HandBrakeCase& c = GetParam();
    buildCar(c.controls);
    if (c.controls == ControllerType::Mobile) {
        world->createObject("Stick").addComponent<SimpleJoystick>();
        world->flushCreated();
    }
    input->injectKey(KeyCode::Space, c.space);
    controller->handBrake = c.button ? 1.0f : 0.0f;
    steps(1);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(car.wheelColliders[size_t(i)]->brakeTorque, c.locked ? std::numeric_limits<float>::max() : 0.0f);
    }
    EXPECT_EQ(car.wheelColliders[0]->brakeTorque, 0);  // the front axle rolls on
    EXPECT_EQ(emission(car.brakeLights), c.locked ? Color::red() : Color::black());
}

INSTANTIATE_TEST_SUITE_P(Cases, HandBrake,
                         ::testing::Values(HandBrakeCase{"KeyboardSpace", ControllerType::KeyboardMouse, true, false, true},
                                           HandBrakeCase{"KeyboardButtonIgnored", ControllerType::KeyboardMouse, false, true, false},
                                           HandBrakeCase{"TouchButton", ControllerType::Mobile, false, true, true},
                                           HandBrakeCase{"TouchSpaceIgnored", ControllerType::Mobile, true, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CarFixture, TouchStickDrivesAndSteers) {
    buildCar(ControllerType::Mobile);
    SimpleJoystick& stick = world->createObject("Stick").addComponent<SimpleJoystick>();
    world->flushCreated();
    axes(0, -1);  // the keyboard axes are not read on touch controls
    stick.HorizontalValue = 0.5f;
    stick.VerticalValue = 1;
    seconds(2);
    EXPECT_GT(forwardSpeed(), 5.0f);
    EXPECT_GT(controller->CurrentSteerAngle(), 0.0f);
    EXPECT_GT(yaw(), 2.0f);  // turning right
}

TEST_F(CarFixture, SpeedAboveTheCapIsCutBackInItsOwnDirection) {
    buildCar();
    controller->_topSpeed = 200;
    const Vec3 dir = Vec3{1, 0, 2}.normalized();
    car.rigidbody->setVelocity(dir * (300 / 3.6f));
    steps(1);
    EXPECT_NEAR(controller->speed, 300, 1.0f);  // measured before the cut
    const Vec3 v = car.rigidbody->velocity();
    // One physics step after the cut the tyres and gravity have moved it a little.
    EXPECT_NEAR(v.length(), 55.56f, 0.6f);
    EXPECT_GT(Vec3::dot(v.normalized(), dir), 0.995f);
}

TEST_F(CarFixture, InputIsSmoothedWithoutOvershoot) {
    buildCar();
    axes(0, 1);
    steps(1);
    EXPECT_GT(controller->AccelInput(), 0.0f);
    EXPECT_LT(controller->AccelInput(), 0.15f);
    float last = controller->AccelInput();
    for (int i = 0; i < 50; ++i) {
        steps(1);
        EXPECT_GE(controller->AccelInput(), last);
        EXPECT_LE(controller->AccelInput(), 1.0f);
        last = controller->AccelInput();
    }
    EXPECT_NEAR(last, 1.0f, 1e-3f);
}

TEST_F(CarFixture, SteerLimitStartsAtZeroAndGrowsHalfADegreePerStep) {
    buildCar();
    // A fresh controller: the limit has grown over the settling steps at 0.5 per step.
    EXPECT_FLOAT_EQ(controller->_currentMaxSteerAngle, controller->_maximumSteerAngle);
    controller->_currentMaxSteerAngle = 0;
    axes(1, 0);
    steps(1);
    EXPECT_EQ(controller->CurrentSteerAngle(), 0);
    EXPECT_FLOAT_EQ(controller->_currentMaxSteerAngle, 0.5f);
    steps(3);
    EXPECT_FLOAT_EQ(controller->_currentMaxSteerAngle, 2.0f);
}

// The steer limit follows the speed bands.
TEST_F(CarFixture, SteerLimitNarrowsWithSpeed) {
    buildCar();
    const float full = controller->_maximumSteerAngle;
    const struct {
        float kmh;
        float limit;
    } bands[] = {{10, full}, {40, full / 1.5f}, {90, full * 0.5f}};
    for (const auto& b : bands) {
        // Hold the speed by setting it every step; the limit moves 0.5 degrees per step.
        for (int i = 0; i < 80; ++i) {
            car.rigidbody->setVelocity(car.root->forward() * (b.kmh / 3.6f));
            car.rigidbody->setAngularVelocity({});
            steps(1);
        }
        EXPECT_NEAR(controller->_currentMaxSteerAngle, b.limit, 1e-4f) << b.kmh << " km/h";
    }
}

TEST_F(CarFixture, GearsClimbOneAtATimeAndRevsStayInRange) {
    buildCar();
    axes(0, 1);
    int gear = 0, upshifts = 0;
    float revsBefore = 0;
    for (int i = 0; i < 800; ++i) {
        steps(1);
        const float revs = controller->Revs();
        ASSERT_GE(revs, 0.0f);
        ASSERT_LE(revs, 1.0f);
        const int now = controller->_gearNum;
        ASSERT_LE(std::abs(now - gear), 1);
        if (now > gear) {
            ++upshifts;
            // Into second the revs fall back audibly; the gear factor eases into the new band.
            if (now == 1) {
                steps(5);
                EXPECT_LT(controller->Revs(), revsBefore - 0.1f);
            }
        }
        gear = controller->_gearNum;
        revsBefore = controller->Revs();
    }
    EXPECT_EQ(gear, CarController::NumberOfGears - 1);
    EXPECT_EQ(upshifts, CarController::NumberOfGears - 1);
}

TEST_F(CarFixture, SteerHelpNeedsAllFourWheelsOnTheGround) {
    buildCar();
    controller->_steerHelper = 1;
    const float yawNow = car.root->eulerAngles().y;
    const Vec3 v = car.root->forward() * 10.0f;

    // All wheels down: the whole yaw change since the last step turns the velocity.
    car.rigidbody->setVelocity(v);
    controller->_oldRotation = yawNow - 5;
    controller->SteerHelper();
    EXPECT_NEAR(Vec3::signedAngle(v, car.rigidbody->velocity(), Vec3::up()), 5, 0.01f);
    EXPECT_FLOAT_EQ(controller->_oldRotation, yawNow);

    // One wheel's ray no longer finds the ground: no help, and the old yaw is kept.
    const int airborne = world->layers().define("NoGround");
    physics->setLayerCollision(airborne, 0, false);
    car.wheelColliders[1]->object().setLayer(airborne);
    steps(1);
    ASSERT_FALSE(car.wheelColliders[1]->isGrounded());
    car.rigidbody->setVelocity(v);
    controller->_oldRotation = car.root->eulerAngles().y - 5;
    const float kept = controller->_oldRotation;
    controller->SteerHelper();
    EXPECT_EQ(car.rigidbody->velocity(), v);
    EXPECT_EQ(controller->_oldRotation, kept);
}

TEST_F(CarFixture, OneWheelOffTheGroundTheCarStaysUprightAndDrives) {
    buildCar();
    const int airborne = world->layers().define("NoGround");
    physics->setLayerCollision(airborne, 0, false);
    car.wheelColliders[0]->object().setLayer(airborne);
    axes(0, 1);
    seconds(3);
    EXPECT_FALSE(car.wheelColliders[0]->isGrounded());
    EXPECT_GT(forwardSpeed(), 8.0f);
    EXPECT_TRUE(car.root->position().isFinite());
    EXPECT_GT(car.root->up().y, 0.9f);
}

TEST_F(CarFixture, TractionControlTrimsTorqueWhileTyresSpin) {
    buildCar();
    controller->_currentTorque = controller->_fullTorqueOverAllWheels;
    // Slippery tyres: flat out they spin and the available torque falls below full.
    for (auto* w : car.wheelColliders) w->forwardFriction.stiffness = 0.2f;
    axes(0, 1);
    float lowest = controller->_currentTorque;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        lowest = std::min(lowest, controller->_currentTorque);
    }
    EXPECT_LT(lowest, controller->_fullTorqueOverAllWheels - 100);
    EXPECT_LE(controller->_currentTorque, controller->_fullTorqueOverAllWheels);
}

}  // namespace
}  // namespace CarTest
