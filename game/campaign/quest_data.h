#pragma once
// Quest definitions: authored data, read-only at run time and shared by every quest that uses
// them. A definition lives in the asset "Quests/<questTitle>", so saved quests can find it
// again by title.

#include "engine/core/service.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace Campaign {

// Stored as these integers in saved quests, so the numbers must never change.
enum class ObjectiveState : int32_t { Inactive = 0, Active = 1, Completed = 2 };

struct QuestObjectiveData {
    std::string id;
    std::string description;
};

struct Reward {
    int32_t experience = 0;  // carried with the definition; the campaign does not pay it
    int32_t gold = 0;
};

struct QuestData {
    std::string questTitle;
    std::string description;
    std::vector<QuestObjectiveData> objectives;
    Reward reward;
};

// The asset path of a definition with this title.
std::string QuestDataPath(std::string_view questTitle);

// True when `questTitle` could leave the quest folder if glued into a path ("..", slashes,
// control characters); such titles are never looked up.
bool IsUnsafeQuestTitle(std::string_view questTitle);

// Reads a definition from its asset text. `sourceName` only names the asset in log lines.
// Null, with an error logged, when the text is not a definition.
std::shared_ptr<const QuestData> ParseQuestData(std::string_view text, std::string_view sourceName);

// Definitions handed to the world directly instead of through asset files: a scene that
// builds its quests in code, or a test. Looked up before the asset registry.
class QuestCatalog : public engine::Service {
public:
    void Add(std::string path, std::shared_ptr<const QuestData> data);
    std::shared_ptr<const QuestData> Find(std::string_view path) const;

private:
    std::map<std::string, std::shared_ptr<const QuestData>, std::less<>> byPath_;
};

// The definition stored under `path` ("Quests/<title>"): the world's QuestCatalog first, then
// the asset registry (the path as given, then with ".json"). Null when there is none or it
// cannot be read; the caller decides how loudly to report a missing one.
std::shared_ptr<const QuestData> LoadQuestData(engine::World& world, std::string_view path);

}  // namespace Campaign
