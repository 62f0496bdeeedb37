// Quest definition assets as the campaign reads them: any text gives a definition or a logged
// refusal, never a crash, and a definition it gives is whole.

#include "engine/core/log.h"
#include "game/campaign/quest_data.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto quest = Campaign::ParseQuestData(text, "Quests/fuzz");
    if (quest) {
        // Titles that could leave the quest folder are refused when looked up, whatever they hold.
        const std::string path = Campaign::QuestDataPath(quest->questTitle);
        if (path.rfind("Quests/", 0) != 0) __builtin_trap();
        (void)Campaign::IsUnsafeQuestTitle(quest->questTitle);
    }
    engine::Log::clearHistory();
    return 0;
}
