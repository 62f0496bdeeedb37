#pragma once
// Checks of command-line values that CLI11 cannot express; each gives the message to print, or
// nothing when the value is fine.

#include <optional>
#include <string>

namespace kestrelrun {

// Only called when --frames was given: leaving it out is the way to run without end.
std::optional<std::string> framesProblem(int frames);
std::optional<std::string> sceneProblem(const std::string& scene);
// Empty means no screenshot.
std::optional<std::string> screenshotProblem(const std::string& file);

}  // namespace kestrelrun
