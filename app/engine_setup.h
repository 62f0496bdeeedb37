#pragma once
// What the executable adds to the engine on top of the game's services: the frame statistics
// (F3 panel, and with --stats a log line a second) and the crowd's level of detail around the
// camera the player looks through.

namespace engine {
class World;
}

namespace kestrelrun {

void installEngineExtras(engine::World& world, bool logStatsEverySecond);

}  // namespace kestrelrun
