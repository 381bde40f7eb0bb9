#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Orvane/IO/Log.h"

namespace TestSupport {

// Collects what Orvane::Log says while it lives, one "LEVEL text" line each
// ("ERROR cannot load XML file: x"), and puts the previous sink back after.
// Lines may come from any thread (the programs' output readers).
class LogCapture {
public:
    LogCapture()
    {
        mOldLevel = Orvane::Log::getMinimumLevel();
        Orvane::Log::setMinimumLevel(Orvane::LogLevel::Debug);
        mOld = Orvane::Log::setSink([this](Orvane::LogLevel level, const std::string& text) {
            std::lock_guard<std::mutex> lock(mMutex);
            mText += std::string(Orvane::Log::levelName(level)) + " " + text + "\n";
        });
    }
    ~LogCapture()
    {
        Orvane::Log::setSink(mOld);
        Orvane::Log::setMinimumLevel(mOldLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }
    bool has(const std::string& part) const { return text().find(part) != std::string::npos; }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mText.clear();
    }

private:
    mutable std::mutex mMutex;
    std::string mText;
    Orvane::Log::Sink mOld;
    Orvane::LogLevel mOldLevel = Orvane::LogLevel::Debug;
};

// Runs f and returns what it logged.
template <class F>
std::string loggedBy(F&& f)
{
    LogCapture capture;
    f();
    return capture.text();
}

} // namespace TestSupport

namespace TestSupport {

// The same across statements, in place of capturing standard output: what
// the log says from captureLog() until capturedLog(), which stops it.
inline std::unique_ptr<LogCapture>& currentLogCapture()
{
    static std::unique_ptr<LogCapture> capture;
    return capture;
}
inline void captureLog()
{
    currentLogCapture() = std::make_unique<LogCapture>();
}
inline std::string capturedLog()
{
    std::string text = currentLogCapture() ? currentLogCapture()->text() : std::string();
    currentLogCapture().reset();
    return text;
}

} // namespace TestSupport
