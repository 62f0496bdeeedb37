#pragma once
// Town life's task list as the scene has it: the chain of tasks read from the data assets, the
// panel of entries on the heads-up display (icon, text, a counter badge for tasks asked more
// than once, a tick when done), stacked from the top, and the manager that keeps its progress
// across restarts.

#include "engine/core/world.h"

#include <string>
#include <vector>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace Kestrelway {

class TaskManager;

// One entry of the panel: the task's icon, its text and the counter badge.
engine::ObjectTemplate TaskEntryTemplate();

// The assets of the chain under "Tasks/", first to last.
const std::vector<std::string>& TownLifeTaskChain();

// The manager with its chain, its entries' template and the panel made under `hud`.
TaskManager& BuildTaskList(engine::World& world, engine::SceneObject& hud, const std::vector<std::string>& chain);

}  // namespace Kestrelway
