// The stored "quests" record: any text is taken whole or refused, and what is taken writes back
// to a record that reads the same again.

#include "engine/core/log.h"
#include "game/campaign/save_manager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto record = Campaign::ReadQuestSaveRecord(text, problem);
    if (record) {
        const std::string written = Campaign::WriteQuestSaveRecord(*record);
        std::string again;
        auto reread = Campaign::ReadQuestSaveRecord(written, again);
        if (!reread || Campaign::WriteQuestSaveRecord(*reread) != written) __builtin_trap();
    } else if (problem.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    engine::Log::clearHistory();
    return 0;
}
