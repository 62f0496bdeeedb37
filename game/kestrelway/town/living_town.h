#pragma once
// The living town around the hero's house: streets with pavements and lamps, a square with an
// ornamental pond, houses whose doors the townsfolk walk to at night, the seller's shop with the
// seller behind the counter, trees and benches, the land beyond, the navigation mesh, the
// townsfolk, the clock with its sky and lamps, rain, the speech bubble, the target arrow and the
// map. The hero's plot (x and z from -12 to 12, front to +z) is left empty; Front Street runs
// past its front at z 12 to 20.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/kestrelway/town/town_canvas.h"
#include "game/kestrelway/town/town_hooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Light;
class World;
}  // namespace engine

namespace Kestrelway {

class CityPointsManager;
class CivilianController;
class DayNightManager;
class Minimap;
class NPCManager;
class SellerScript;
class SpeechManager;
class TargetPointer;
class WeatherManager;

// The reserved plot, which the town never builds on.
inline constexpr float kPlotHalfSize = 12.0f;

struct LivingTownOptions {
    TownHooks hooks;
    int townspeople = 20;  // the first twenty have their own names and lines; more get numbered
    uint32_t seed = 7;     // the look (colours, trees, people's clothes)
    bool withScreen = true;        // the town's canvas: clock, day, speech bubble, map corner
    bool withSurroundings = true;  // hills, tree line and skyline beyond the town
    bool withMinimap = true;
    bool withRain = true;
    // The camera the target arrow is drawn over; none: the main camera found on the first frame.
    engine::SceneObject* pointerCamera = nullptr;
    // Something the arrow leads to until a task list sets its own target (none: no arrow).
    bool pointAtShop = false;
};

struct LivingTown {
    engine::SceneObject* root = nullptr;
    DayNightManager* clock = nullptr;
    WeatherManager* weather = nullptr;
    NPCManager* npcs = nullptr;
    CityPointsManager* points = nullptr;
    SpeechManager* speech = nullptr;
    SellerScript* seller = nullptr;
    engine::SceneObject* shop = nullptr;
    engine::SceneObject* shopMarker = nullptr;  // above the shop's counter, for a task's arrow
    engine::Vec3 shopCounterFront;             // where a customer stands
    std::vector<CivilianController*> townsfolk;
    std::vector<engine::SceneObject*> doors;
    std::vector<engine::Light*> lamps;
    engine::Light* sun = nullptr;
    Minimap* minimap = nullptr;
    engine::Camera* mapCamera = nullptr;
    TownCanvas canvas;
    std::vector<engine::Vec3> spawnPoints;
};

LivingTown BuildLivingTown(engine::World& world, const LivingTownOptions& options = {});

// Sets the clock to `secondsOfDay` and settles the sky, ambient light and lamps there at once,
// as if the day had run up to it (for previews and captures).
void SettleTownAt(LivingTown& town, float secondsOfDay);

}  // namespace Kestrelway
