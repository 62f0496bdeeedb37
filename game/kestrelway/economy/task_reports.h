#pragma once
// What the household tells the task list: the objectives a purchase, a placement, a repair, a
// meal from the list or a piece taken back count towards. All of them go through here.

#include <string_view>

namespace Kestrelway {

inline constexpr std::string_view kBuildObjective = "Build";
inline constexpr std::string_view kBuyObjective = "Buy";
inline constexpr std::string_view kRepairObjective = "Repair";
inline constexpr std::string_view kConsumeObjective = "Consume";

// Counts one event of the objective on the task list (nothing while there is no list).
void ReportObjective(std::string_view objective);
// Takes one back (a placed piece returned to the inventory).
void ReportObjectiveBack(std::string_view objective);

}  // namespace Kestrelway
