#pragma once
// The campaign's authored quest files, read from the source tree and put in a world's catalog
// the way the asset registry will serve them.

#include "game/campaign/quest_data.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace CampaignTest {

inline std::filesystem::path QuestAssetsDir() { return std::filesystem::path(KR_SOURCE_DIR) / "assets" / "Quests"; }

// The three levels' quests, in play order.
inline const std::vector<std::string>& CampaignQuestTitles() {
    static const std::vector<std::string> titles{"Morning Patrol", "Market Square Siege", "Dam Road Breakout"};
    return titles;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void AddAuthoredQuests(Campaign::QuestCatalog& catalog) {
    for (const auto& entry : std::filesystem::directory_iterator(QuestAssetsDir())) {
        if (entry.path().extension() != ".json") continue;
        auto data = Campaign::ParseQuestData(ReadFileText(entry.path()), entry.path().filename().string());
        if (data) catalog.Add(Campaign::QuestDataPath(entry.path().stem().string()), data);
    }
}

}  // namespace CampaignTest
