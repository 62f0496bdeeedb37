#pragma once
// The vehicle screen: health, speed, fuel, ammunition and money read-outs, and the pause,
// settings, camera, hand-brake, fire, game-over, restart and menu controls.

#include "engine/core/object.h"
#include "engine/core/operations.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <cstdint>
#include <functional>

namespace engine {
class Button;
class Slider;
class Text;
class UiImage;
}  // namespace engine

namespace Ironrunner {

class GameCanvas : public engine::Component {
public:
    static inline engine::Ref<GameCanvas> Instance;

    // Seconds between the car's explosion and the game-over panel.
    static constexpr float kGameOverDelay = 2.0f;

    // How a restart asks the advertising hook for an interstitial. The game's scene set-up
    // points it at the front end's AdManager; left empty, a restart goes on without one.
    static inline std::function<void()> ShowInterstitial;

    void awake() override;
    void start() override;
    void update() override;

    // Every Click_ handler and screen operation by its name, for buttons and for the quest
    // screens, which reach this screen without linking to it.
    static void registerOperations(engine::OperationTableBuilder<GameCanvas>& ops);

    void Update_Text_Health();
    void UpdateHeath();
    void Update_Text_Speed();
    void Hide_GameUI();
    // Started on this screen by the car when it dies: the screen outlives the car.
    engine::Routine ShowGameOverPanel();
    void Show_GameOver();
    void Configure_For_PCConsole();
    void Configure_For_Mobile();

    void Click_ButtonPause();
    void Click_Pause();
    void Click_Continue();
    void Click_Settings();
    void Click_Close_Settings();
    void Click_Restart();
    void Click_BacktoMenu();
    void Click_Button_CameraSwitch();
    void Click_Button_HandBrake_Down();
    void Click_Button_HandBrake_Up();
    void Click_Button_MachineGun_Down();
    void Click_Button_Missle_Down();
    void Click_Button_Guns_Up();

    engine::Ref<engine::Button> button_Missile;
    engine::Ref<engine::Button> button_HandBrake;
    engine::Ref<engine::Button> button_Machinegun;
    engine::Ref<engine::SceneObject> joystick;
    engine::Ref<engine::Button> button_CameraChange;
    // 1 while the machine-gun button is held, -1 while the missile button is, else 0.
    int32_t isFiringUpdate = 0;
    engine::Ref<engine::Slider> Slider_CurrentFuel;
    engine::Ref<engine::Text> Text_CurrentFuel;
    engine::Ref<engine::Text> Text_Ammo_Machinegun;
    engine::Ref<engine::Text> Text_Ammo_Missile;
    engine::Ref<engine::SceneObject> GameUI;
    engine::Ref<engine::SceneObject> RadarUI;
    engine::Ref<engine::SceneObject> GasolineUI;
    engine::Ref<engine::Text> text_health;
    engine::Ref<engine::Text> text_speed;
    bool isPaused = false;
    engine::Ref<engine::SceneObject> Panel_Pause;
    engine::Ref<engine::SceneObject> Panel_GameOver;
    engine::Ref<engine::SceneObject> Button_Pause;
    engine::Ref<engine::SceneObject> Panel_Settings;
    engine::Ref<engine::UiImage> health;
    engine::Ref<engine::Text> CoinText;

private:
    bool onKeyboard() const;
};

}  // namespace Ironrunner
