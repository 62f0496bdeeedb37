/*
 * Checks the angle of the speedometer needle for given car speeds. Tests set the body's velocity
 * directly, run a few frames and compare the needle's rotation, including when the car disappears
 * while the screen stays.
 */
#include "game/ironrunner/speedometer_script.h"
#include "vehicle_screen_fixture.h"

namespace ScreenTest {

class SpeedometerScriptTest : public ScreenFixture {};

TEST_F(SpeedometerScriptTest, TheNeedleSweepsWithTheSpeedAndStopsAtTheEnds) {
    struct Case {
        float topSpeed;
        Vec3 velocity;  // m/s
        float angle;
    };
    const float kmh = 1 / 3.6f;
    // The needle turns 270 degrees from 45 to -225, by the share of the top speed. At 50 of 200
    // that is 45 - 270 * 0.25 = -22.5, and the sideways (30, 40) has the same length of 50.
    // Without a top speed there is no share: standing still gives 45, moving gives the far end.
    const Case cases[] = {
        {200, {0, 0, 0}, 45},
        {200, {0, 0, 100 * kmh}, -90},
        {200, {0, 0, 200 * kmh}, -225},
        {200, {0, 0, 300 * kmh}, -225},        // beyond the top speed
        {200, {0, 0, -50 * kmh}, -22.5f},      // reversing still reads as a speed
        {200, {30 * kmh, 0, 40 * kmh}, -22.5f},
        {0, {0, 0, 0}, 45},                    // a car without a top speed
        {0, {0, 0, 1}, -225},
    };
    for (const Case& c : cases) {
        SetUp();
        VehicleScreen& s = build(ControllerType::KeyboardMouse);
        // Set only now, as build() is what creates the car.
        controller->_topSpeed = c.topSpeed;
        body->setVelocity(c.velocity);
        frames(3);
        const Quat expected = Quat::euler(0, 0, c.angle);
        // The angle between two rotations ignores whole turns, so a needle reported at 135 degrees
        // matches -225.
        EXPECT_NEAR(Quat::angle(s.speedometer->object().rotation(), expected), 0, 0.5f)
            << c.topSpeed << " " << c.velocity.z << " -> " << c.angle;
        TearDown();
    }
}

TEST_F(SpeedometerScriptTest, TheNeedleStaysPutWhenTheCarIsGone) {
    VehicleScreen& s = build(ControllerType::KeyboardMouse);
    body->setVelocity({0, 0, 100 / 3.6f});
    frames(3);
    const Quat before = s.speedometer->object().rotation();
    world->destroy(controller->object());
    frames(3);
    EXPECT_NEAR(Quat::angle(s.speedometer->object().rotation(), before), 0, 1e-3f);
}

}  // namespace ScreenTest
