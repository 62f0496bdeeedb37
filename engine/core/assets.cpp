/*
 * Maps asset names to files or in-memory text and loads content on demand. indexDirectory collects
 * and filters files, sorts them, then registers them; addText fills the same map, and whoever
 * takes a key first keeps it. readText opens the file again on each call, while json parses that
 * text once and caches the outcome inside the map entry.
 */
#include "engine/core/assets.h"

#include "engine/core/log.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Compares whole path components, so /data/assets2 is not inside /data/assets, though a string
// prefix test would accept it. Both paths must be canonical, since ".." would count as an ordinary
// name.
bool isInside(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)pathAt;
    return rootEnd == root.end();
}

std::string shown(const fs::path& path) { return toValidUtf8(path.string()); }

}  // namespace

void AssetRegistry::indexDirectory(const std::filesystem::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        Log::warning("Asset folder {} not found", shown(root));
        return;
    }
    // Resolved once so that it can be compared with the canonical path of each file below.
    const fs::path base = fs::canonical(root, ec);
    if (ec) {
        Log::warning("Asset folder {} cannot be resolved: {}", shown(root), ec.message());
        return;
    }

    struct Found {
        std::string relative;  // with extension: decides which of two same-named files wins
        std::string key;
        fs::path file;
    };
    std::vector<Found> found;
    fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    // An error in the walk ends the loop but not the indexing: files found up to then are still
    // registered, after a warning. Errors on a single entry use their own code, so they cost only
    // that entry.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code entryError;
        // A link could point anywhere; the iterator does not descend into linked folders either.
        if (entry.is_symlink(entryError) || !entry.is_regular_file(entryError)) continue;
        const fs::path real = fs::canonical(entry.path(), entryError);
        if (entryError || !isInside(real, base)) {
            Log::warning("Skipping asset {}: it lies outside {}", shown(entry.path()), shown(base));
            continue;
        }
        fs::path relative = entry.path().lexically_relative(base);
        // Must be taken before the next line, which strips the extension in place. Only the last
        // extension goes: Quests/Intro.v2.json gets the key Quests/Intro.v2.
        std::string withExtension = relative.generic_string();
        std::string key = relative.replace_extension().generic_string();
        if (key.find('\\') != std::string::npos) {
            // On other systems that is a folder separator; such a name cannot mean the same everywhere.
            Log::warning("Skipping asset {}: a backslash in its name", shown(entry.path()));
            continue;
        }
        found.push_back({std::move(withExtension), std::move(key), entry.path()});
    }
    if (ec) Log::warning("Asset folder {} was not read completely: {}", shown(base), ec.message());

    // Directory order is unspecified, so sorting makes the winner of a clash repeatable: of a.json
    // and a.txt, a.json is registered and a.txt reported.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.relative < b.relative; });
    for (Found& f : found) {
        auto existing = assets_.find(f.key);
        if (existing != assets_.end()) {
            const std::string first =
                existing->second.file.empty() ? "an asset in memory" : shown(existing->second.file);
            Log::warning("Assets {} and {} share the name '{}'; keeping {}", first, shown(f.file), toValidUtf8(f.key),
                         first);
            continue;
        }
        Asset asset;
        asset.file = std::move(f.file);
        assets_.emplace(std::move(f.key), std::move(asset));
    }
}

void AssetRegistry::addText(std::string key, std::string text) {
    // Overwriting would also destroy a parsed value whose pointer json has already handed out.
    if (assets_.find(key) != assets_.end()) {
        Log::warning("Asset '{}' is already registered; keeping the first", toValidUtf8(key));
        return;
    }
    Asset asset;
    asset.text = std::move(text);
    assets_.emplace(std::move(key), std::move(asset));
}

bool AssetRegistry::contains(std::string_view path) const { return assets_.find(path) != assets_.end(); }

std::optional<std::string> AssetRegistry::readText(std::string_view path) const {
    auto it = assets_.find(path);
    if (it == assets_.end()) return std::nullopt;
    const Asset& asset = it->second;
    // Tests the optional, not the string, so an empty text in memory still counts as content.
    if (asset.text) return asset.text;
    std::ifstream in(asset.file, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    // Checks the input stream only. Copying an empty file sets the fail bit on the output stream
    // instead, so such a file yields an empty string and not an error.
    if (!in || in.bad()) {
        Log::warning("Cannot read asset '{}' from {}", toValidUtf8(path), shown(asset.file));
        return std::nullopt;
    }
    return std::move(content).str();
}

const Json* AssetRegistry::json(std::string_view path) const {
    auto it = assets_.find(path);
    if (it == assets_.end()) return nullptr;
    const Asset& asset = it->second;
    if (!asset.parsed) {
        // Set before the attempt so that a failure is remembered too: an unreadable or invalid
        // asset stays null and is neither retried nor logged again by this method. This writes to
        // the entry from a const method without a lock, so calls must not overlap across threads.
        asset.parsed = true;
        if (const auto text = readText(path)) {
            JsonParseResult result = parseJson(*text);
            if (result.ok) {
                asset.value = std::make_unique<Json>(std::move(result.value));
            } else {
                Log::error("Asset '{}' is not valid JSON: {}", toValidUtf8(path), result.error);
            }
        }
    }
    return asset.value.get();
}

std::vector<std::string> AssetRegistry::list(std::string_view prefix) const {
    std::vector<std::string> keys;
    // Keys sharing a prefix are neighbours in the sorted map, so the scan starts at the first
    // candidate and stops at the first mismatch. For "Quests/" it begins at Quests/A and ends on
    // reaching Shops/C. An empty prefix lists everything.
    for (auto it = assets_.lower_bound(prefix); it != assets_.end() && it->first.starts_with(prefix); ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

}  // namespace engine
