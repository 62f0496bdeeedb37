/*
 * Turns JSON text into shared, read-only quest definitions and finds them by path. LoadQuestData
 * asks the world's catalog first, then reads the asset text and gives it to ParseQuestData, which
 * parses it and has readDefinition check it member by member. The readers report failure by their
 * return value and put the reason in `problem`; ParseQuestData logs that reason with the source
 * name and returns null, so a half-read definition never gets out.
 */
#include "game/campaign/quest_data.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/campaign/json_text.h"

#include <limits>
#include <optional>

namespace Campaign {

namespace {

constexpr std::string_view kQuestFolder = "Quests/";

// A member that must be a string when present; absent reads as "".
bool readString(const Json& object, const char* key, std::string& out, std::string& problem) {
    // An absent member leaves `out` untouched; it reads as "" because the callers pass members of
    // freshly built structs.
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) {
        problem = std::string("\"") + key + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// An absent member keeps the struct's default. A present one must be an integer from -2147483648
// to 2147483647: 5 is taken, while 5.0, which the parser holds as a float, and the string "5" are
// refused.
bool readInt32(const Json& object, const char* key, int32_t& out, std::string& problem) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    bool fits = false;
    // Unsigned comes first because is_number_integer is also true for unsigned values. Read as
    // int64_t, 18446744073709551615 would become -1 and pass the signed range test.
    if (it->is_number_unsigned()) {
        fits = it->get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max());
    } else if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    }
    if (!fits) {
        problem = std::string("\"") + key + "\" is not a 32-bit integer";
        return false;
    }
    out = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

std::optional<QuestData> readDefinition(const Json& root, std::string& problem) {
    if (!root.is_object()) {
        problem = "the text is not a JSON object";
        return std::nullopt;
    }
    QuestData data;
    auto title = root.find("questTitle");
    // The order of the tests matters: end() must not be dereferenced, and get_ref throws when the
    // value is not a string.
    if (title == root.end() || !title->is_string() || title->get_ref<const std::string&>().empty()) {
        problem = "\"questTitle\" is missing or not a non-empty string";
        return std::nullopt;
    }
    data.questTitle = title->get<std::string>();
    if (!readString(root, "description", data.description, problem)) return std::nullopt;

    // Leaving out "objectives" or "reward" is allowed and gives an empty list or zero amounts. A
    // member that is present with the wrong type, null included, refuses the whole definition.
    if (auto objectives = root.find("objectives"); objectives != root.end()) {
        if (!objectives->is_array()) {
            problem = "\"objectives\" is not an array";
            return std::nullopt;
        }
        for (size_t i = 0; i < objectives->size(); ++i) {
            const Json& entry = (*objectives)[i];
            if (!entry.is_object()) {
                problem = "objective " + std::to_string(i) + " is not an object";
                return std::nullopt;
            }
            QuestObjectiveData objective;
            if (!readString(entry, "id", objective.id, problem) ||
                !readString(entry, "description", objective.description, problem)) {
                // Puts the position, counted from 0, before the inner reason: a numeric id in the
                // second entry reads as objective 1: "id" is not a string.
                problem = "objective " + std::to_string(i) + ": " + problem;
                return std::nullopt;
            }
            data.objectives.push_back(std::move(objective));
        }
    }

    if (auto reward = root.find("reward"); reward != root.end()) {
        if (!reward->is_object()) {
            problem = "\"reward\" is not an object";
            return std::nullopt;
        }
        if (!readInt32(*reward, "experience", data.reward.experience, problem) ||
            !readInt32(*reward, "gold", data.reward.gold, problem)) {
            problem = "reward: " + problem;
            return std::nullopt;
        }
    }
    return data;
}

}  // namespace

// Plain joining, so "Intro" gives "Quests/Intro"; judging the title is left to IsUnsafeQuestTitle.
std::string QuestDataPath(std::string_view questTitle) {
    std::string path(kQuestFolder);
    path += questTitle;
    return path;
}

bool IsUnsafeQuestTitle(std::string_view questTitle) {
    if (questTitle.empty() || questTitle == "." || questTitle == "..") return true;
    for (char c : questTitle) {
        // Without the cast, a platform with signed char would see UTF-8 bytes such as 0xD0 as
        // negative, hence below 0x20, and every Cyrillic title would be refused.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

std::shared_ptr<const QuestData> ParseQuestData(std::string_view text, std::string_view sourceName) {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) {
        engine::Log::error("Quest definition {} is not valid JSON: {}", sourceName, parsed.error);
        return nullptr;
    }
    std::string problem;
    std::optional<QuestData> data = readDefinition(parsed.value, problem);
    if (!data) {
        engine::Log::error("Quest definition {} cannot be used: {}", sourceName, problem);
        return nullptr;
    }
    return std::make_shared<const QuestData>(std::move(*data));
}

void QuestCatalog::Add(std::string path, std::shared_ptr<const QuestData> data) {
    if (!data) {
        engine::Log::warning("Quest catalog: no definition given for {}", path);
        return;
    }
    // A second definition under the same path replaces the first; quests already holding the old
    // one keep it through their shared pointer.
    byPath_[std::move(path)] = std::move(data);
}

std::shared_ptr<const QuestData> QuestCatalog::Find(std::string_view path) const {
    // The map's std::less<> comparator lets a string_view be searched for without building a
    // std::string.
    auto it = byPath_.find(path);
    return it != byPath_.end() ? it->second : nullptr;
}

std::shared_ptr<const QuestData> LoadQuestData(engine::World& world, std::string_view path) {
    if (auto* catalog = world.service<QuestCatalog>()) {
        // A catalog without this path is no failure; the search goes on to the assets.
        if (auto found = catalog->Find(path)) return found;
    }
    engine::AssetRegistry& assets = world.assets();
    std::string withExtension = std::string(path) + ".json";
    for (const std::string& candidate : {std::string(path), withExtension}) {
        std::optional<std::string> text = assets.readText(candidate);
        if (!text) continue;
        auto data = ParseQuestData(*text, candidate);
        if (data && QuestDataPath(data->questTitle) != path) {
            // Saved quests find their definition by title, so a mismatch would lose them.
            engine::Log::warning("Quest definition {} is titled \"{}\"; saved quests will not find it under that path",
                                 candidate, data->questTitle);
        }
        // The first candidate that has text decides. If "Quests/A" exists but cannot be used, the
        // result is null and "Quests/A.json" is not tried.
        return data;
    }
    return nullptr;
}

}  // namespace Campaign
