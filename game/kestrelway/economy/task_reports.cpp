/*
 * Passes objective names to the task manager as strings, to count forwards or back, so callers
 * need not check that one exists.
 */
#include "game/kestrelway/economy/task_reports.h"

#include "game/kestrelway/tasks/task_manager.h"

#include <string>

namespace Kestrelway {

void ReportObjective(std::string_view objective) {
    if (TaskManager* tasks = TaskManager::Instance.get()) tasks->CheckTask(std::string(objective));
}

void ReportObjectiveBack(std::string_view objective) {
    if (TaskManager* tasks = TaskManager::Instance.get()) tasks->ReverseCheckTask(std::string(objective));
}

}  // namespace Kestrelway
