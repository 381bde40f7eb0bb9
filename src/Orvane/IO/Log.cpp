/*
 * Formats log lines, drops those below a minimum level and passes the rest to a sink or, when none
 * is set, to standard error. The printf-style calls build their text first and then go through
 * write. The mutex, level and sink are function-local statics, made at first use, so logging also
 * works while other files' statics are being built. One mutex guards level and sink and stays held
 * while the sink runs, so a sink must not log or change either.
 */
#include "Orvane/IO/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Orvane {

namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogLevel levelFromEnvironment()
{
    // The words match in lower case only; unset or unknown text gives Debug.
    const char* value = std::getenv("PLONKO_LOG_LEVEL");
    if (value == nullptr)
        return LogLevel::Debug;
    if (std::strcmp(value, "info") == 0)
        return LogLevel::Info;
    if (std::strcmp(value, "warning") == 0)
        return LogLevel::Warning;
    if (std::strcmp(value, "error") == 0)
        return LogLevel::Error;
    return LogLevel::Debug;
}

LogLevel& minimumLevel()
{
    // The environment is read once, at the first call; setMinimumLevel overrides it from then on.
    static LogLevel level = levelFromEnvironment();
    return level;
}

Log::Sink& currentSink()
{
    static Log::Sink sink;
    return sink;
}

std::string formatArguments(const char* format, va_list arguments)
{
    // Measuring uses up a va_list, so the first pass runs on a copy and the second on the
    // original.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // One byte more for the terminator vsnprintf writes, cut off again below: "%d" with 42
    // measures 2, takes 3 bytes and ends as 2.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

const char* Log::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
    }
    return "?";
}

void Log::write(LogLevel level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(logMutex());
    if (level < minimumLevel())
        return;
    // A trailing newline is the line's end, not part of the text.
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (currentSink()) {
        currentSink()(level, line);
        return;
    }
    std::fprintf(stderr, "%s %s\n", levelName(level), line.c_str());
}

// A macro because va_start must stand in the variadic function itself; it expects the parameter to
// be called format.
#define PLONKO_LOG_FORMATTED(level)                          \
    va_list arguments;                                       \
    va_start(arguments, format);                             \
    const std::string text = formatArguments(format, arguments); \
    va_end(arguments);                                       \
    write(level, text)

void Log::debugf(const char* format, ...) { PLONKO_LOG_FORMATTED(LogLevel::Debug); }
void Log::infof(const char* format, ...) { PLONKO_LOG_FORMATTED(LogLevel::Info); }
void Log::warningf(const char* format, ...) { PLONKO_LOG_FORMATTED(LogLevel::Warning); }
void Log::errorf(const char* format, ...) { PLONKO_LOG_FORMATTED(LogLevel::Error); }

#undef PLONKO_LOG_FORMATTED

void Log::setMinimumLevel(LogLevel level)
{
    std::lock_guard<std::mutex> lock(logMutex());
    minimumLevel() = level;
}

LogLevel Log::getMinimumLevel()
{
    std::lock_guard<std::mutex> lock(logMutex());
    return minimumLevel();
}

Log::Sink Log::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(logMutex());
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

void Log::fail(const std::string& text)
{
    // Called before the lock below is taken, since write locks the same non-recursive mutex.
    write(LogLevel::Error, text);
    bool sunk = false;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        sunk = static_cast<bool>(currentSink());
    }
    // Without a sink, write has already put the line on standard error, so it is not repeated.
    if (sunk) std::fprintf(stderr, "%s %s\n", levelName(LogLevel::Error), text.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace Orvane
