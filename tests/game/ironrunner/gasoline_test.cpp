// The fuel tank: drained by the drive, clamped at empty, its warning, refuelling and read-outs.

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gasoline.h"

namespace CarTest {
namespace {

AudioClipRef Beep(const char* name, float seconds) {
    return AudioClip::fromFloat(name, 8000, std::vector<float>(size_t(8000 * seconds), 0.2f));
}

// A tank on its own object with a warning source and the two read-outs of the vehicle screen.
class TankFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        AudioSettings silent;
        silent.output = AudioOutput::Silent;
        world.addService<AudioService>(silent);
        SceneObject& screen = world.createObject("Screen");
        canvas = &screen.addComponent<GameCanvas>();
        fuelText = &world.createObject("Fuel Text", &screen).addComponent<Text>();
        fuelSlider = &world.createObject("Fuel Slider", &screen).addComponent<Slider>();
        fuelSlider->setMaxValue(100);
        canvas->Text_CurrentFuel = Ref<Text>(fuelText);
        canvas->Slider_CurrentFuel = Ref<Slider>(fuelSlider);
        SceneObject& car = world.createObject("Car");
        warning = &car.addComponent<AudioSource>(Beep("warning", 0.5f));
        tank = &car.addComponent<Gasoline>();
        tank->audioSource_Gasoline = Ref<AudioSource>(warning);
        world.flushCreated();
    }
    void steps(int n) { world.run(n, world.time().fixedDeltaTime); }

    World world;
    GameCanvas* canvas = nullptr;
    Text* fuelText = nullptr;
    Slider* fuelSlider = nullptr;
    AudioSource* warning = nullptr;
    Gasoline* tank = nullptr;
};

TEST_F(TankFixture, ReadOutsShowTheTankAsAWholeNumberAndAPercentage) {
    tank->FuelCapacity = 80;
    tank->CurrentFuel = 30.4f;
    steps(1);
    EXPECT_EQ(fuelText->text, "30");
    EXPECT_NEAR(fuelSlider->value(), 38.0f, 1e-3f);
}

TEST_F(TankFixture, BelowEmptyIsHeldAtZeroAndTheWarningRepeatsWhileDry) {
    warning->setClip(Beep("short warning", 0.1f));
    tank->CurrentFuel = -3;
    steps(1);
    EXPECT_EQ(tank->CurrentFuel, 0);
    EXPECT_EQ(fuelText->text, "0");
    ASSERT_TRUE(warning->isPlaying());
    // Each time the short warning ends it starts again from the top at the next step.
    int restarts = 0;
    float last = warning->time();
    for (int i = 0; i < 50; ++i) {
        steps(1);
        EXPECT_TRUE(warning->isPlaying()) << "step " << i;
        restarts += warning->time() < last ? 1 : 0;
        last = warning->time();
    }
    EXPECT_GE(restarts, 5);
}

TEST_F(TankFixture, RefuelIsCappedAtTheTankSize) {
    const struct {
        float start, add, expected;
    } cases[] = {{90, 30, 100}, {0, 30, 30}, {40, 0, 40}, {99.5f, 1e6f, 100}};
    for (const auto& c : cases) {
        tank->CurrentFuel = c.start;
        steps(1);
        tank->Add_Gassoline(c.add, Beep("refuel", 0.2f));
        EXPECT_EQ(tank->CurrentFuel, c.expected);
        EXPECT_EQ(fuelText->text, std::to_string(int(c.expected)));
        EXPECT_NEAR(fuelSlider->value(), c.expected, 1e-3f);
        EXPECT_EQ(warning->oneShotsPlaying(), 1);  // the refuel sound
        steps(15);
        EXPECT_FALSE(warning->isPlaying()) << "fuel in the tank, yet a sound plays";
    }
}

TEST_F(TankFixture, WarningStopsAtARefuelAndComesBackOnlyIfStillEmpty) {
    tank->CurrentFuel = 0;
    steps(1);
    ASSERT_TRUE(warning->isPlaying());
    tank->Add_Gassoline(20, nullptr);
    EXPECT_FALSE(warning->isPlaying());
    steps(30);
    EXPECT_FALSE(warning->isPlaying());

    tank->CurrentFuel = 0;
    steps(1);
    ASSERT_TRUE(warning->isPlaying());
    tank->Add_Gassoline(0, nullptr);  // an empty pickup: still dry
    EXPECT_FALSE(warning->isPlaying());
    steps(1);
    EXPECT_TRUE(warning->isPlaying());
}

// Full throttle drains 0.05 x the per-wheel drive torque per second.
TEST_F(CarFixture, FullThrottleDrainsInProportionToTheDriveTorque) {
    buildCar();
    car.gasoline->FuelConsumptionRate = 0.05f;  // the tank's own default
    axes(0, 1);
    seconds(1);  // past the input smoothing
    float expected = 0;
    const float before = car.gasoline->CurrentFuel;
    for (int i = 0; i < 50; ++i) {
        const float perWheel = controller->AccelInput() * controller->_currentTorque / 4;
        steps(1);
        expected += perWheel * dt() * car.gasoline->FuelConsumptionRate;
    }
    EXPECT_NEAR(before - car.gasoline->CurrentFuel, expected, expected * 0.01f);
    // Flat out with the full torque that is 0.05 x 2700 / 4, about 34 units a second.
    EXPECT_NEAR(before - car.gasoline->CurrentFuel, 0.05f * controller->_fullTorqueOverAllWheels / 4, 0.5f);
}

TEST_F(CarFixture, BrakingAndReversingUseNoFuel) {
    buildCar();
    axes(0, -1);
    seconds(1);
    const float before = car.gasoline->CurrentFuel;
    seconds(1);
    EXPECT_EQ(car.gasoline->CurrentFuel, before);
    EXPECT_LT(forwardSpeed(), -1.0f);
}

}  // namespace
}  // namespace CarTest
