/*
 * Fires the car's two guns and compares ammunition, spawned shots, read-out texts and cooldown
 * times with hand-worked values. The fixture wires one gun to its muzzles, flashes, models and
 * screen, and every test starts from that. The tests then take one of two routes: `at` sets the
 * clock and calls a fire method directly, so exact times can be tried, while `frames` and
 * `seconds` run the world so that buttons and mouse reach the gun by themselves. Shots are counted
 * by object name, so the template names given in the fixture must match the names the tests look
 * for.
 */
#include "game/ironrunner/gun_controller.h"

#include "combat_fixture.h"
#include "engine/input/input.h"
#include "engine/render/effects.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/collactable_script.h"
#include "game/ironrunner/game_canvas.h"

namespace CombatTest {
namespace {

using Ironrunner::CarSystemManager;
using Ironrunner::CollactableScript;
using Ironrunner::CollactableType;
using Ironrunner::ControllerType;
using Ironrunner::GameCanvas;
using Ironrunner::GunController;

// The car with its guns, and the screen read-outs the guns write to. The screen and the level
// configuration sit on inactive objects so only their fields take part.
class GunFixture : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        SceneObject& screen = world.createObject("Screen");
        screen.setActive(false);
        canvas = &screen.addComponent<GameCanvas>();
        canvas->Text_Ammo_Machinegun = Ref<Text>(&world.createObject("Ammo MG", &screen).addComponent<Text>());
        canvas->Text_Ammo_Missile = Ref<Text>(&world.createObject("Ammo Missile", &screen).addComponent<Text>());
        canvas->button_Machinegun = Ref<Button>(&world.createObject("MG Button", &screen).addComponent<Button>());
        canvas->button_Missile = Ref<Button>(&world.createObject("Missile Button", &screen).addComponent<Button>());
        GameCanvas::Instance = Ref<GameCanvas>(canvas);
        SceneObject& level = world.createObject("Level");
        level.setActive(false);
        system = &level.addComponent<CarSystemManager>();
        // The mouse tests switch this to KeyboardMouse themselves; the others drive the guns
        // through the screen's fire value or by direct calls.
        system->controllerType = ControllerType::Mobile;
        CarSystemManager::Instance = Ref<CarSystemManager>(system);

        carObject = &world.createObject("Armed Car");
        gun = &carObject->addComponent<GunController>();
        gun->Bullet_Machinegun = countedShot("Bullet");
        gun->Bullet_Missile = countedShot("Missile");
        // Both intervals are pinned here because the times and shot counts in the tests are worked
        // out from them; changing 0.1 or 0.5 means reworking those numbers.
        gun->Machinegun_Firing_Interval = 0.1f;
        gun->Missile_Firing_Interval = 0.5f;
        SceneObject& mg = world.createObject("MG Muzzle", carObject);
        mg.setLocalPosition({0, 1.5f, 3});
        gun->FiringPoint_Machinegun = Ref<SceneObject>(&mg);
        for (float x : {-1.0f, 1.0f}) {
            SceneObject& m = world.createObject("Missile Muzzle", carObject);
            m.setLocalPosition({x, 1.2f, 2.5f});
            gun->FiringPoints_Missiles.emplace_back(&m);
            auto& flash = world.createObject("Flash", &m).addComponent<ParticleEffect>();
            // With playing on awake and looping both off, a flash that is seen playing must have
            // been started by a shot. Flash i belongs to muzzle i, so the two lists have to be
            // filled in step.
            flash.playOnAwake = false;
            flash.looping = false;
            gun->Particle_Missile_Firing_Explosion.emplace_back(&flash);
        }
        for (const char* name : {"MG Model", "Left Pod", "Right Pod"}) world.createObject(name, carObject);
        gun->Weapon_MachineGun = Ref<SceneObject>(carObject->findChild("MG Model"));
        gun->Weapon_MissileLeft = Ref<SceneObject>(carObject->findChild("Left Pod"));
        gun->Weapon_MissileRight = Ref<SceneObject>(carObject->findChild("Right Pod"));
        gun->AudioSource_Gun = Ref<AudioSource>(&carObject->addComponent<AudioSource>());
        // This comes last, so the gun already has its screen, muzzles, models and sound source
        // when the pending objects are brought in.
        world.flushCreated();
    }

    // Calls `fire` as if the game clock read `now`.
    void at(double now, void (GunController::*fire)()) {
        // Only the clock reading changes: no frame or physics step runs, so nothing moves and no
        // other input can fire in between. A shot can therefore be checked right where it
        // appeared.
        world.time().time = now;
        (gun->*fire)();
    }

    GameCanvas* canvas = nullptr;
    CarSystemManager* system = nullptr;
    SceneObject* carObject = nullptr;
    GunController* gun = nullptr;
};

TEST_F(GunFixture, FirstFrameShowsBothCounts) {
    frames(1);
    EXPECT_EQ(canvas->Text_Ammo_Machinegun->text, "240");
    EXPECT_EQ(canvas->Text_Ammo_Missile->text, "20");
    // The fixture sets the Instance of the screen and of the level but not this one, so the gun
    // must have registered itself.
    EXPECT_EQ(GunController::Instance.get(), gun);
}

TEST_F(GunFixture, EachGunWaitsStrictlyLongerThanItsInterval) {
    struct Case {
        const char* what;
        void (GunController::*fire)();
        const char* shot;
        double last, now;
        int ammo;
        bool fires;
    };
    const Case cases[] = {
        {"machine gun inside the interval", &GunController::Fire_MachineGun, "Bullet", 1.0, 1.05, 5, false},
        {"machine gun exactly at the interval", &GunController::Fire_MachineGun, "Bullet", 1.0, 1.1, 5, false},
        {"machine gun past the interval", &GunController::Fire_MachineGun, "Bullet", 1.0, 1.11, 5, true},
        {"machine gun without bullets", &GunController::Fire_MachineGun, "Bullet", 1.0, 9.0, 0, false},
        {"missile inside the interval", &GunController::Fire_Missile, "Missile", 2.0, 2.4, 5, false},
        {"missile exactly at the interval", &GunController::Fire_Missile, "Missile", 2.0, 2.5, 5, false},
        {"missile past the interval", &GunController::Fire_Missile, "Missile", 2.0, 2.51, 5, true},
        {"missile without missiles", &GunController::Fire_Missile, "Missile", 2.0, 9.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool mg = c.fire == &GunController::Fire_MachineGun;
        (mg ? gun->LastTime_Machinegun_Fire : gun->LastTime_Missile_Fire) = float(c.last);
        // A reference, so that the check after the shot reads the gun's own counter and not a copy
        // of the starting value.
        int32_t& ammo = mg ? gun->Ammo_Machinegun : gun->Ammo_Missile;
        ammo = c.ammo;
        // Shots from earlier cases are still in the world, as no frame runs in this loop, so only
        // the increase is compared.
        size_t before = named(c.shot).size();
        at(c.now, c.fire);
        EXPECT_EQ(named(c.shot).size(), before + (c.fires ? 1 : 0));
        EXPECT_EQ(ammo, c.ammo - (c.fires ? 1 : 0));
        float last = mg ? gun->LastTime_Machinegun_Fire : gun->LastTime_Missile_Fire;
        // A refused shot must leave the last firing time alone. If it moved, a trigger held down
        // would push the cooldown ahead at each attempt and the gun would never fire again.
        EXPECT_FLOAT_EQ(last, float(c.fires ? c.now : c.last));
    }
}

TEST_F(GunFixture, MissilesAlternateMuzzlesStartingWithTheSecond) {
    const Vec3 muzzle[2] = {gun->FiringPoints_Missiles[0]->position(), gun->FiringPoints_Missiles[1]->position()};
    auto flash = [&](int i) { return gun->Particle_Missile_Firing_Explosion[size_t(i)].get(); };
    // The order fits a counter that is raised before use and then taken modulo the two muzzles: 1,
    // 2, 3, 4 give 1, 0, 1, 0. The counter itself is not wrapped, which is why it reads 4 at the
    // end.
    const int expected[] = {1, 0, 1, 0};
    for (int shot = 0; shot < 4; ++shot) {
        SCOPED_TRACE(shot);
        // Clears the flash of the previous round, so the checks below see only what this shot
        // started.
        for (int i = 0; i < 2; ++i) flash(i)->stop(true);
        at(1.0 + shot, &GunController::Fire_Missile);
        auto missiles = named("Missile");
        ASSERT_EQ(missiles.size(), size_t(shot + 1));
        int m = expected[shot];
        EXPECT_LT(Vec3::distance(missiles.back()->position(), muzzle[m]), 1e-4f);
        EXPECT_TRUE(flash(m)->isPlaying());
        EXPECT_FALSE(flash(1 - m)->isPlaying());
    }
    EXPECT_EQ(gun->Missile_Firing_Point_Index, 4);
}

TEST_F(GunFixture, ShotsLeaveAlongTheMuzzle) {
    SceneObject& mg = *gun->FiringPoint_Machinegun;
    mg.setLocalEulerAngles({-10, 30, 0});
    at(1.0, &GunController::Fire_MachineGun);
    SceneObject* bullet = named("Bullet").at(0);
    EXPECT_LT(Quat::angle(bullet->rotation(), mg.rotation()), 0.01f);
    // The shot gets its speed from an impulse, so the world has to run a little before there is a
    // velocity to read. The speed is then impulse divided by mass, with 1 as the mass.
    frames(2);
    Vec3 v = bullet->getComponent<Rigidbody>()->velocity();
    EXPECT_LT(Vec3::angle(v, mg.forward()), 0.5f);
    EXPECT_NEAR(v.length(), GunController::kBulletImpulse / 1.0f, 0.5f);
}

// The last round turns the count red, the gun then stays silent, and a pickup turns it green
// and lets the gun fire again.
TEST_F(GunFixture, EmptyGunTurnsRedAndAPickupBringsItBack) {
    struct Weapon {
        const char* name;
        void (GunController::*fire)();
        bool machineGun;
        int32_t GunController::*ammo;
        Ref<Text> GameCanvas::*text;
        const char* shot;
    };
    const Weapon weapons[] = {
        {"machine gun", &GunController::Fire_MachineGun, true,
         &GunController::Ammo_Machinegun, &GameCanvas::Text_Ammo_Machinegun, "Bullet"},
        {"missiles", &GunController::Fire_Missile, false, &GunController::Ammo_Missile,
         &GameCanvas::Text_Ammo_Missile, "Missile"},
    };
    // Each attempt comes 5 seconds after the one before, far beyond both intervals, so a gun that
    // stays silent here can only be out of ammunition.
    double now = 10;
    for (const Weapon& w : weapons) {
        SCOPED_TRACE(w.name);
        Text& text = *(canvas->*w.text);
        // Starting from white proves that the red below was set by the last round.
        text.color = Color::white();
        gun->*w.ammo = 1;
        at(now += 5, w.fire);
        EXPECT_EQ(text.text, "0");
        EXPECT_EQ(text.color, Color(1, 0, 0, 1));
        size_t shots = named(w.shot).size();
        at(now += 5, w.fire);
        EXPECT_EQ(named(w.shot).size(), shots);
        EXPECT_EQ(gun->*w.ammo, 0);

        // The shots before may have left sounds running, so the pickup sound is measured as one
        // more than the count at this moment.
        int oneShots = gun->AudioSource_Gun->oneShotsPlaying();
        if (w.machineGun) {
            gun->Add_Ammo_MachineGun(5, TestClip());
        } else {
            gun->Add_Ammo_Missile(5, TestClip());
        }
        EXPECT_EQ(text.text, "5");
        EXPECT_EQ(text.color, Color(0, 1, 0, 1));
        EXPECT_EQ(gun->AudioSource_Gun->oneShotsPlaying(), oneShots + 1);
        at(now += 5, w.fire);
        EXPECT_EQ(named(w.shot).size(), shots + 1);
        EXPECT_EQ(text.text, "4");
        // Firing after the pickup rewrites the number but must keep the green; only reaching zero
        // turns it red.
        EXPECT_EQ(text.color, Color(0, 1, 0, 1));
    }
}

TEST_F(GunFixture, AmmunitionPickupsFillTheGunWithoutLimit) {
    struct Case {
        CollactableType type;
        const char* visitorTag;
        int32_t bullets, missiles;
    };
    const Case cases[] = {
        {CollactableType::AmmoMachinegun, "Car", 240 + 500, 20},
        {CollactableType::AmmoMissile, "Car", 240, 20 + 500},
        {CollactableType::AmmoMissile, "Enemy", 240, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Both counts are reset for each case, because nothing caps them and 500 from one pickup
        // would carry into the next.
        gun->Ammo_Machinegun = 240;
        gun->Ammo_Missile = 20;
        SceneObject& pickupObject = world.createObject("Pickup");
        auto& pickup = pickupObject.addComponent<CollactableScript>();
        pickup.collactableType = c.type;
        pickup.Amount = 500;
        SceneObject& visitor = tagged("Visitor", c.visitorTag, {0, 0, 50});
        // The trigger is called by hand, so the visitor can stand 50 units away and the outcome
        // depends on its tag alone.
        pickup.onTriggerEnter(*visitor.getComponent<Collider>());
        EXPECT_EQ(gun->Ammo_Machinegun, c.bullets);
        EXPECT_EQ(gun->Ammo_Missile, c.missiles);
    }
    // This is still the text of the second case, 20 + 500. The third case sets the field back to
    // 20 directly, which writes no text, and its visitor with the Enemy tag adds nothing and so
    // refreshes nothing.
    EXPECT_EQ(canvas->Text_Ammo_Missile->text, "520");
}

TEST_F(GunFixture, FireButtonsDriveTheGunsEveryPhysicsStep) {
    canvas->isFiringUpdate = -1;
    // With steps of 0.02 s the gap must be strictly over 0.5 s, so the first missile leaves at
    // 0.52 and the next at 1.04 instead of 1.02. A third would need 1.56, well after the 1.2 s run
    // here.
    seconds(1.2f);
    EXPECT_EQ(named("Missile").size(), 2u);  // at 0.52 s and 1.04 s
    EXPECT_TRUE(named("Bullet").empty());
    canvas->isFiringUpdate = 0;
    seconds(1);
    EXPECT_EQ(named("Missile").size(), 2u);
}

TEST_F(GunFixture, NothingFiresWhileTheGameIsPaused) {
    canvas->isFiringUpdate = 1;
    // The fire value stays at 1 throughout, so the stopped time scale is the only thing that holds
    // the gun back.
    world.time().timeScale = 0;
    frames(120);
    EXPECT_TRUE(named("Bullet").empty());
    EXPECT_EQ(gun->Ammo_Machinegun, 240);
}

TEST_F(GunFixture, MouseAndButtonTogetherShareOneCooldown) {
    system->controllerType = ControllerType::KeyboardMouse;
    auto& input = *world.service<InputService>();
    input.injectMouseButton(0, true);
    canvas->isFiringUpdate = 1;
    seconds(2);
    // One bullet per 0.1 s at most, however many inputs ask.
    EXPECT_LE(named("Bullet").size(), 21u);
    // The gap must be strictly over 0.1 s, so physics steps of 0.02 s allow a bullet every 0.12 s,
    // about 16 in two seconds. The lower bound shows that the gun keeps up; two separate cooldowns
    // would give roughly twice that and break the upper one.
    EXPECT_GE(named("Bullet").size(), 15u);
}

TEST_F(GunFixture, RightMouseReleaseFiresOneMissile) {
    system->controllerType = ControllerType::KeyboardMouse;
    auto& input = *world.service<InputService>();
    // Lets the clock get past the 0.5 s missile interval first, so that the release below is not
    // refused by the cooldown.
    frames(60);
    input.injectMouseButton(1, true);
    frames(30);
    EXPECT_TRUE(named("Missile").empty());
    input.injectMouseButton(1, false);
    frames(30);
    EXPECT_EQ(named("Missile").size(), 1u);
}

TEST_F(GunFixture, DeactivatedWeaponsStayQuietOnEveryInput) {
    system->controllerType = ControllerType::KeyboardMouse;
    auto& input = *world.service<InputService>();
    input.injectMouseButton(0, true);
    seconds(0.5f);
    size_t fired = named("Bullet").size();
    // Without this the later check for no new bullets would also pass if the mouse had never fired
    // at all.
    ASSERT_GT(fired, 0u);

    gun->DeactivateWeapons();
    EXPECT_FALSE(gun->enabled());
    EXPECT_FALSE(gun->Weapon_MachineGun->activeSelf());
    EXPECT_FALSE(gun->Weapon_MissileLeft->activeSelf());
    EXPECT_FALSE(gun->Weapon_MissileRight->activeSelf());
    EXPECT_FALSE(canvas->button_Machinegun->object().activeSelf());
    EXPECT_FALSE(canvas->button_Missile->object().activeSelf());

    // The left mouse button is still held from above and the screen now asks for missiles as well,
    // so both input routes are tried against the disabled gun.
    canvas->isFiringUpdate = -1;
    seconds(1);
    EXPECT_EQ(named("Bullet").size(), fired);
    EXPECT_TRUE(named("Missile").empty());
}

TEST_F(GunFixture, MissingMuzzleWarnsOnceAndStillCounts) {
    // With an empty muzzle list no index can be picked, yet each call must still use up a missile,
    // 20 down to 18, and the second must not repeat the warning.
    gun->FiringPoints_Missiles.clear();
    at(5, &GunController::Fire_Missile);
    at(10, &GunController::Fire_Missile);
    EXPECT_EQ(gun->Ammo_Missile, 18);
    EXPECT_TRUE(named("Missile").empty());
    EXPECT_EQ(warningsContaining("no muzzle"), 1);
}

}  // namespace
}  // namespace CombatTest
