#pragma once
// The engine log: information, warning and error lines in UTF-8, to standard error and to a
// file in the data folder. Tests read back what was logged through `Log::history()`.

#include <fmt/format.h>

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void write(LogLevel level, std::string_view text);

    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }

    template <class... Args>
    requires(sizeof...(Args) > 0) static void info(fmt::format_string<Args...> f, Args&&... args) {
        write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void warning(fmt::format_string<Args...> f, Args&&... args) {
        write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void error(fmt::format_string<Args...> f, Args&&... args) {
        write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    // Also append every line to this file (created with its folders); empty path stops it.
    static void setFile(const std::filesystem::path& path);
    // Echo to standard error (on by default; tests usually keep it on for readable failures).
    static void setEcho(bool echo);

    // The most recent lines, oldest first (bounded, so a long run cannot grow it forever).
    static const std::deque<LogLine>& history();
    static void clearHistory();
    static bool contains(std::string_view text, LogLevel level);
    static bool contains(std::string_view text);
    static int count(std::string_view exactText);
};

}  // namespace engine
