#include "engine/core/settings_store.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours, so another program's database is never mistaken for a settings store.
constexpr int kApplicationId = 0x4B52534C;  // "KRSL"
constexpr int kSchemaVersion = 1;

enum class ValueType : int { Int = 0, Float = 1, String = 2 };

// Keys are stored as BLOBs so that any byte string, valid UTF-8 or not, compares exactly.
constexpr const char* kCreateSchema =
    "CREATE TABLE settings(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID;";

// SQLite treats a null pointer as SQL NULL even with length 0; an empty key or text must stay empty.
const char* nonNull(std::string_view s) { return s.empty() ? "" : s.data(); }

std::string columnBytes(sqlite3_stmt* stmt, int column) {
    const int size = sqlite3_column_bytes(stmt, column);
    const void* data = sqlite3_column_blob(stmt, column);
    if (data == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Whether a failure says something about the file rather than about the moment (another process
// holding a lock, memory running out): only the former justifies moving the file aside.
bool fileAtFault(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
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
    return value != nullptr ? *value : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(fallback);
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
        return;
    }
    if (isCorruption(errorCode)) {
        recoverFromCorruption(problem);
        return;
    }
    Log::error("Could not save the settings to {}: {}; the changes are kept for the next save", file_.string(),
               problem);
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
    bool corrupt = false;
    const bool opened = tryOpen(openProblem, corrupt);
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
    bool corrupt = false;
    if (tryOpen(problem, corrupt)) return;
    close();
    values_.clear();
    dirty_.clear();
    if (!corrupt) {
        Log::error("Cannot open the settings store {}: {}; settings will not be saved this run", file_.string(),
                   problem);
        return;
    }
    const fs::path aside = moveAside();
    if (aside.empty()) {
        Log::error(
            "Settings store {} cannot be used ({}) and could not be moved aside; settings will not be saved "
            "this run",
            file_.string(), problem);
        return;
    }
    Log::error("Settings store {} cannot be used ({}); moved it aside to {} and started a fresh store", file_.string(),
               problem, aside.filename().string());
    if (!tryOpen(problem, corrupt)) {
        close();
        values_.clear();
        dirty_.clear();
        Log::error("Cannot create a fresh settings store {}: {}; settings will not be saved this run", file_.string(),
                   problem);
    }
}

bool SettingsStore::tryOpen(std::string& problem, bool& corrupt) {
    corrupt = false;
    auto fail = [&corrupt](bool fileIsAtFault) {
        corrupt = fileIsAtFault;
        return false;
    };
    std::error_code ec;
    const bool existed = pathExists(file_);
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        problem = "cannot create the folder " + file_.parent_path().string() + ": " + ec.message();
        return false;
    }

    // SQLite takes UTF-8 file names on every system, which path::string() is not on Windows.
    const std::u8string fileName = file_.u8string();
    int rc = sqlite3_open_v2(reinterpret_cast<const char*>(fileName.c_str()), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = describe(db_, rc);
        corrupt = existed && fileAtFault(rc);
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (sqlite3_db_readonly(db_, "main") == 1) {
        problem = "the file cannot be written";
        corrupt = existed;
        return false;
    }

    {
        Statement check;
        if (!queryRow(db_, "PRAGMA quick_check", check, problem, rc)) {
            corrupt = existed && fileAtFault(rc);
            return false;
        }
        const unsigned char* verdict = sqlite3_column_text(check.stmt, 0);
        const std::string text = verdict != nullptr ? reinterpret_cast<const char*>(verdict) : "";
        if (text != "ok") {
            problem = "integrity check failed: " + text;
            corrupt = true;
            return false;
        }
    }

    int applicationId = 0;
    int version = 0;
    int objects = 0;
    {
        Statement q;
        if (!queryRow(db_, "PRAGMA application_id", q, problem, rc)) return fail(fileAtFault(rc));
        applicationId = sqlite3_column_int(q.stmt, 0);
    }
    {
        Statement q;
        if (!queryRow(db_, "PRAGMA user_version", q, problem, rc)) return fail(fileAtFault(rc));
        version = sqlite3_column_int(q.stmt, 0);
    }
    {
        Statement q;
        if (!queryRow(db_, "SELECT count(*) FROM sqlite_master", q, problem, rc)) return fail(fileAtFault(rc));
        objects = sqlite3_column_int(q.stmt, 0);
    }
    const bool blank = objects == 0 && applicationId == 0 && version == 0;
    if (!blank) {
        if (applicationId != kApplicationId) {
            problem = "not a settings store (application id " + std::to_string(applicationId) + ")";
            corrupt = true;
            return false;
        }
        if (version != kSchemaVersion) {
            problem = "unknown settings store version " + std::to_string(version);
            corrupt = true;
            return false;
        }
        Statement columns;
        rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(settings)", -1, &columns.stmt, nullptr);
        std::string names;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(columns.stmt);
            if (rc != SQLITE_ROW) break;
            const unsigned char* name = sqlite3_column_text(columns.stmt, 1);
            names += name != nullptr ? reinterpret_cast<const char*>(name) : "?";
            names += ',';
        }
        if (rc != SQLITE_DONE) {
            problem = describe(db_, rc);
            corrupt = fileAtFault(rc);
            return false;
        }
        if (names != "key,type,value,") {
            problem = "unexpected settings table layout '" + names + "'";
            corrupt = true;
            return false;
        }
    }

    {
        // WAL: a commit is one append plus one sync, and a kill at any point leaves either the old or
        // the new state. synchronous=FULL makes flush() durable by the time it returns.
        Statement mode;
        if (!queryRow(db_, "PRAGMA journal_mode=WAL", mode, problem, rc)) return fail(fileAtFault(rc));
        const unsigned char* name = sqlite3_column_text(mode.stmt, 0);
        const std::string modeName = name != nullptr ? reinterpret_cast<const char*>(name) : "";
        if (modeName != "wal") {
            Log::warning("Settings store {}: write-ahead log unavailable, using journal mode '{}'", file_.string(),
                         modeName);
        }
    }
    if (!exec(db_, "PRAGMA synchronous=FULL", problem, &rc)) return fail(fileAtFault(rc));

    if (blank) {
        const std::string create = std::string("BEGIN;") + kCreateSchema +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
        if (!exec(db_, create.c_str(), problem, &rc)) {
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
            corrupt = existed && fileAtFault(rc);
            return false;
        }
    }
    if (!loadValues(problem)) {
        corrupt = true;
        return false;
    }
    return prepareStatements(problem);
}

bool SettingsStore::loadValues(std::string& problem) {
    values_.clear();
    dirty_.clear();
    Statement select;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &select.stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(select.stmt);
        if (rc != SQLITE_ROW) break;
        std::string key = columnBytes(select.stmt, 0);
        const int type = sqlite3_column_int(select.stmt, 1);
        const int storage = sqlite3_column_type(select.stmt, 2);
        // Only read the number from INTEGER cells: converting a TEXT cell could move its bytes.
        const sqlite3_int64 number = storage == SQLITE_INTEGER ? sqlite3_column_int64(select.stmt, 2) : 0;
        bool valid = false;
        if (type == static_cast<int>(ValueType::Int) && storage == SQLITE_INTEGER &&
            number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) {
            values_.emplace(std::move(key), static_cast<int32_t>(number));
            valid = true;
        } else if (type == static_cast<int>(ValueType::Float) && storage == SQLITE_INTEGER && number >= 0 &&
                   number <= std::numeric_limits<uint32_t>::max()) {
            values_.emplace(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(number)));
            valid = true;
        } else if (type == static_cast<int>(ValueType::String) && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 2));
            const int size = sqlite3_column_bytes(select.stmt, 2);
            values_.emplace(std::move(key), text != nullptr ? std::string(text, static_cast<size_t>(size)) : "");
            valid = true;
        }
        if (!valid) {
            // One bad row is not worth losing the rest; the next flush removes it from the file.
            Log::warning("Settings store {}: dropping the malformed entry '{}'", file_.string(), key);
            dirty_.insert(std::move(key));
        }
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
