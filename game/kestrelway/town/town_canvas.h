#pragma once
// The town's own small screen: the clock and day at the top centre, the speech bubble low in
// the middle, and the map in the top-right corner with its zoom buttons. Placed where a game
// screen's other read-outs do not go, so a fuller screen can take these widgets over as they are.

#include "engine/core/object.h"

namespace engine {
class Canvas;
class Text;
class UiElement;
class World;
}  // namespace engine

namespace Kestrelway {

class Minimap;

struct TownCanvas {
    engine::Canvas* canvas = nullptr;
    engine::Text* timetext = nullptr;
    engine::Text* daytext = nullptr;
    engine::SceneObject* speechPanel = nullptr;
    engine::Text* speaker = nullptr;
    engine::Text* speechText = nullptr;
    engine::UiElement* mapFrame = nullptr;  // the map camera draws into this rectangle
    engine::SceneObject* mapCorner = nullptr;
};

// `map` gets its zoom buttons wired; it may be null (no buttons are made then).
TownCanvas BuildTownCanvas(engine::World& world, Minimap* map);

}  // namespace Kestrelway
