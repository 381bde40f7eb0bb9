// The desktop helper's line protocol: fields survive escaping whatever bytes
// they hold, hostile lines are refused whole, and the line reader never holds
// more than its bound however the bytes arrive.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/BoundedLineReader.h"
#include "Platform/HelperLine.h"

namespace platform {
namespace HelperLineTests {
namespace {

using Platform::BoundedLineReader;
using Platform::HelperLine;
using Fields = std::vector<std::string>;

// Each case goes through format and back through parse, and the final comparison also covers the
// field count, which tells one empty field from three.
TEST(HelperLine, AnyFieldsComeBackAsTheyWereOnOneLine)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    // The explicit length of 12 keeps the NUL inside the path; built from the bare literal, the
    // string would end at it.
    const std::vector<Fields> cases = {
        {"open", "full", "https://example.org/a?b=c#d"},
        {"decide", "full", "7", "plonko3://dismiss\tthen\nnext\r\\", ""},
        {""},
        {"", "", ""},
        {"picked", "1", std::string("/tmp/a\0b.png", 12)},
        {everyByte, "\\t", "\\\\"},
    };
    for (const Fields& fields : cases) {
        const std::string line = HelperLine::format(fields);
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one newline, at the end";
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(line.find('\0'), std::string::npos);
        Fields back;
        // parse gets the line without its final newline, since a raw newline is among the bytes it
        // refuses.
        ASSERT_TRUE(HelperLine::parse(line.substr(0, line.size() - 1), back));
        EXPECT_EQ(back, fields);
    }
}

TEST(HelperLine, HostileLinesAreRefusedWhole)
{
    // Some lines begin with good fields, so a parser that hands back what it read before the bad
    // byte fails here. The last line is five bytes over the bound.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"unknown escape", "open\tfull\thttps://x/\\q"},
        {"escaped letter that is not one of ours", "a\\q41"},
        {"cut hexadecimal escape", "a\\x4"},
        {"hexadecimal escape of no digits", "a\\xzz"},
        {"lone backslash at the end", "close\tfull\\"},
        {"raw carriage return", "open\tfull\thttps://x/\r"},
        {"raw NUL", std::string("open\tfu\0ll", 10)},
        {"raw escape character", "open\t\x1b[2J"},
        {"raw DEL", "open\t\x7f"},
        {"raw newline inside", "open\nclose"},
        {"longer than the bound", "open\t" + std::string(HelperLine::kMaxLineBytes, 'a')},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        // Filled beforehand, so the empty check below shows that a refusal also clears old
        // contents.
        Fields fields = {"left over"};
        EXPECT_FALSE(HelperLine::parse(line, fields));
        EXPECT_TRUE(fields.empty());
    }
}

TEST(BoundedLineReader, LinesComeWholeHoweverTheBytesArriveAndLongOnesAreDroppedWithoutBeingHeld)
{
    // With a bound of 32, the runs of 40 and 50 bytes are dropped. The last 100 bytes have no
    // newline, so they are neither a line nor counted as dropped.
    const std::string stream = "ready\n" + std::string(40, 'x') + "\n" + "started\tfull\n\n" + std::string(25, 'y') +
                               std::string(25, 'z') + "\nfinished\tfull\n" + std::string(100, 'w');
    const Fields expected = {"ready", "started\tfull", "", "finished\tfull"};
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        BoundedLineReader reader(32);
        Fields lines;
        std::size_t held = 0;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // lines is not cleared between pieces, so feed has to append to it.
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at), lines);
            held = std::max(held, reader.pendingBytes());
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(reader.droppedLines(), 2u);
        EXPECT_LE(held, 32u) << "never more than the bound in memory";
    }
    // Exactly the bound still passes.
    BoundedLineReader reader(4);
    Fields lines;
    // The newline does not count towards the bound: abcd fits in 4, abcde is one over and dropped,
    // and ab still waits for its end.
    reader.feed("abcd\nabcde\nab", 13, lines);
    EXPECT_EQ(lines, (Fields{"abcd"}));
    EXPECT_EQ(reader.droppedLines(), 1u);
}

} // namespace
} // namespace HelperLineTests
} // namespace platform
