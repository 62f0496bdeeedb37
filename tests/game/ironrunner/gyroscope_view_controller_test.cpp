/*
 * Turns a car to set angles, runs one frame and compares the gauge's two texts and two bars with
 * the expected pitch and roll. The gauge is filled by hand in the fixture and follows the car
 * through SetPlayer, so a frame must pass after each rotation before anything can be read. The
 * last test covers losing the target, by request or by destruction.
 */
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "game/ironrunner/gyroscope_view_controller.h"

#include <gtest/gtest.h>

namespace ScreenTest {

using namespace engine;
using namespace Ironrunner;

class GyroscopeViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Canvas& canvas = ui::createCanvas(world);
        SceneObject& gauge = ui::createElement(canvas.object(), "Gauge", {200, 200}).object();
        gyro = &gauge.addComponent<GyroscopeViewController>();
        gyro->Vertical = &ui::createElement(gauge, "Vertical", {60, 6});
        gyro->Horisontal = &ui::createElement(gauge, "Horisontal", {150, 4});
        gyro->VerticalAngle = &ui::createText(gauge, "Pitch", "", {80, 30});
        gyro->HorisontalAngle = &ui::createText(gauge, "Roll", "", {80, 30});
        car = &world.createObject("Car");
        gyro->SetPlayer(car);
        world.flushCreated();
    }
    void frame() { world.step(1.0f / 60.0f); }

    World world;
    GyroscopeViewController* gyro = nullptr;
    SceneObject* car = nullptr;
};

TEST_F(GyroscopeViewControllerTest, ShowsPitchAndRollInWholeDegrees) {
    struct Case {
        Vec3 carEuler;  // a positive pitch looks down, a positive roll lifts the right side
        const char* pitch;
        const char* roll;
        // The bar moves 1.5 units per degree and uses the untruncated angle: 9.9 degrees give
        // 14.85 although the text says 9.
        float barHeight;
        // The bar turns with the car's own z angle while the text shows the opposite sign, so 15.5
        // turns the bar by 15.5 and reads -15.
        float barTurn;  // of the roll bar about z
    };
    const Case cases[] = {
        {{0, 0, 0}, "0*", "0*", 0, 0},
        {{0, 123, 0}, "0*", "0*", 0, 0},          // the heading does not count
        {{9.9f, 0, 0}, "9*", "0*", 14.85f, 0},    // truncated toward zero
        {{-30, 0, 0}, "-30*", "0*", -45, 0},
        {{-0.6f, 0, 0}, "0*", "0*", -0.9f, 0},    // no "-0"
        {{0, 0, 15.5f}, "0*", "-15*", 0, 15.5f},
        {{0, 0, -40}, "0*", "40*", 0, -40},
    };
    for (const Case& c : cases) {
        car->setRotation(Quat::euler(c.carEuler));
        frame();
        SCOPED_TRACE(testing::Message() << c.carEuler.x << "," << c.carEuler.y << "," << c.carEuler.z);
        EXPECT_EQ(gyro->VerticalAngle->text, c.pitch);
        EXPECT_EQ(gyro->HorisontalAngle->text, c.roll);
        EXPECT_NEAR(gyro->Vertical->object().localPosition().y, c.barHeight, 0.02f);
        EXPECT_NEAR(gyro->Vertical->object().localPosition().x, gyro->Horisontal->object().localPosition().x, 1e-4f);
        EXPECT_NEAR(Quat::angle(gyro->Horisontal->object().localRotation(), Quat::angleAxis(c.barTurn, {0, 0, 1})), 0,
                    0.05f);
    }
}

TEST_F(GyroscopeViewControllerTest, WithoutATargetNothingMoves) {
    car->setRotation(Quat::euler(20, 0, 0));
    frame();
    // From here the gauge must ignore the car, so the turn to -50 leaves the text at 20.
    gyro->DeletePlayer(car);
    car->setRotation(Quat::euler(-50, 0, 0));
    frame();
    EXPECT_EQ(gyro->VerticalAngle->text, "20*");

    gyro->SetPlayer(car);
    // Destruction waits until the end of the frame, so the gauge still reads -50 once. After that
    // the target reference is null and the last reading stays.
    world.destroy(*car);
    frame();  // the car goes at the end of this frame
    EXPECT_EQ(gyro->VerticalAngle->text, "-50*");
    frame();
    EXPECT_EQ(gyro->VerticalAngle->text, "-50*");
    EXPECT_EQ(gyro->TargetPlayer.get(), nullptr);
}

}  // namespace ScreenTest
