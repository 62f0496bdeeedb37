/*
 * Turns the running quests into one JSON text in the settings store and back, and keeps the money
 * balance in the same store. SaveQuests copies titles and objective states out of the quest
 * manager into plain structs and has them written as text; LoadQuests reads that text and looks
 * each quest's definition up again by its title, since the record holds nothing else about it.
 * Both need a quest manager in the scene and leave the stored record alone without one. Loading
 * appends to the live list, so a second call on the same list would add the restored quests again.
 */
#include "game/campaign/save_manager.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/campaign/json_text.h"
#include "game/campaign/quest_manager.h"
#include "game/common/single_instance.h"
#include "game/common/stored_keys.h"

#include <cstdint>
#include <limits>

namespace Campaign {

namespace {

// On failure `problem` gets only the end of a sentence, such as "is not an object";
// ReadQuestSaveRecord puts the quest's index in front, giving "saved quest 1 is not an object" for
// the second entry.
std::optional<QuestSaveData> readQuestEntry(const Json& entry, std::string& problem) {
    if (!entry.is_object()) {
        problem = "is not an object";
        return std::nullopt;
    }
    auto title = entry.find("questTitle");
    if (title == entry.end() || !title->is_string()) {
        problem = "has no \"questTitle\" string";
        return std::nullopt;
    }
    auto states = entry.find("objectiveStates");
    if (states == entry.end() || !states->is_array()) {
        problem = "has no \"objectiveStates\" array";
        return std::nullopt;
    }
    QuestSaveData quest;
    quest.questTitle = title->get<std::string>();
    quest.objectiveStates.reserve(states->size());
    // Unsigned numbers are tested as uint64_t first, because 18446744073709551615 read as int64_t
    // would turn into -1 and pass. 2147483648 fails the upper limit, -1 passes the signed test,
    // and 1.0 or "1" match neither.
    for (const Json& state : *states) {
        // Any 32-bit value is kept as stored; the screens and rules only act on the known three.
        bool fits = (state.is_number_unsigned() &&
                     state.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())) ||
                    (state.is_number_integer() && !state.is_number_unsigned() &&
                     state.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                     state.get<int64_t>() <= std::numeric_limits<int32_t>::max());
        if (!fits) {
            problem = "has an objective state that is not a 32-bit integer";
            return std::nullopt;
        }
        quest.objectiveStates.push_back(static_cast<ObjectiveState>(static_cast<int32_t>(state.get<int64_t>())));
    }
    return quest;
}

}  // namespace

std::string WriteQuestSaveRecord(const QuestSaveDataWrapper& wrapper) {
    Json quests = Json::array();
    for (const QuestSaveData& quest : wrapper.quests) {
        Json states = Json::array();
        // States are stored as the enum's numbers, so renumbering ObjectiveState would change what
        // existing records mean.
        for (ObjectiveState s : quest.objectiveStates) states.push_back(static_cast<int32_t>(s));
        Json entry = Json::object();
        entry["questTitle"] = quest.questTitle;
        entry["objectiveStates"] = std::move(states);
        quests.push_back(std::move(entry));
    }
    Json root = Json::object();
    root["quests"] = std::move(quests);
    return toJsonText(root);
}

// Members other than the expected ones are ignored, and an empty "quests" array is a valid record
// with no quests. `problem` is written only on failure.
std::optional<QuestSaveDataWrapper> ReadQuestSaveRecord(std::string_view text, std::string& problem) {
    JsonParseResult parsed = parseJson(text);
    if (!parsed.ok) {
        problem = "not valid JSON (" + parsed.error + ")";
        return std::nullopt;
    }
    const Json& root = parsed.value;
    if (!root.is_object()) {
        problem = "the record is not a JSON object";
        return std::nullopt;
    }
    auto quests = root.find("quests");
    if (quests == root.end() || !quests->is_array()) {
        problem = "the record has no \"quests\" array";
        return std::nullopt;
    }
    QuestSaveDataWrapper wrapper;
    wrapper.quests.reserve(quests->size());
    for (size_t i = 0; i < quests->size(); ++i) {
        std::optional<QuestSaveData> quest = readQuestEntry((*quests)[i], problem);
        if (!quest) {
            problem = "saved quest " + std::to_string(i) + " " + problem;
            return std::nullopt;
        }
        wrapper.quests.push_back(std::move(*quest));
    }
    return wrapper;
}

void SaveManager::awake() {
    // An instance that RegisterOrDestroySelf turns down must not become the wallet, so
    // registration hangs on its result.
    if (game::RegisterOrDestroySelf(instance_, *this)) RegisterWallet();
}

void SaveManager::SaveQuests() {
    QuestManager* manager = QuestManager::Instance.get();
    if (!manager) {
        // Writing an empty list here would wipe the stored quests.
        engine::Log::warning("SaveQuests: the scene has no quest manager; the stored quests are left as they are");
        return;
    }
    QuestSaveDataWrapper wrapper;
    // A manager with no active quests does store an empty list, replacing the earlier record. The
    // loop follows the quest and data pointers unchecked, so the list must not hold a quest
    // without data.
    for (const auto& quest : manager->activeQuests) {
        wrapper.quests.push_back({quest->data->questTitle, quest->objectiveStates});
    }
    engine::SettingsStore& settings = world().settings();
    settings.setString(game::keys::kQuests, WriteQuestSaveRecord(wrapper));
    settings.flush();
    engine::Log::info("Квесты сохранены.");
}

void SaveManager::LoadQuests() {
    engine::SettingsStore& settings = world().settings();
    // Asking for the key first keeps a first run, which is normal, apart from a record that exists
    // but cannot be read, which is logged as an error.
    if (!settings.hasKey(game::keys::kQuests)) {
        engine::Log::info("Нет сохранённых квестов.");
        return;
    }
    QuestManager* manager = QuestManager::Instance.get();
    if (!manager) {
        engine::Log::warning("LoadQuests: the scene has no quest manager; nothing is restored");
        return;
    }
    std::string problem;
    // The whole record is parsed before the manager's list is touched, so a bad entry near its end
    // cannot leave half the quests restored.
    std::optional<QuestSaveDataWrapper> wrapper = ReadQuestSaveRecord(settings.getString(game::keys::kQuests), problem);
    if (!wrapper) {
        engine::Log::error("The stored quests cannot be read: {}. Nothing is restored and the stored value is kept.",
                           problem);
        return;
    }
    for (QuestSaveData& saved : wrapper->quests) {
        std::shared_ptr<const QuestData> data;
        // The title decides the path to load from, so it is checked before a path is made of it. A
        // refused title leaves `data` null and is skipped like one whose data is not found.
        if (!IsUnsafeQuestTitle(saved.questTitle)) data = LoadQuestData(world(), QuestDataPath(saved.questTitle));
        if (!data) {
            engine::Log::warning("QuestData not found for title: " + saved.questTitle);
            // The other quests still load. The skipped one is absent from the live list, so the
            // next SaveQuests writes a record without it.
            continue;
        }
        auto quest = std::make_unique<QuestInstance>(data);
        if (saved.objectiveStates.size() != data->objectives.size()) {
            engine::Log::warning(
                "Saved quest {} has {} objective states for {} objectives; missing ones count as inactive, extra "
                "ones are ignored",
                saved.questTitle, saved.objectiveStates.size(), data->objectives.size());
        }
        // The vector keeps its saved length and is not resized: with 2 states for 3 objectives,
        // code that walks the objectives must check the index before reading a state.
        quest->objectiveStates = std::move(saved.objectiveStates);
        manager->activeQuests.push_back(std::move(quest));
    }
    engine::Log::info("Квесты загружены.");
}

// Adds `money` to the stored balance, so a negative amount lowers it. The sum is made in 64 bits
// because two ints can overflow: 2147483000 + 1000 gives 2147484000, which is then held at
// 2147483647.
void SaveManager::SaveMoney(int money) {
    engine::SettingsStore& settings = world().settings();
    int64_t sum = int64_t(settings.getInt(game::keys::kMoney, 0)) + money;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min()) {
        engine::Log::warning("Money would leave the 32-bit range ({}); it is held at the limit", sum);
        sum = sum > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    settings.setInt(game::keys::kMoney, static_cast<int>(sum));
}

int SaveManager::GetMoney() { return world().settings().getInt(game::keys::kMoney, 0); }

}  // namespace Campaign
