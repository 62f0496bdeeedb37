#pragma once
// The game's persistent key-value store: settings and save data (money, level, quest record, options).
//
// Every value lives in memory; reads never touch the disk. Writes only mark keys dirty, and flush()
// writes all changes in one SQLite transaction, committed durably before it returns. A store file
// that cannot be read is moved aside (kept, never deleted) and replaced by a fresh one, so the game
// always starts. No method throws.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // In memory only: nothing is read or written, flush() only forgets the dirty marks.
    SettingsStore();
    // Opens or creates the database at `file`, creating its folders.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    SettingsStore(SettingsStore&&) = delete;
    SettingsStore& operator=(SettingsStore&&) = delete;

    // A key holding a value of another type reads as absent and gives the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;

    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    // True for a key holding a value of any type.
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes every changed and deleted key in one durable commit. On failure the changes stay
    // dirty (and in memory) for the next flush.
    void flush();

    // Keys changed or deleted since the last successful flush.
    size_t dirtyCount() const { return dirty_.size(); }
    // Durable commits made by flush() so far (a flush with nothing to write makes none).
    int commitCount() const { return commits_; }
    // False when the store runs in memory only, by choice or because no file could be used.
    bool persistent() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int32_t, float, std::string>;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    void open();
    // Opens file_ and loads it into values_. Returns false with `problem` set when the file is
    // unusable; `corrupt` tells whether the file itself is at fault (as opposed to the location).
    bool tryOpen(std::string& problem, bool& corrupt);
    bool createSchema(std::string& problem);
    bool loadValues(std::string& problem);
    bool prepareStatements(std::string& problem);
    void close();
    // Moves file_ (and its journal files) aside; returns the new name or empty on failure.
    std::filesystem::path moveAside();
    // The file went bad while running: start a fresh file and write everything to it.
    bool recoverFromCorruption(const std::string& problem);
    bool writeDirty(std::string& problem, int& errorCode);
    void set(std::string_view key, Value value);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    ValueMap values_;
    KeySet dirty_;
    int commits_ = 0;
};

}  // namespace engine
