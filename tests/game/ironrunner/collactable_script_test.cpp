// Pickups: what each kind gives the car, who may take one, and how a built pickup looks.

#include "car_fixture.h"
#include "game/ironrunner/collactable_script.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/world_builders.h"

#include <string>

namespace CarTest {
namespace {

// Checks pickups by placing them where the car stands or will drive, then comparing its fuel and
// ammunition with known starting amounts. Each row of this table is one run of PickupTaken, giving
// the kind, the amount and all three stores afterwards, so a pickup that fills the wrong store
// fails too. The tests hold a pickup through a Ref, which turns false once the object is
// destroyed; that is how they tell a taken pickup from one still lying there. The remaining tests
// look at a built pickup itself, without anyone taking it.
struct PickupCase {
    const char* name;
    CollactableType type;
    float amount;
    float fuelAfter;  // the car starts with 50
    int bulletsAfter;  // and 240 bullets, 20 missiles
    int missilesAfter;
};

class PickupTaken : public CarFixture, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupTaken, GivesItsKindAndGoes) {
    const PickupCase& c = GetParam();
    CarBuildOptions options;
    // Half a tank leaves room to see a gain: 30 more gives 80, while 500 more stops at the limit
    // of 100.
    options.startFuel = 50;
    buildCar(ControllerType::KeyboardMouse, options);
    GunController& guns = ArmPlayerCar(*world, car, {false});
    world->flushCreated();
    steps(1);
    // Dropped right where the car stands, so the car is inside it at the next step.
    Vec3 ground = car.root->position();
    // The root's own height after settling is dropped, because the pickup is placed by a point on
    // the ground.
    ground.y = 0;
    Ref<SceneObject> pickup(&BuildPickup(*world, ground, c.type, c.amount));
    steps(2);
    EXPECT_FALSE(pickup);
    EXPECT_FLOAT_EQ(car.gasoline->CurrentFuel, c.fuelAfter);
    EXPECT_EQ(guns.Ammo_Machinegun, c.bulletsAfter);
    EXPECT_EQ(guns.Ammo_Missile, c.missilesAfter);
}

// Fuel is capped but ammunition is not: 240 + 5000 bullets really become 5240. In each row the two
// stores that do not belong to the pickup keep their starting values.
INSTANTIATE_TEST_SUITE_P(Cases, PickupTaken,
                         ::testing::Values(PickupCase{"Fuel", CollactableType::Gasoline, 30, 80, 240, 20},
                                           PickupCase{"FuelToTheBrim", CollactableType::Gasoline, 500, 100, 240, 20},
                                           PickupCase{"Bullets", CollactableType::AmmoMachinegun, 60, 50, 300, 20},
                                           PickupCase{"BulletsWithoutLimit", CollactableType::AmmoMachinegun, 5000, 50, 5240, 20},
                                           PickupCase{"Missiles", CollactableType::AmmoMissile, 6, 50, 240, 26}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CarFixture, OnlyTheCarTakesAPickup) {
    buildCar();
    // Kept well below full, so a pickup wrongly credited to the car would show as 70 and not
    // vanish in the cap.
    car.gasoline->CurrentFuel = 40;
    Ref<SceneObject> pickup(&BuildPickup(*world, {10, 0, 0}, CollactableType::Gasoline, 30));
    // An enemy's body falls straight through the pickup.
    SceneObject& enemy = world->createObject("Enemy");
    enemy.setTag("Enemy");
    enemy.setPosition({10, 3, 0});
    enemy.addComponent<SphereCollider>(0.4f);
    enemy.addComponent<Rigidbody>(5.0f);
    world->flushCreated();
    seconds(1.5f);
    // Falling 3 m takes about 0.8 s, so 1.5 s is ample. Without this check the test would also
    // pass if the body had never reached the pickup.
    ASSERT_LT(enemy.position().y, 1.0f);
    EXPECT_TRUE(pickup);
    EXPECT_EQ(car.gasoline->CurrentFuel, 40);
}

TEST_F(CarFixture, DrivingThroughAPickupTakesItOnce) {
    buildCar();
    car.gasoline->CurrentFuel = 10;
    Ref<SceneObject> pickup(&BuildPickup(*world, {0, 0, 15}, CollactableType::Gasoline, 25));
    axes(0, 0.6f);
    float most = 0;
    for (int i = 0; i < 200 && car.root->position().z < 30; ++i) {
        steps(1);
        // The highest level is kept because driving burns fuel before and after the pickup, so the
        // final level alone would not show the gain.
        most = std::max(most, car.gasoline->CurrentFuel);
    }
    EXPECT_FALSE(pickup);
    EXPECT_GT(most, 30.0f);
    // Taken twice, the pickup would lift the level towards 60, far above this bound.
    EXPECT_LT(most, 35.1f);  // 10 + 25, less what the drive used
}

// Pairs a kind with its radar mark. Both sorts of ammunition share one mark, so the radar tells
// only fuel from ammunition.
struct LookCase {
    CollactableType type;
    RadarTargetType radar;
};

// No car is built here, so nothing can take the pickups while they are inspected.
TEST_F(CarFixture, BuiltPickupsFloatSpinAndShowOnTheRadar) {
    const LookCase cases[] = {{CollactableType::Gasoline, RadarTargetType::Collactable_Gas},
                              {CollactableType::AmmoMachinegun, RadarTargetType::Collactable_Ammo},
                              {CollactableType::AmmoMissile, RadarTargetType::Collactable_Ammo}};
    float x = -20;
    for (const auto& c : cases) {
        // x grows before it is used, so the three pickups stand at -10, 0 and 10 and do not
        // overlap.
        SceneObject& p = BuildPickup(*world, {x += 10, 0, 50}, c.type, 10);
        world->flushCreated();
        const auto* script = p.getComponent<CollactableScript>();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->collactableType, c.type);
        EXPECT_EQ(script->Amount, 10);
        EXPECT_NE(script->audioClip, nullptr);
        ASSERT_NE(p.getComponent<RadarItem>(), nullptr);
        EXPECT_EQ(p.getComponent<RadarItem>()->TargetType, c.radar);
        const auto* volume = p.getComponent<Collider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger());
        EXPECT_GT(p.position().y, 0.5f);
        SceneObject* model = p.findChild("Model");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->getComponent<MeshRenderer>(), nullptr);
        const Quat before = model->rotation();
        steps(10);
        // Only the size of the turn is measured, so the model may spin either way.
        EXPECT_GT(Quat::angle(before, model->rotation()), 10.0f);
    }
}

TEST_F(CarFixture, APickupWithANonsenseAmountGivesNothing) {
    buildCar();
    // NaN needs its own case: every ordered comparison with it is false, so a plain test for
    // amounts below zero would let it through.
    for (float bad : {-5.0f, std::nanf("")}) {
        SceneObject& p = BuildPickup(*world, {0, 0, 60}, CollactableType::AmmoMissile, bad);
        EXPECT_EQ(p.getComponent<CollactableScript>()->Amount, 0);
    }
    int warnings = 0;
    // Each match adds 1, so the total must be 2, one warning per bad amount. SetUp clears the log
    // history, which keeps warnings from earlier tests out of the count.
    for (const auto& l : Log::history()) warnings += l.level == LogLevel::Warning && l.text.find("BuildPickup") != std::string::npos;
    EXPECT_EQ(warnings, 2);
}

}  // namespace
}  // namespace CarTest
