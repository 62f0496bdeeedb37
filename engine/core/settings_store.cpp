#include "engine/core/settings_store.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours, so another program's database is never mistaken for a settings store.
constexpr int kApplicationId = 0x4B52534C;  // "KRSL"
constexpr int kSchemaVersion = 1;

enum class ValueType : int { Int = 0, Float = 1, String = 2 };

// Keys are stored as BLOBs so that any byte string, valid UTF-8 or not, compares exactly.
// IF NOT EXISTS: another instance may create the same store at the same moment.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS settings(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) "
    "WITHOUT ROWID;";
// The columns and declared types of that table, as PRAGMA table_info reports them.
constexpr const char* kOurColumns = "key BLOB,type INTEGER,value ,";

// SQLite treats a null pointer as SQL NULL even with length 0; an empty key or text must stay empty.
const char* nonNull(std::string_view s) { return s.empty() ? "" : s.data(); }

std::string columnBytes(sqlite3_stmt* stmt, int column) {
    const int size = sqlite3_column_bytes(stmt, column);
    const void* data = sqlite3_column_blob(stmt, column);
    if (data == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Whether a failure while reading says something about the file rather than about the moment or
// the place (another process holding a lock, memory or disk running out, permissions): only the
// former justifies moving the file aside. Failures while writing never do unless SQLite itself
// calls the file corrupt (see isCorruption).
bool fileAtFault(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
            return false;
        default:
            return true;
    }
}

bool isCorruption(int rc) {
    const int code = rc & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

// Runs SQL that returns no rows we care about.
bool exec(sqlite3* db, const char* sql, std::string& problem, int* errorCode = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    problem = message != nullptr ? std::string(message) : std::string(sqlite3_errstr(rc));
    problem += " (code " + std::to_string(rc) + ")";
    sqlite3_free(message);
    if (errorCode != nullptr) *errorCode = rc;
    return false;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Runs a query whose first row holds one value; the value is left in `stmt` for reading.
bool queryRow(sqlite3* db, const char* sql, Statement& out, std::string& problem, int& rc) {
    rc = sqlite3_prepare_v2(db, sql, -1, &out.stmt, nullptr);
    if (rc != SQLITE_OK) {
        problem = describe(db, rc);
        return false;
    }
    rc = sqlite3_step(out.stmt);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE) rc = SQLITE_CORRUPT;
        problem = std::string(sql) + " gave no answer: " + describe(db, rc);
        return false;
    }
    return true;
}

bool sameValue(const std::variant<int32_t, float, std::string>& a, const std::variant<int32_t, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string cellText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return text != nullptr && size > 0 ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// A whole decimal integer and nothing else (no spaces, no fraction), as another layout's TEXT
// column would have kept a number.
std::optional<int64_t> parseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// SQLite's companions of a database file; a stale one left beside a fresh database would be replayed
// into it, so they travel with the main file.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) { open(); }

SettingsStore::~SettingsStore() {
    flush();
    close();
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int32_t* value = std::get_if<int32_t>(&it->second);
    if (value == nullptr) warnMismatch(key, "an integer");
    return value != nullptr ? *value : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* value = std::get_if<float>(&it->second);
    if (value == nullptr) warnMismatch(key, "a float");
    return value != nullptr ? *value : fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const std::string* value = std::get_if<std::string>(&it->second);
    if (value == nullptr) warnMismatch(key, "a string");
    return value != nullptr ? *value : std::string(fallback);
}

void SettingsStore::warnMismatch(std::string_view key, const char* wanted) const {
    // Reads happen every frame in places; one line per key and wanted type is enough.
    std::string mark = std::string(wanted) + '\n' + std::string(key);
    if (!warnedMismatch_.insert(std::move(mark)).second) return;
    auto it = values_.find(key);
    const char* held = it == values_.end()                            ? "nothing"
                       : std::holds_alternative<int32_t>(it->second) ? "an integer"
                       : std::holds_alternative<float>(it->second)   ? "a float"
                                                                     : "a string";
    Log::warning("Settings: '{}' holds {}, not {}; the default is used instead", key, held, wanted);
}

void SettingsStore::setInt(std::string_view key, int32_t value) { set(key, value); }

void SettingsStore::setFloat(std::string_view key, float value) {
    // Kept bit for bit all the same: the store is not the place to decide what a setting means.
    if (!std::isfinite(value)) Log::warning("Settings: storing the non-finite value {} under '{}'", value, key);
    set(key, value);
}

void SettingsStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;  // not in memory means not in the file either (or already marked)
    dirty_.emplace(key);
    values_.erase(it);
}

void SettingsStore::deleteAll() {
    for (const auto& [key, value] : values_) dirty_.insert(key);
    values_.clear();
}

void SettingsStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (sameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_.emplace(key);
}

void SettingsStore::flush() {
    if (dirty_.empty()) return;
    if (db_ == nullptr) {
        dirty_.clear();
        return;
    }
    std::string problem;
    int errorCode = SQLITE_OK;
    if (writeDirty(problem, errorCode)) {
        ++commits_;
        dirty_.clear();
        if (flushFailing_) Log::info("Settings saved to {} again", file_.string());
        flushFailing_ = false;
        return;
    }
    if (isCorruption(errorCode)) {
        recoverFromCorruption(problem);
        return;
    }
    // Saving is tried every frame something changes; one line per spell of failures, not per frame.
    if (!flushFailing_) {
        Log::error("Could not save the settings to {}: {}; the changes are kept for the next save", file_.string(),
                   problem);
    }
    flushFailing_ = true;
}

bool SettingsStore::writeDirty(std::string& problem, int& errorCode) {
    if (!exec(db_, "BEGIN IMMEDIATE", problem, &errorCode)) return false;
    auto fail = [&](sqlite3_stmt* stmt, int rc) {
        errorCode = rc;
        problem = describe(db_, rc);
        sqlite3_reset(stmt);
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
        return false;
    };
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        sqlite3_stmt* stmt = it != values_.end() ? upsert_ : erase_;
        sqlite3_reset(stmt);
        int rc = sqlite3_bind_blob(stmt, 1, nonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK && it != values_.end()) {
            const Value& value = it->second;
            if (const int32_t* i = std::get_if<int32_t>(&value)) {
                rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Int));
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                // The bit pattern, not a REAL: SQLite would widen to double and turn NaN into NULL.
                rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Float));
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f));
            } else {
                const std::string& s = std::get<std::string>(value);
                rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::String));
                if (rc == SQLITE_OK) {
                    rc = sqlite3_bind_text(stmt, 3, nonNull(s), static_cast<int>(s.size()), SQLITE_STATIC);
                }
            }
        }
        if (rc != SQLITE_OK) return fail(stmt, rc);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) return fail(stmt, rc);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (!exec(db_, "COMMIT", problem, &errorCode)) {
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

bool SettingsStore::recoverFromCorruption(const std::string& problem) {
    close();
    const fs::path aside = moveAside();
    if (aside.empty()) {
        Log::error("Settings store {} went bad ({}) and could not be moved aside; settings stay in memory this run",
                   file_.string(), problem);
        dirty_.clear();
        return false;
    }
    Log::error("Settings store {} went bad ({}); moved it aside to {} and wrote the settings to a fresh store",
               file_.string(), problem, aside.filename().string());
    ValueMap keep = std::move(values_);
    std::string openProblem;
    const bool opened = tryOpen(openProblem) == Opened::Ready;
    values_ = std::move(keep);
    dirty_.clear();
    if (!opened) {
        close();
        Log::error("Cannot create a fresh settings store {}: {}; settings stay in memory this run", file_.string(),
                   openProblem);
        return false;
    }
    for (const auto& [key, value] : values_) dirty_.insert(key);
    int errorCode = SQLITE_OK;
    if (!writeDirty(openProblem, errorCode)) {
        Log::error("Could not save the settings to {}: {}; the changes are kept for the next save", file_.string(),
                   openProblem);
        return false;
    }
    ++commits_;
    dirty_.clear();
    return true;
}

void SettingsStore::open() {
    std::string problem;
    switch (tryOpen(problem)) {
        case Opened::Ready:
            return;
        case Opened::ReadOnly:
            notSaving_ = "the file is read-only";
            Log::warning(
                "Settings store {} is read-only: its values are used, but progress will not be saved this run",
                file_.string());
            return;
        case Opened::Newer:
            notSaving_ = problem;
            Log::warning("Settings store {} was {}; it is left untouched and progress will not be saved this run",
                         file_.string(), problem);
            return;
        case Opened::Failed:
            close();
            values_.clear();
            dirty_.clear();
            notSaving_ = problem;
            Log::error("Cannot open the settings store {}: {}; settings will not be saved this run", file_.string(),
                       problem);
            return;
        case Opened::Corrupt:
            break;
    }
    close();
    values_.clear();
    dirty_.clear();
    const fs::path aside = moveAside();
    if (aside.empty()) {
        notSaving_ = problem;
        Log::error(
            "Settings store {} cannot be used ({}) and could not be moved aside; settings will not be saved "
            "this run",
            file_.string(), problem);
        return;
    }
    Log::error("Settings store {} cannot be used ({}); moved it aside to {} and started a fresh store", file_.string(),
               problem, aside.filename().string());
    if (tryOpen(problem) != Opened::Ready) {
        close();
        values_.clear();
        dirty_.clear();
        notSaving_ = problem;
        Log::error("Cannot create a fresh settings store {}: {}; settings will not be saved this run", file_.string(),
                   problem);
    }
}

SettingsStore::Opened SettingsStore::tryOpen(std::string& problem) {
    const bool existed = pathExists(file_);
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        problem = "cannot create the folder " + file_.parent_path().string() + ": " + ec.message();
        return Opened::Failed;
    }

    // SQLite takes UTF-8 file names on every system, which path::string() is not on Windows.
    const std::u8string fileName = file_.u8string();
    const char* name = reinterpret_cast<const char*>(fileName.c_str());
    int rc = sqlite3_open_v2(name, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK && existed) {
        close();
        rc = sqlite3_open_v2(name, &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        problem = describe(db_, rc);
        return existed && isCorruption(rc) ? Opened::Corrupt : Opened::Failed;
    }
    sqlite3_busy_timeout(db_, 2000);
    const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;

    auto checkIntegrity = [&]() -> std::optional<Opened> {
        Statement check;
        if (!queryRow(db_, "PRAGMA quick_check", check, problem, rc)) {
            return existed && fileAtFault(rc) ? Opened::Corrupt : Opened::Failed;
        }
        const std::string verdict = cellText(check.stmt, 0);
        if (verdict != "ok") {
            problem = "integrity check failed: " + verdict;
            return Opened::Corrupt;
        }
        return std::nullopt;
    };
    std::optional<Opened> damaged = checkIntegrity();
    if (damaged && readOnly && *damaged == Opened::Failed) {
        // A read-only file in a folder we cannot write either: SQLite cannot make the shared-memory
        // file its log needs, but the file itself can still be read as it stands.
        close();
        std::string uri = "file:";
        for (char c : std::string_view(name)) {
            if (c == '?' || c == '#' || c == '%') {
                uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
            } else {
                uri += c;
            }
        }
        uri += "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            problem = describe(db_, rc);
            return Opened::Failed;
        }
        damaged = checkIntegrity();
    }
    if (damaged) return *damaged;

    int version = 0;
    Layout layout = inspect(problem, rc, version);
    auto readAndLetGo = [&](Opened outcome) {
        std::string ignored;
        int ignoredCode = SQLITE_OK;
        if (layout == Layout::Ours || layout == Layout::Foreign || layout == Layout::Newer) {
            if (!loadValues(ignored, ignoredCode, true)) values_.clear();
        }
        dirty_.clear();
        close();
        return outcome;
    };
    switch (layout) {
        case Layout::Broken:
            return existed && fileAtFault(rc) ? Opened::Corrupt : Opened::Failed;
        case Layout::NotOurs:
            return Opened::Corrupt;
        case Layout::Newer:
            problem = "made by a newer version of the game (store version " + std::to_string(version) + ")";
            // What its table holds is shown if it still reads like ours; the file is never written.
            return readAndLetGo(Opened::Newer);
        case Layout::Blank:
        case Layout::Ours:
        case Layout::Foreign:
            break;
    }
    if (readOnly) return readAndLetGo(Opened::ReadOnly);

    {
        // WAL: a commit is one append plus one sync, and a kill at any point leaves either the old or
        // the new state. synchronous=FULL makes flush() durable by the time it returns.
        // Changing the journal mode does not wait on the busy handler, so wait here while another
        // instance holds the file for a moment.
        Statement mode;
        for (int attempt = 0;; ++attempt) {
            if (queryRow(db_, "PRAGMA journal_mode=WAL", mode, problem, rc)) break;
            sqlite3_finalize(mode.stmt);
            mode.stmt = nullptr;
            const int code = rc & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || attempt >= 200) {
                return isCorruption(rc) ? Opened::Corrupt : Opened::Failed;
            }
            sqlite3_sleep(10);
        }
        const std::string modeName = cellText(mode.stmt, 0);
        if (modeName != "wal") {
            Log::warning("Settings store {}: write-ahead log unavailable, using journal mode '{}'", file_.string(),
                         modeName);
        }
    }
    if (!exec(db_, "PRAGMA synchronous=FULL", problem, &rc)) return isCorruption(rc) ? Opened::Corrupt : Opened::Failed;

    if (layout != Layout::Ours) {
        // Creating or migrating happens under the write lock, looking again at what is there: another
        // instance may have created the store between our first look and now.
        auto failWrite = [&]() {
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
            return isCorruption(rc) ? Opened::Corrupt : Opened::Failed;
        };
        if (!exec(db_, "BEGIN IMMEDIATE", problem, &rc)) return failWrite();
        layout = inspect(problem, rc, version);
        bool done = true;
        if (layout == Layout::Blank) {
            const std::string create = std::string(kCreateSchema) + "PRAGMA application_id=" +
                                       std::to_string(kApplicationId) +
                                       ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
            done = exec(db_, create.c_str(), problem, &rc);
        } else if (layout == Layout::Foreign) {
            done = migrate(problem, rc);
        } else if (layout != Layout::Ours) {
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
            close();
            return tryOpen(problem);  // it changed under us; look at it afresh
        }
        if (!done) return failWrite();
        if (!exec(db_, "COMMIT", problem, &rc)) return failWrite();
    }
    if (!loadValues(problem, rc, false)) return fileAtFault(rc) ? Opened::Corrupt : Opened::Failed;
    if (!prepareStatements(problem)) return Opened::Failed;
    return Opened::Ready;
}

SettingsStore::Layout SettingsStore::inspect(std::string& problem, int& rc, int& version) {
    // One statement, so one snapshot: read one by one, the three could straddle another instance's
    // creating commit and show a table without its application id.
    Statement header;
    if (!queryRow(db_,
                  "SELECT (SELECT application_id FROM pragma_application_id), "
                  "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)",
                  header, problem, rc)) {
        return Layout::Broken;
    }
    const int applicationId = sqlite3_column_int(header.stmt, 0);
    version = sqlite3_column_int(header.stmt, 1);
    const int objects = sqlite3_column_int(header.stmt, 2);
    if (objects == 0 && applicationId == 0 && version == 0) return Layout::Blank;
    if (applicationId != kApplicationId) {
        problem = "not a settings store (application id " + std::to_string(applicationId) + ")";
        return Layout::NotOurs;
    }
    if (version > kSchemaVersion) return Layout::Newer;

    Statement columns;
    rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(settings)", -1, &columns.stmt, nullptr);
    std::string names;
    std::string typed;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(columns.stmt);
        if (rc != SQLITE_ROW) break;
        const std::string column = cellText(columns.stmt, 1);
        names += column + ',';
        typed += column + ' ' + cellText(columns.stmt, 2) + ',';
    }
    if (rc != SQLITE_DONE) {
        problem = describe(db_, rc);
        return Layout::Broken;
    }
    rc = SQLITE_CORRUPT;
    if (names != "key,type,value,") {
        problem = "unexpected settings table layout '" + names + "'";
        return Layout::Broken;
    }
    // The declared types decide how SQLite converts what is written: a TEXT key column would turn
    // every key flush() binds as a BLOB into a second row beside the old one.
    if (typed != kOurColumns || version != kSchemaVersion) return Layout::Foreign;
    // Only a WITHOUT ROWID table with the key as its primary key keeps one row per key.
    Statement index;
    if (!queryRow(db_, "SELECT count(*) FROM pragma_index_list('settings') WHERE origin = 'pk'", index, problem, rc)) {
        return Layout::Broken;
    }
    Statement table;
    if (!queryRow(db_, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'settings'", table, problem,
                  rc)) {
        return Layout::Broken;
    }
    const std::string sql = cellText(table.stmt, 0);
    // A key bound as anything but a BLOB never matches the BLOB flush() binds for it.
    Statement textKeys;
    if (!queryRow(db_, "SELECT count(*) FROM settings WHERE typeof(key) <> 'blob'", textKeys, problem, rc)) {
        return Layout::Broken;
    }
    if (sqlite3_column_int(textKeys.stmt, 0) != 0) return Layout::Foreign;
    const bool keyed = sqlite3_column_int(index.stmt, 0) == 1 && sql.find("PRIMARY KEY") != std::string::npos &&
                       sql.find("WITHOUT ROWID") != std::string::npos;
    return keyed ? Layout::Ours : Layout::Foreign;
}

bool SettingsStore::migrate(std::string& problem, int& rc) {
    // Called inside the write transaction. Every value that reads as one of ours moves into a table
    // of our layout; the old table stays in the file under another name, so nothing is lost even
    // where a row cannot be read.
    if (!loadValues(problem, rc, true)) return false;
    std::string kept = "settings_before_migration";
    for (int counter = 2;; ++counter) {
        Statement q;
        const std::string sql = "SELECT count(*) FROM sqlite_master WHERE name = '" + kept + "'";
        if (!queryRow(db_, sql.c_str(), q, problem, rc)) return false;
        if (sqlite3_column_int(q.stmt, 0) == 0) break;
        kept = "settings_before_migration_" + std::to_string(counter);
    }
    const std::string move = "ALTER TABLE settings RENAME TO " + kept + ";" + kCreateSchema +
                             "PRAGMA application_id=" + std::to_string(kApplicationId) +
                             ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (!exec(db_, move.c_str(), problem, &rc)) return false;
    if (!prepareStatements(problem)) {
        rc = SQLITE_ERROR;
        return false;
    }
    // Write the whole table in our form; the caller's COMMIT makes it one step.
    dirty_.clear();
    for (const auto& [key, value] : values_) dirty_.insert(key);
    const size_t count = dirty_.size();
    bool written = true;
    for (const std::string& key : dirty_) {
        sqlite3_stmt* stmt = upsert_;
        const Value& value = values_.at(key);
        sqlite3_reset(stmt);
        rc = sqlite3_bind_blob(stmt, 1, nonNull(key), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Int));
            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Float));
            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::String));
            if (rc == SQLITE_OK) {
                rc = sqlite3_bind_text(stmt, 3, nonNull(text), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            problem = describe(db_, rc);
            written = false;
            break;
        }
    }
    dirty_.clear();
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    if (!written) return false;
    Log::warning("Settings store {}: moved {} entries from an older table layout into the current one; the old "
                 "table is kept as {}",
                 file_.string(), count, kept);
    return true;
}

bool SettingsStore::loadValues(std::string& problem, int& rc, bool tolerant) {
    values_.clear();
    dirty_.clear();
    Statement select;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &select.stmt, nullptr);
    // Keys written as BLOBs (by flush()) win over TEXT keys of the same bytes another layout left.
    KeySet fromBlob;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(select.stmt);
        if (rc != SQLITE_ROW) break;
        const int keyStorage = sqlite3_column_type(select.stmt, 0);
        std::string key = keyStorage == SQLITE_BLOB ? columnBytes(select.stmt, 0) : cellText(select.stmt, 0);
        const int storage = sqlite3_column_type(select.stmt, 2);
        std::optional<int64_t> type;
        if (sqlite3_column_type(select.stmt, 1) == SQLITE_INTEGER) {
            type = sqlite3_column_int64(select.stmt, 1);
        } else if (tolerant && sqlite3_column_type(select.stmt, 1) == SQLITE_TEXT) {
            type = parseInteger(cellText(select.stmt, 1));
        }
        // Only read the number from INTEGER cells: converting a TEXT cell could move its bytes.
        std::optional<int64_t> number;
        if (storage == SQLITE_INTEGER) {
            number = sqlite3_column_int64(select.stmt, 2);
        } else if (tolerant && storage == SQLITE_TEXT) {
            number = parseInteger(cellText(select.stmt, 2));
        }
        std::optional<Value> value;
        if (type == static_cast<int>(ValueType::Int) && number && *number >= std::numeric_limits<int32_t>::min() &&
            *number <= std::numeric_limits<int32_t>::max()) {
            value = static_cast<int32_t>(*number);
        } else if (type == static_cast<int>(ValueType::Float) && number && *number >= 0 &&
                   *number <= std::numeric_limits<uint32_t>::max()) {
            value = std::bit_cast<float>(static_cast<uint32_t>(*number));
        } else if (type == static_cast<int>(ValueType::Float) && tolerant && storage == SQLITE_FLOAT) {
            value = static_cast<float>(sqlite3_column_double(select.stmt, 2));
        } else if (type == static_cast<int>(ValueType::String) && storage == SQLITE_TEXT) {
            value = cellText(select.stmt, 2);
        } else if (type == static_cast<int>(ValueType::String) && tolerant && storage != SQLITE_NULL) {
            // A column with numeric affinity turns a text that looks like a number into one.
            value = storage == SQLITE_BLOB ? columnBytes(select.stmt, 2) : cellText(select.stmt, 2);
        }
        if (!value || keyStorage == SQLITE_NULL) {
            if (tolerant) {
                Log::warning("Settings store {}: the entry '{}' cannot be read and is left out", file_.string(), key);
                continue;
            }
            // One bad row is not worth losing the rest; the next flush removes it from the file.
            Log::warning("Settings store {}: dropping the malformed entry '{}'", file_.string(), key);
            dirty_.insert(std::move(key));
            continue;
        }
        const bool blobKey = keyStorage == SQLITE_BLOB;
        if (!blobKey && fromBlob.contains(key)) continue;
        if (blobKey) fromBlob.insert(key);
        values_.insert_or_assign(std::move(key), std::move(*value));
    }
    if (rc != SQLITE_DONE) {
        problem = "cannot read the settings: " + describe(db_, rc);
        values_.clear();
        dirty_.clear();
        return false;
    }
    return true;
}

bool SettingsStore::prepareStatements(std::string& problem) {
    int rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)", -1,
                                &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &erase_, nullptr);
    if (rc != SQLITE_OK) {
        problem = describe(db_, rc);
        return false;
    }
    return true;
}

void SettingsStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = nullptr;
    erase_ = nullptr;
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::filesystem::path SettingsStore::moveAside() {
    const std::string base = file_.filename().string() + ".corrupt-" + timestamp();
    const fs::path folder = file_.parent_path();
    auto taken = [](const fs::path& candidate) {
        if (pathExists(candidate)) return true;
        for (std::string_view suffix : kCompanions) {
            if (pathExists(withSuffix(candidate, suffix))) return true;
        }
        return false;
    };
    fs::path aside = folder / base;
    for (int counter = 1; taken(aside); ++counter) aside = folder / (base + "-" + std::to_string(counter));

    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) {
        Log::error("Cannot move {} aside to {}: {}", file_.string(), aside.string(), ec.message());
        return {};
    }
    for (std::string_view suffix : kCompanions) {
        const fs::path companion = withSuffix(file_, suffix);
        if (!pathExists(companion)) continue;
        fs::rename(companion, withSuffix(aside, suffix), ec);
        if (ec) {
            fs::remove(companion, ec);
            if (ec) {
                Log::error("Cannot remove {}: {}", companion.string(), ec.message());
                return {};
            }
        }
    }
    return aside;
}

}  // namespace engine
