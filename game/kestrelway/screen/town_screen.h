#pragma once
// Town life's screen built in code: the canvas and its controller, the heads-up display (bars,
// wallet, prompt, hints, warning panel, blood flash, eye blink, crosshair), the phone's controls
// in the panels shown only on phones, and the pause, settings, map, note, shop and inventory and
// game-over panels. One layout serves a phone held either way and a desktop window.

#include "game/kestrelway/hero/kestrelway_types.h"

#include <vector>

namespace engine {
class World;
class SceneObject;
class Canvas;
class Button;
class InputField;
class Camera;
}  // namespace engine

namespace Kestrelway {

struct HeroRig;
class GameCanvas;
class SimpleJoystick;
class Touchpad;
class SettingsScript;

struct TownScreen {
    engine::Canvas* canvas = nullptr;
    GameCanvas* gameCanvas = nullptr;
    engine::SceneObject* gameUI = nullptr;
    engine::SceneObject* crosshair = nullptr;
    std::vector<engine::SceneObject*> panelsMobile;
    SimpleJoystick* joystick = nullptr;
    Touchpad* touchpad = nullptr;
    engine::Button* jumpButton = nullptr;
    engine::Button* toolButton = nullptr;
    engine::Button* workButton = nullptr;
    engine::Button* interactButton = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::Button* mapButton = nullptr;
    engine::SceneObject* keyHelp = nullptr;
    // Panels.
    engine::SceneObject* pausePanel = nullptr;
    engine::Button* continueButton = nullptr;
    engine::Button* settingsButton = nullptr;
    engine::Button* restartButton = nullptr;
    engine::Button* quitButton = nullptr;
    engine::SceneObject* settingsPanel = nullptr;
    SettingsScript* settings = nullptr;
    engine::InputField* profileName = nullptr;
    engine::Button* closeSettingsButton = nullptr;
    engine::SceneObject* mapPanel = nullptr;
    engine::Button* closeMapButton = nullptr;
    engine::SceneObject* mapCamera = nullptr;
    engine::SceneObject* notePanel = nullptr;
    engine::Button* closeNoteButton = nullptr;
    engine::SceneObject* inventoryPanel = nullptr;
    engine::Button* closeInventoryButton = nullptr;
    engine::SceneObject* gameOverPanel = nullptr;
    engine::Button* gameOverRestart = nullptr;
    engine::Button* gameOverQuit = nullptr;
    engine::Button* gameOverMap = nullptr;
};

TownScreen BuildTownScreen(engine::World& world, const HeroRig& hero, ControllerType controls);

// The layer of what only the map's camera shows (the hero's marker).
inline constexpr const char* kMapOnlyLayer = "MapOnly";

}  // namespace Kestrelway
