// The whole screen for the real car, with every engine service in its headless form.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "game/common/services.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/gun_controller.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/simple_joystick.h"
#include "game/ironrunner/speedometer_script.h"
#include "game/ironrunner/vehicle_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ScreenTest {

using namespace engine;
using namespace Ironrunner;

// Builds a headless world with the game's services and a flat ground, puts the player's car, its
// guns and the vehicle screen in it, then feeds in pointer and key input and checks what the
// screen and the car do. SetUp() has to run before build(), because the car needs the world and
// the ground under its wheels. The raw pointers kept here point into that world and go stale when
// it is reset. Time moves only through seconds() and single world steps. Two of the tests call
// SetUp() and TearDown() themselves to get a fresh world for another variant.
class VehicleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        world = std::make_unique<World>();
        game::installServices(*world, {});
        input = world->service<InputService>();
        SceneObject& ground = world->createObject("Ground");
        ground.setTag("Ground");
        // The box is 1 unit high and centred at -0.5, which puts its top face at y = 0. The car's
        // start height of 0.9 is measured from there.
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>(Vec3{4000, 1, 4000});
        world->flushCreated();
    }
    void TearDown() override { world.reset(); }

    // The order is fixed by what each step takes: the guns are mounted on the finished car, and
    // the screen is given the car's root and its interior camera mount. The car is armed even when
    // weapons is false, so guns is set either way.
    void build(ControllerType scheme, CameraType camera = CameraType::Outdoor_TPS, bool weapons = true) {
        CarBuildOptions carOptions;
        carOptions.withSound = false;
        car = BuildPlayerCar(*world, {0, 0.9f, 0}, 0, carOptions);
        guns = &ArmPlayerCar(*world, car);
        VehicleScreenOptions options;
        options.controllerType = scheme;
        options.cameraType = camera;
        options.isWeaponsActive = weapons;
        screen = BuildVehicleScreen(*world, *car.root, car.interiorCameraMount, options);
        seconds(1);  // settle on the springs
    }
    // Adding 0.5 before the cast rounds to the nearest step instead of cutting down, so 0.5 s is
    // 30 steps and 1.6 s is 96 even if the float product lands just under it.
    void seconds(float s) { world->run(static_cast<int>(s * 60 + 0.5f), 1.0f / 60.0f); }

    // Takes corners 0 and 2 as opposite ends of the diagonal, which describes the element properly
    // as long as it is not rotated. The widget's object must carry a UiElement, since the pointer
    // is used unchecked.
    static Rect screenRect(const Component& widget) {
        Vec2 c[4];
        widget.object().getComponent<UiElement>()->worldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    // The comparisons are strict, so pieces that merely share an edge do not count as overlapping:
    // one spanning x 0 to 100 and one starting at 100 are apart.
    static bool overlap(const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    std::unique_ptr<World> world;
    InputService* input = nullptr;
    PlayerCar car;
    GunController* guns = nullptr;
    VehicleScreen screen;
};

TEST_F(VehicleScreenTest, TheStickDrivesTheCarAndTheScreenFollowsIt) {
    build(ControllerType::Mobile);
    ASSERT_EQ(SimpleJoystick::Instance.get(), screen.joystick);
    // Push the stick up from its rest point and hold it.
    const Vec3 base = screen.joystick->JoystickBase->object().position();
    const Vec2 rest{base.x, base.y};
    // The press gets a step of its own before the move, so the stick sees a touch at its rest
    // point first and then a drag away from it. Pointer 0 stays down through the three seconds
    // that follow, until the release below.
    input->injectPointerDown(0, rest);
    world->step(1.0f / 60.0f);
    input->injectPointerMove(0, rest + Vec2{0, 200});
    seconds(3);
    EXPECT_NEAR(screen.joystick->VerticalValue, 1.0f, 1e-3f);
    EXPECT_GT(car.controller->CurrentSpeed(), 20.0f);
    EXPECT_GT(car.root->position().z, 5.0f);
    EXPECT_NE(screen.speedText->text, "0");
    EXPECT_NE(screen.speedometer->object().rotation(), Quat::euler(0, 0, 45)) << "the needle moved";

    // The outside rig trails the car.
    EXPECT_TRUE(screen.cameraTPS->activeInHierarchy());
    EXPECT_LT(Vec3::distance(screen.cameraTPS->position(), car.root->position()), 10.0f);

    input->injectPointerUp(0, rest + Vec2{0, 200});
    world->step(1.0f / 60.0f);
    // Compared exactly, with no tolerance: the stick has to be back at zero one step after the
    // release, not easing towards it.
    EXPECT_EQ(screen.joystick->VerticalValue, 0.0f);
}

TEST_F(VehicleScreenTest, TheInteriorViewIsTheDriversSeat) {
    build(ControllerType::KeyboardMouse, CameraType::Interior_FPS);
    ASSERT_NE(car.interiorCameraMount, nullptr);
    // The inside camera has to be the mount built into the car, handed over by build(), and not a
    // separate object that would need to be kept in step with it.
    EXPECT_EQ(screen.cameraFPS, car.interiorCameraMount);
    EXPECT_TRUE(screen.cameraFPS->activeInHierarchy());
    EXPECT_FALSE(screen.cameraTPS->activeInHierarchy());
    EXPECT_TRUE(screen.cameraFPS->isChildOf(*car.root));
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->object().isChildOf(*car.root) || &main->object() == car.interiorCameraMount);

    // Press and release fall in separate steps, so C counts as one full key stroke and the view
    // changes once, from inside to outside.
    input->injectKey(KeyCode::C, true);
    world->step(1.0f / 60.0f);
    input->injectKey(KeyCode::C, false);
    world->step(1.0f / 60.0f);
    EXPECT_FALSE(screen.cameraFPS->activeInHierarchy());
    EXPECT_EQ(Camera::main(), screen.followCamera);
}

TEST_F(VehicleScreenTest, ALevelWithoutWeaponsShowsNoneOfThem) {
    build(ControllerType::Mobile, CameraType::Outdoor_TPS, false);
    EXPECT_FALSE(screen.machineGunButton->object().activeInHierarchy());
    EXPECT_FALSE(screen.missileButton->object().activeInHierarchy());
    EXPECT_TRUE(screen.handBrakeButton->object().activeInHierarchy());
    // build() did arm the car, so this shows that the screen's option switches the existing guns
    // off and does not just hide their buttons.
    EXPECT_FALSE(guns->enabled());
    // Looks at the parent's own switch, not the text's: the whole ammo card is turned off, not
    // just the number on it.
    EXPECT_EQ(screen.ammoMachinegunText->object().parent()->activeSelf(), false);

    // The weapons option is read when the screen is built, so the opposite case needs a new world.
    // build() then replaces the car, guns and screen pointers that the reset left stale.
    TearDown();
    SetUp();
    build(ControllerType::Mobile);
    EXPECT_TRUE(screen.machineGunButton->object().activeInHierarchy());
    EXPECT_TRUE(screen.ammoMachinegunText->object().activeInHierarchy());
    EXPECT_EQ(screen.ammoMachinegunText->text, std::to_string(guns->Ammo_Machinegun));
}

TEST_F(VehicleScreenTest, TheCarsDeathEndsInTheGameOverPanel) {
    build(ControllerType::KeyboardMouse, CameraType::Interior_FPS);
    // Ten more than the car has left, so the readout must stop at 0 and not show -10.
    car.controller->GetDamage(car.controller->Health + 10);
    // Half a second after the death the playing screen is already gone but the panel is not up
    // yet. With the 1.6 s below, the panel has to appear somewhere between 0.5 and 2.1 s.
    seconds(0.5f);
    EXPECT_EQ(screen.healthText->text, "HEALTH: 0");
    EXPECT_FALSE(screen.gameUI->activeInHierarchy());
    EXPECT_FALSE(screen.gameOverPanel->activeSelf());
    seconds(1.6f);
    EXPECT_TRUE(screen.gameOverPanel->activeSelf());
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_TRUE(screen.cameraTPS->activeSelf()) << "the explosion is seen from outside";
}

TEST_F(VehicleScreenTest, NothingSpillsOffScreenOrOverlapsOnPhonesAndDesktops) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{2400, 1080}, {1600, 720}, {1920, 1080}, {1280, 720}, {1024, 768}};
    for (ControllerType scheme : {ControllerType::Mobile, ControllerType::KeyboardMouse}) {
        for (const Size& size : sizes) {
            // Each size and scheme gets its own world, and the display size is set before build()
            // so that the screen is laid out for it. The last TearDown() of the loop leaves the
            // world empty, and the fixture's own one then resets a null pointer, which does
            // nothing.
            SetUp();
            world->display().width = size.w;
            world->display().height = size.h;
            build(scheme);
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " scheme " << static_cast<int>(scheme));

            // Every visible card and control of the playing screen.
            std::vector<Component*> pieces;
            for (const char* name : {"Status", "Wallet", "Ammo", "Speedometer", "Attitude", "SpeedReadout"}) {
                SceneObject* o = nullptr;
                for (SceneObject* candidate : world->objects()) {
                    // An object counts only while it is visible. If several visible ones share the
                    // name, the last in the list is taken.
                    if (candidate->name == name && candidate->activeInHierarchy()) o = candidate;
                }
                ASSERT_NE(o, nullptr) << name;
                pieces.push_back(o->getComponent<UiElement>());
            }
            for (Component* c : std::vector<Component*>{screen.pauseButton, screen.cameraButton,
                                                        screen.machineGunButton, screen.missileButton,
                                                        screen.handBrakeButton, screen.radarUI->getComponent<UiElement>()}) {
                // Which controls are visible depends on the scheme, so hidden ones are left out:
                // they take no room and may share a spot with something else.
                if (c->object().activeInHierarchy()) pieces.push_back(c);
            }
            if (screen.controlsHelp->activeInHierarchy()) pieces.push_back(screen.controlsHelp->getComponent<UiElement>());

            // Starting j at i + 1 compares each pair once: three pieces give 0-1, 0-2 and 1-2. The
            // half pixel allowed at the display's edges absorbs rounding from scaling.
            for (size_t i = 0; i < pieces.size(); ++i) {
                Rect r = screenRect(*pieces[i]);
                EXPECT_GE(r.x, -0.5f) << pieces[i]->object().name;
                EXPECT_GE(r.y, -0.5f) << pieces[i]->object().name;
                EXPECT_LE(r.x + r.width, size.w + 0.5f) << pieces[i]->object().name;
                EXPECT_LE(r.y + r.height, size.h + 0.5f) << pieces[i]->object().name;
                for (size_t j = i + 1; j < pieces.size(); ++j) {
                    EXPECT_FALSE(overlap(r, screenRect(*pieces[j])))
                        << pieces[i]->object().name << " and " << pieces[j]->object().name;
                }
            }
            Rect radar = screenRect(*screen.radarUI->getComponent<UiElement>());
            // The same 200 pixels are expected at every size in the list, so the radar must not
            // grow or shrink with the display as a scaled element would.
            EXPECT_NEAR(radar.width, 200, 0.5f);
            EXPECT_NEAR(radar.height, 200, 0.5f);
            TearDown();
        }
    }
}

}  // namespace ScreenTest
