#pragma once
// Data assets by name ("Quests/The Long Road"). The asset folder is indexed once; afterwards a
// lookup is a map lookup on the exact key, so a name from save data or content can only ever reach
// a file that the index found under the root. No path is built from a looked-up name.

#include "engine/core/json.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetRegistry {
public:
    // Records every regular file below `root` under its relative path with '/' separators and
    // without the extension. Symbolic links are skipped. Two files with one key: the first in
    // sorted order wins, with a warning. May be called for several roots; earlier keys win.
    void indexDirectory(const std::filesystem::path& root);

    // Registers an asset held in memory. A key already taken keeps its first asset (warning).
    void addText(std::string key, std::string text);

    bool contains(std::string_view path) const;
    // The asset's text, read from its file now; nullopt for an unknown name or an unreadable file.
    std::optional<std::string> readText(std::string_view path) const;
    // The asset parsed as JSON, parsed once and kept; nullptr for an unknown name or invalid JSON
    // (the latter is logged once). The pointer stays valid for the registry's lifetime.
    const Json* json(std::string_view path) const;
    // Every key starting with `prefix`, sorted.
    std::vector<std::string> list(std::string_view prefix) const;
    size_t size() const { return assets_.size(); }

private:
    struct Asset {
        std::filesystem::path file;       // empty for an asset held in memory
        std::optional<std::string> text;  // set for an asset held in memory
        mutable bool parsed = false;
        mutable std::unique_ptr<Json> value;
    };

    std::map<std::string, Asset, std::less<>> assets_;
};

}  // namespace engine
