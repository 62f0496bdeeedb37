/*
 * Sends each log line to as many as three places: standard error, an open log file and a bounded
 * history in memory. They share one state object, and Log::write is the single way in; the queries
 * search the history, so they see recent lines only.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

constexpr size_t kHistoryLimit = 4096;

struct LogState {
    std::deque<LogLine> history;
    std::ofstream file;
    bool echo = true;
};

LogState& state() {
    // Built on first use, so logging already works while other static objects are being
    // constructed.
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "[info] ";
        case LogLevel::Warning:
            return "[warning] ";
        case LogLevel::Error:
            return "[error] ";
    }
    return "";
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    if (s.echo) {
        // A string_view need not end in NUL, so its length goes along as the precision.
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.file.is_open()) {
        s.file << prefix(level) << text << '\n';
        // Flushed per line so that lines already written survive a crash.
        s.file.flush();
    }
    s.history.push_back({level, std::string(text)});
    if (s.history.size() > kHistoryLimit) s.history.pop_front();
}

void Log::setFile(const std::filesystem::path& path) {
    auto& s = state();
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return;
    std::error_code ec;
    // A failure here is not reported by itself; the open below then fails and warns.
    std::filesystem::create_directories(path.parent_path(), ec);
    s.file.open(path, std::ios::app);
    // With no file open, this warning reaches only the echo and the history.
    if (!s.file.is_open()) write(LogLevel::Warning, "Cannot open the log file " + path.string());
}

void Log::setEcho(bool echo) { state().echo = echo; }

const std::deque<LogLine>& Log::history() { return state().history; }

void Log::clearHistory() { state().history.clear(); }

bool Log::contains(std::string_view text, LogLevel level) {
    for (const auto& line : state().history) {
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

bool Log::contains(std::string_view text) {
    for (const auto& line : state().history) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

int Log::count(std::string_view exactText) {
    int n = 0;
    for (const auto& line : state().history) n += line.text == exactText ? 1 : 0;
    return n;
}

}  // namespace engine
