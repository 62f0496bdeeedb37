#pragma once
// Temporary interface; replaced by the real registry.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
namespace engine {
class AssetRegistry {
public:
    void indexDirectory(const std::filesystem::path&) {}
    bool contains(std::string_view) const { return false; }
    std::optional<std::string> readText(std::string_view) const { return std::nullopt; }
};
}  // namespace engine
