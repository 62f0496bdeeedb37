#pragma once
// Town life's screen built in code: the canvas with the screen controller, the crosshair, and
// the phone's controls (stick, look pad, jump, tool and work buttons) in the panels shown only
// on phones.

#include "game/kestrelway/hero/kestrelway_types.h"

#include <vector>

namespace engine {
class World;
class SceneObject;
class Canvas;
class Button;
}  // namespace engine

namespace Kestrelway {

struct HeroRig;
class GameCanvas;
class SimpleJoystick;
class Touchpad;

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
    engine::SceneObject* keyHelp = nullptr;
};

TownScreen BuildTownScreen(engine::World& world, const HeroRig& hero, ControllerType controls);

}  // namespace Kestrelway
