/*
 * Swaps in a sink that records log lines, then checks the level filter, the stripped newline and
 * the printf-style formatting.
 */
#include "Orvane/IO/Log.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace LogTests {

using Orvane::Log;
using Orvane::LogLevel;

TEST(LogTests, SinkSeesLinesAtOrAboveTheMinimumLevelWithoutTrailingNewlines)
{
    std::vector<std::pair<LogLevel, std::string>> lines;
    Log::Sink old = Log::setSink([&](LogLevel level, const std::string& text) { lines.emplace_back(level, text); });
    const LogLevel oldLevel = Log::getMinimumLevel();
    Log::setMinimumLevel(LogLevel::Warning);

    Log::info("dropped");
    Log::warning("kept\n");
    Log::errorf("file %s at %d", "a.xml", 3);

    // Restored before the ASSERT, which returns on failure: the sink holds a reference to the
    // local lines and must not outlive it.
    Log::setMinimumLevel(oldLevel);
    Log::setSink(old);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(LogLevel::Warning, lines[0].first);
    EXPECT_EQ("kept", lines[0].second);
    EXPECT_EQ(LogLevel::Error, lines[1].first);
    EXPECT_EQ("file a.xml at 3", lines[1].second);
}

} // namespace LogTests
