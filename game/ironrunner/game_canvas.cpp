/*
 * Runs the vehicle screen: it copies values from shared instances (car, level configuration,
 * wallet) into texts and bars, and turns keys and named button operations into pauses, panel
 * switches, camera swaps and hand-brake or fire flags. A pause sets the world's time scale to 0,
 * and continuing or restarting sets it back to 1. Fire buttons only leave a number in
 * isFiringUpdate, which the gun controller polls in its fixed step. References are tested before
 * use, so a scene without some panel or without a car just skips that part.
 */
#include "game/ironrunner/game_canvas.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/common/modal_panel.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/wallet.h"

#include <string>

namespace Ironrunner {

namespace {

// An empty reference is skipped, so callers can switch panels that a scene does not have.
void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (engine::SceneObject* p = o.get()) p->setActive(active);
}

bool isActive(const engine::Ref<engine::SceneObject>& o) {
    engine::SceneObject* p = o.get();
    return p && p->activeSelf();
}

// The cursor while a panel is up on the keyboard scheme: free inside the window, visible.
void freeCursor(engine::World& world) {
    if (auto* input = world.service<engine::InputService>()) {
        input->setCursorState(engine::CursorState::Confined);
        input->setCursorVisible(true);
    }
}

}  // namespace

// Callers find these operations by string, so the strings must keep their exact spelling, odd ones
// such as "UpdateHeath" and "Click_Button_Missle_Down" included, even if a method is renamed.
void GameCanvas::registerOperations(engine::OperationTableBuilder<GameCanvas>& ops) {
    ops.add("Update_Text_Health", &GameCanvas::Update_Text_Health);
    ops.add("UpdateHeath", &GameCanvas::UpdateHeath);
    ops.add("Update_Text_Speed", &GameCanvas::Update_Text_Speed);
    ops.add("Hide_GameUI", &GameCanvas::Hide_GameUI);
    ops.add("Show_GameOver", &GameCanvas::Show_GameOver);
    ops.add("Configure_For_PCConsole", &GameCanvas::Configure_For_PCConsole);
    ops.add("Configure_For_Mobile", &GameCanvas::Configure_For_Mobile);
    ops.add("Click_ButtonPause", &GameCanvas::Click_ButtonPause);
    ops.add("Click_Pause", &GameCanvas::Click_Pause);
    ops.add("Click_Continue", &GameCanvas::Click_Continue);
    ops.add("Click_Settings", &GameCanvas::Click_Settings);
    ops.add("Click_Close_Settings", &GameCanvas::Click_Close_Settings);
    ops.add("Click_Restart", &GameCanvas::Click_Restart);
    ops.add("Click_BacktoMenu", &GameCanvas::Click_BacktoMenu);
    ops.add("Click_Button_CameraSwitch", &GameCanvas::Click_Button_CameraSwitch);
    ops.add("Click_Button_HandBrake_Down", &GameCanvas::Click_Button_HandBrake_Down);
    ops.add("Click_Button_HandBrake_Up", &GameCanvas::Click_Button_HandBrake_Up);
    ops.add("Click_Button_MachineGun_Down", &GameCanvas::Click_Button_MachineGun_Down);
    ops.add("Click_Button_Missle_Down", &GameCanvas::Click_Button_Missle_Down);
    ops.add("Click_Button_Guns_Up", &GameCanvas::Click_Button_Guns_Up);
}

void GameCanvas::awake() { engine::setInstance(Instance, *this); }

// Looked up on each call rather than cached, so a changed controllerType takes effect on the next
// key check. The pause button's visibility is decided just once, in start().
bool GameCanvas::onKeyboard() const {
    // Without a level configuration the scheme is the configuration's default one.
    CarSystemManager* system = CarSystemManager::Instance.get();
    return !system || system->controllerType == ControllerType::KeyboardMouse;
}

void GameCanvas::start() {
    CarSystemManager* system = CarSystemManager::Instance.get();
    if (!system) engine::Log::warning("Vehicle screen: no CarSystemManager in the scene; keyboard controls assumed");
    // Without a configuration the radar shows and the pause button stays hidden, as the keyboard
    // has Escape for that.
    setActive(RadarUI, !system || system->ShowRadar);
    setActive(Button_Pause, !onKeyboard());
    // These two give the first reading. update() does not refresh health, so whatever changes it
    // has to call them again.
    Update_Text_Health();
    UpdateHeath();
}

void GameCanvas::update() {
    auto* input = world().service<engine::InputService>();
    if (input && onKeyboard()) {
        if (input->getKeyUp(engine::KeyCode::C)) Click_Button_CameraSwitch();
        // A popup of its own (quest, completion, advertisement, game over) keeps Escape: the pause
        // menu never opens under it.
        if (input->getKeyDown(engine::KeyCode::Escape) && !game::ModalPanel::anyUpBesidesPauseMenu(world())) {
            // Escape goes back one level: settings to pause menu, pause menu to game. isPaused
            // remains true while settings are open, so this test must come before it, or Escape
            // would jump from settings straight into play.
            if (isActive(Panel_Settings)) {
                Click_Close_Settings();
                return;
            }
            if (isPaused) {
                Click_Continue();
            } else {
                Click_Pause();
            }
        }
    }
    // Polled each frame, so code that changes the money need not notify this screen. Without a
    // wallet the last text stays.
    if (engine::Text* coins = CoinText.get()) {
        if (Wallet* wallet = Wallet::Current()) {
            coins->text = std::to_string(wallet->GetMoney());
        }
    }
}

void GameCanvas::Update_Text_Health() {
    CarController* car = CarController::Instance.get();
    if (!car || !text_health) return;
    text_health->text = "HEALTH: " + std::to_string(car->Health);
}

void GameCanvas::UpdateHeath() {
    CarController* car = CarController::Instance.get();
    if (!car || !health) return;
    // Full health is taken as 100, so a Health of 45 fills 0.45 of the bar.
    health->setFillAmount(static_cast<float>(car->Health) / 100.0f);
}

void GameCanvas::Update_Text_Speed() {
    CarController* car = CarController::Instance.get();
    if (!car || !text_speed) return;
    text_speed->text = std::to_string(engine::mathf::roundToInt(car->speed));
}

void GameCanvas::Hide_GameUI() { setActive(GameUI, false); }

engine::Routine GameCanvas::ShowGameOverPanel() {
    co_await engine::WaitSeconds{kGameOverDelay};
    // Time runs on during the delay and stops only as the panel appears. isPaused is not set here,
    // which is why Click_Pause checks the game-over panel itself.
    world().time().timeScale = 0;
    setActive(Panel_GameOver, true);
    if (onKeyboard()) freeCursor(world());
}

// Returns at once; the panel follows when the routine's delay has passed.
void GameCanvas::Show_GameOver() { startRoutine(ShowGameOverPanel()); }

// This and Configure_For_Mobile only dress the screen. Which input scheme is live still comes from
// controllerType, through onKeyboard().
void GameCanvas::Configure_For_PCConsole() {
    setActive(joystick, false);
    if (engine::Button* camera = button_CameraChange.get()) {
        if (engine::Text* label = camera->label()) label->text = "Camera (C)";
    }
}

void GameCanvas::Configure_For_Mobile() {
    setActive(joystick, true);
    if (engine::Button* brake = button_HandBrake.get()) brake->object().setActive(true);
}

// One button serves both directions, with isPaused deciding which.
void GameCanvas::Click_ButtonPause() {
    if (isPaused) {
        Click_Continue();
    } else {
        Click_Pause();
    }
}

void GameCanvas::Click_Pause() {
    if (isActive(Panel_GameOver)) return;  // game over stays game over
    // Over another popup the pause menu would sit under it, half hidden; that popup comes first.
    if (game::ModalPanel::anyUpBesidesPauseMenu(world())) return;
    freeCursor(world());
    world().time().timeScale = 0;
    isPaused = true;
    setActive(Panel_Pause, true);
}

void GameCanvas::Click_Continue() {
    // Play on the keyboard scheme needs the cursor captured again; under other schemes it is left
    // as it is.
    if (onKeyboard()) {
        if (auto* input = world().service<engine::InputService>()) {
            input->setCursorState(engine::CursorState::Locked);
            input->setCursorVisible(false);
        }
    }
    world().time().timeScale = 1;
    isPaused = false;
    setActive(Panel_Pause, false);
    // Both panels are closed because play can resume from the pause menu or from settings.
    setActive(Panel_Settings, false);
}

// Swaps panels without touching isPaused or the time scale, so the game stays frozen while
// settings are open.
void GameCanvas::Click_Settings() {
    setActive(Panel_Settings, true);
    setActive(Panel_Pause, false);
}

void GameCanvas::Click_Close_Settings() {
    setActive(Panel_Settings, false);
    setActive(Panel_Pause, true);
}

void GameCanvas::Click_Restart() {
    // Tested first because calling an empty std::function throws.
    if (ShowInterstitial) ShowInterstitial();
    // A restart usually comes from a paused or game-over screen, where the scale is 0, so time is
    // set running again before the load.
    world().time().timeScale = 1;
    const engine::SceneInfo scene = world().scenes().activeScene();
    if (scene.valid()) {
        world().scenes().loadScene(scene.buildIndex);
    } else {
        engine::Log::error("Vehicle screen: no active scene to restart");
    }
}

void GameCanvas::Click_BacktoMenu() { world().scenes().loadScene("MainMenu"); }

void GameCanvas::Click_Button_CameraSwitch() {
    // The C key lands here too, so a button that is not interactable also blocks the key. A
    // missing button blocks nothing.
    if (engine::Button* button = button_CameraChange.get(); button && !button->interactable()) return;
    CarSystemManager* system = CarSystemManager::Instance.get();
    if (!system) return;
    // The interior rig's own flag decides the direction: if it is active the view goes outside,
    // otherwise it goes inside, provided both rigs exist.
    engine::SceneObject* inside = system->cameraFPS.get();
    engine::SceneObject* outside = system->cameraTPS.get();
    if (inside && inside->activeSelf()) {
        // Never leave the player without a view: with no outside rig the interior one stays.
        if (!outside) return;
        inside->setActive(false);
        outside->setActive(true);
    } else if (outside && inside) {
        inside->setActive(true);
        outside->setActive(false);
    }
}

// A press sets 1 and the matching release sets 0, so the brake holds for as long as the button is
// down.
void GameCanvas::Click_Button_HandBrake_Down() {
    if (CarController* car = CarController::Instance.get()) car->handBrake = 1;
}

void GameCanvas::Click_Button_HandBrake_Up() {
    if (CarController* car = CarController::Instance.get()) car->handBrake = 0;
}

// One field carries both weapons, so the latest press replaces the earlier one, and its value
// stands until Click_Button_Guns_Up clears it.
void GameCanvas::Click_Button_MachineGun_Down() { isFiringUpdate = 1; }

void GameCanvas::Click_Button_Missle_Down() { isFiringUpdate = -1; }

void GameCanvas::Click_Button_Guns_Up() { isFiringUpdate = 0; }

}  // namespace Ironrunner
