#pragma once

#include <functional>
#include <string>

namespace Orvane {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The one logger of the game. Lines go to standard error as
// "<LEVEL> <text>"; tests swap the sink to look at what was said.
// The printf-style variants take only literal formats (the compiler checks
// them); a text that comes from a text table or a file is never a format:
// fill it with TextFormat and log the result.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void write(LogLevel level, const std::string& text);

    static void debug(const std::string& text) { write(LogLevel::Debug, text); }
    static void info(const std::string& text) { write(LogLevel::Info, text); }
    static void warning(const std::string& text) { write(LogLevel::Warning, text); }
    static void error(const std::string& text) { write(LogLevel::Error, text); }

    static void debugf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void infof(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warningf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Lines below the level are dropped (Debug by default; PLONKO_LOG_LEVEL
    // = debug|info|warning|error in the environment changes it at start).
    static void setMinimumLevel(LogLevel level);
    static LogLevel getMinimumLevel();

    // Replaces the sink (an empty one restores standard error); returns the old one.
    static Sink setSink(Sink sink);

    static const char* levelName(LogLevel level);

    // The one handler of broken assertions (programming errors that would go
    // on drawing or saving wrong): logs the text as an error, also on standard
    // error when a sink took it, and stops the program with abort().
    [[noreturn]] static void fail(const std::string& text);
};

} // namespace Orvane
