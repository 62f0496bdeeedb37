/*
 * Each check returns nothing for a usable value and a complete sentence for the player otherwise.
 * They print nothing and share no state, so the caller decides the order and which message is
 * shown.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kestrelrun {

std::optional<std::string> framesProblem(int frames) {
    if (frames >= 0) return std::nullopt;
    return "--frames wants a number of frames, 0 or more (got " + std::to_string(frames) +
           "); leave it out to run until the game is closed";
}

std::optional<std::string> sceneProblem(const std::string& scene) {
    if (!scene.empty()) return std::nullopt;
    return std::string("--scene needs the name of a scene, for example --scene MainMenu");
}

std::optional<std::string> screenshotProblem(const std::string& file) {
    if (file.empty()) return std::nullopt;
    std::string extension = std::filesystem::path(file).extension().string();
    // Lower-casing lets "shot.PNG" pass as ".png". The lambda takes unsigned char because
    // std::tolower is undefined for negative values, which a plain char can hold in a non-ASCII
    // name.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") return std::nullopt;
    return "--screenshot writes PNG pictures; give it a file name ending in .png (got \"" + file + "\")";
}

}  // namespace kestrelrun
