#include "Orvane/Text/TextFormat.h"

#include <gtest/gtest.h>

namespace TextFormatTests {

using Orvane::TextFormat;

namespace {

struct FormatCase {
    const char* text;
    std::vector<TextFormat::Arg> args;
    const char* expected;
};

TEST(TextFormatTests, FillsOnlyTheGivenValuesWithTheirOwnTypes)
{
    const std::vector<FormatCase> cases = {
        {"You need %d stars, you have %d.", {20, 15}, "You need 20 stars, you have 15."},
        {"%s: %.3f s", {"Lap", 12.3456}, "Lap: 12.346 s"},
        {"%02d:%02d.%03d", {1, 5, 42}, "01:05.042"},
        {"100%% of %@", {"pack"}, "100% of pack"},
        // A pack's text that asks for more than the caller gives keeps its placeholders.
        {"%s %s %s %n %x", {"a"}, "a %s %s %n %x"},
        // Types are the values' own: a number given for %s, a name for %d.
        {"%s and %d", {7, "name"}, "7 and name"},
        {"%ld / %lu / %zu", {3, 4, 5}, "3 / 4 / 5"},
        {"%-5d", {1}, "%-5d"},
        {"trailing %", {1}, "trailing %"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%5d|%-s", {-42, "x"}, "  -42|%-s"},
        {"%05d", {-42}, "-0042"},
        {"%f", {1e300}, "1.000000e+300"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.expected, TextFormat::format(c.text, c.args)) << c.text;
}

} // namespace

} // namespace TextFormatTests
