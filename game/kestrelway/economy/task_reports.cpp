#include "game/kestrelway/economy/task_reports.h"

namespace Kestrelway {

void ReportObjective(std::string_view) {}

void ReportObjectiveBack(std::string_view) {}

}  // namespace Kestrelway
