#pragma once
// The game's persistent key-value store: settings and save data (money, level, quest record, options).
//
// Every value lives in memory; reads never touch the disk. Writes only mark keys dirty, and flush()
// writes all changes in one SQLite transaction, committed durably before it returns. A store file
// that is damaged is moved aside (kept, never deleted) and replaced by a fresh one, so the game
// always starts. A file the game must not write (read-only, or made by a newer version of the game)
// is read where possible and left untouched: the store then runs without saving and says why. A
// settings table of an older or foreign layout is migrated into ours keeping every value. Opening is
// safe against another process creating the same store at the same moment. No method throws.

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

    // A key holding a value of another type reads as absent and gives the fallback (with a warning
    // naming the key, once per key and type).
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
    // Why a store opened on a file does not save (read-only file, newer version, unusable file);
    // empty when it saves or runs in memory by choice.
    const std::string& notSavingReason() const { return notSaving_; }
    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int32_t, float, std::string>;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    enum class Layout { Blank, Ours, Foreign, Newer, NotOurs, Broken };
    enum class Opened { Ready, ReadOnly, Newer, Failed, Corrupt };

    void open();
    // Opens file_ and loads it into values_. Failed and Corrupt set `problem`; Corrupt says the
    // file itself is damaged (as opposed to the location or the moment). ReadOnly and Newer leave
    // the file untouched with what could be read in values_ and no connection.
    Opened tryOpen(std::string& problem);
    Layout inspect(std::string& problem, int& rc, int& version);
    bool migrate(std::string& problem, int& rc);
    // Reads the settings table. Strict reading takes only rows in the form flush() writes and marks
    // the rest dirty, so the next flush removes them; tolerant reading also converts the forms
    // another layout may have left (text numbers, text keys) and leaves unreadable rows alone.
    bool loadValues(std::string& problem, int& rc, bool tolerant);
    bool prepareStatements(std::string& problem);
    void close();
    // Moves file_ (and its journal files) aside; returns the new name or empty on failure.
    std::filesystem::path moveAside();
    // The file went bad while running: start a fresh file and write everything to it.
    bool recoverFromCorruption(const std::string& problem);
    bool writeDirty(std::string& problem, int& errorCode);
    void set(std::string_view key, Value value);
    void warnMismatch(std::string_view key, const char* wanted) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    ValueMap values_;
    KeySet dirty_;
    int commits_ = 0;
    std::string notSaving_;
    bool flushFailing_ = false;
    mutable KeySet warnedMismatch_;
};

}  // namespace engine
