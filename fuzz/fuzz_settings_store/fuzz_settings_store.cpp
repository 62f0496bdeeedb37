// The settings store's open path on any file: the game always starts, a file it opens for saving
// keeps what is saved into it, and nothing but a damaged file is ever moved aside.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_folder;

void clearFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_folder, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    // Memory-backed where there is such a folder: every run writes and syncs a small database.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_folder = base / ("kr_fuzz_store_" + std::to_string(getpid()));
    fs::create_directories(g_folder);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clearFolder();
    const fs::path file = g_folder / "settings.db";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool saving = false;
    {
        engine::SettingsStore store(file);
        saving = store.persistent();
        (void)store.getInt("Money");
        (void)store.getInt("Level");
        (void)store.getFloat("MouseSensivity");
        (void)store.getString("quests");
        store.setInt("Money", 650);
        store.setString("quests", "{\"quests\":[]}");
        store.flush();
        if (saving && store.dirtyCount() != 0) __builtin_trap();
    }
    if (saving) {
        engine::Log::clearHistory();
        engine::SettingsStore reopened(file);
        if (reopened.getInt("Money") != 650 || reopened.getString("quests") != "{\"quests\":[]}") __builtin_trap();
        if (engine::Log::contains("", engine::LogLevel::Error)) __builtin_trap();
    }
    engine::Log::clearHistory();
    return 0;
}
