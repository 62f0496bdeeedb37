#pragma once
// Builds the whole vehicle screen in code for one car: the screen canvas with its read-outs,
// panels and touch controls, the radar (camera, backdrop and type icons), the speedometer,
// the attitude indicator and both camera rigs, wired to the car and to each other.

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/ironrunner/types.h"

#include <optional>

namespace engine {
class Button;
class Camera;
class Canvas;
class Dropdown;
class Slider;
class Text;
class Toggle;
class UiImage;
}  // namespace engine

namespace Ironrunner {

class CarController;
class CarSystemManager;
class FollowTargetCamera;
class GameCanvas;
class GyroscopeViewController;
class HUD;
class RadarSystem;
class SettingsScript;
class SimpleJoystick;
class SpeedometerScript;

struct VehicleScreenOptions {
    // Unset: picked from the display (CarSystemManager::ControllerTypeFor).
    std::optional<ControllerType> controllerType;
    CameraType cameraType = CameraType::Outdoor_TPS;
    bool ShowRadar = true;
    bool isWeaponsActive = true;
    // Radar reach: objects within about a third of it around the car get an icon.
    float radarDistance = 120;
    // Distance behind and height above the car of the outside camera inside its rig.
    engine::Vec3 followCameraOffset{0, 3.4f, -8.5f};
    // Layers that keep the outside camera in front of them (the town's buildings); none: the
    // camera stays at its offset whatever is in the way.
    engine::LayerMask cameraBlockers = 0;
};

// The pieces a scene or a test reaches for; all live in the world until the scene unloads.
struct VehicleScreen {
    engine::SceneObject* root = nullptr;  // holds the managers and the rigs

    CarSystemManager* carSystem = nullptr;
    GameCanvas* gameCanvas = nullptr;
    engine::Canvas* canvas = nullptr;

    // Read-outs.
    engine::UiImage* healthFill = nullptr;
    engine::Text* healthText = nullptr;
    engine::Text* speedText = nullptr;
    engine::Slider* fuelSlider = nullptr;
    engine::Text* fuelText = nullptr;
    engine::Text* ammoMachinegunText = nullptr;
    engine::Text* ammoMissileText = nullptr;
    engine::Text* coinText = nullptr;

    // Panels and their buttons.
    engine::SceneObject* gameUI = nullptr;
    engine::SceneObject* gasolineUI = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::SceneObject* pausePanel = nullptr;
    engine::Button* continueButton = nullptr;
    engine::Button* settingsButton = nullptr;
    engine::Button* restartButton = nullptr;
    engine::Button* menuButton = nullptr;
    engine::SceneObject* settingsPanel = nullptr;
    SettingsScript* settings = nullptr;
    engine::Dropdown* qualityDropdown = nullptr;
    engine::Toggle* soundToggle = nullptr;
    engine::Slider* sensitivitySlider = nullptr;
    engine::Button* closeSettingsButton = nullptr;
    // The speed read-out's unit choice and the keyboard help card, in the settings panel.
    HUD* hud = nullptr;
    engine::Toggle* kphToggle = nullptr;
    engine::Toggle* mphToggle = nullptr;
    engine::Toggle* controlsToggle = nullptr;
    engine::SceneObject* controlsHelp = nullptr;
    engine::SceneObject* gameOverPanel = nullptr;
    engine::Button* gameOverRestartButton = nullptr;
    engine::Button* gameOverMenuButton = nullptr;
    engine::Button* cameraButton = nullptr;

    // Touch controls.
    engine::SceneObject* joystickRoot = nullptr;  // GameCanvas::joystick
    SimpleJoystick* joystick = nullptr;
    engine::Button* handBrakeButton = nullptr;
    engine::Button* machineGunButton = nullptr;
    engine::Button* missileButton = nullptr;

    // Radar.
    engine::SceneObject* radarUI = nullptr;  // the panel GameCanvas::RadarUI switches
    RadarSystem* radar = nullptr;
    engine::Camera* radarCamera = nullptr;

    // Instruments.
    SpeedometerScript* speedometer = nullptr;  // on the needle
    GyroscopeViewController* gyroscope = nullptr;

    // Camera rigs.
    engine::SceneObject* cameraFPS = nullptr;  // the car's driver's-seat mount
    engine::SceneObject* cameraTPS = nullptr;
    FollowTargetCamera* follow = nullptr;
    engine::Camera* followCamera = nullptr;
};

// The procedural radar icon of one target type (white on transparent, tinted by type).
engine::Sprite RadarIcon(RadarTargetType type);

// `car` is the root of the player's car (with its CarController); `interiorCameraMount` is its
// driver's-seat rig, used as cameraFPS (null: an interior rig is made at the car's seat).
VehicleScreen BuildVehicleScreen(engine::World& world, engine::SceneObject& car,
                                 engine::SceneObject* interiorCameraMount, const VehicleScreenOptions& options = {});

}  // namespace Ironrunner
