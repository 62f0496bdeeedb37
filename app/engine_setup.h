#pragma once
// What the executable adds to the engine on top of the game's services: the frame statistics
// (F3 panel, and with --stats a log line a second) and the crowd's level of detail around the
// camera the player looks through; and the renderer's quality level at start.

#include <optional>
#include <string>

namespace engine {
class World;
}

namespace kestrelrun {

void installEngineExtras(engine::World& world, bool logStatsEverySecond);

// Sets the renderer's quality level before the first scene loads: `chosen` (a level's name, from
// the command line, not stored) when given, else the level the player stored in the settings,
// else the renderer's default. Logs the level it runs at. False for a name that is no level.
bool applyQualityAtStart(engine::World& world, const std::optional<std::string>& chosen);

}  // namespace kestrelrun
