/*
 * Checks UTF-8 decoding at two levels: finding a sequence's length from its lead byte and decoding
 * its bytes, and walking through a text code point by code point. Valid input is verified against
 * an encoder written here, so the decoder is not tested against itself. Truncated input is placed
 * in heap buffers of exactly its own length, which lets AddressSanitizer report a read past the
 * end.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Text/UTF8Helper.h"

namespace UTF8HelperTests {

using Orvane::UTF8Helper;

namespace {

// An independent encoder for the round trip.
std::string encode(unsigned int cp)
{
    // Takes values up to 0x10FFFF and checks nothing: a surrogate would come out as three bytes,
    // so callers have to leave those out.
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x20AC: shifted by 12 it leaves 2, giving E2; shifted by 6 and masked it
        // leaves 2, giving 82; its low six bits are 2C, giving AC.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace

TEST(UTF8Helper, LeadBytes)
{
    struct Case { unsigned int lead; int count; };
    // A count of 0 marks a byte that cannot begin a sequence: a continuation byte (80 to BF), or
    // F8 and above.
    const Case cases[] = {{0x41, 1}, {0x7F, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4},
                          {0x80, 0}, {0xBF, 0}, {0xF8, 0}, {0xFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(UTF8Helper::getNumCodeBytes(c.lead), c.count) << std::hex << c.lead;

    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    // The arguments are the bytes, the length of the sequence and the number of bytes available.
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(euro, 3, 3), 8364u);
    // A length outside 1 to 4 gives 0, which differs from kInvalidCodePoint, the answer for a
    // sequence that is cut short.
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(euro, 0, 3), 0u);
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(euro, 5, 3), 0u);
}

TEST(UTF8Helper, DecodingASequenceCutShortReadsNothingPastIt)
{
    // Each buffer is exactly as long as its bytes, so AddressSanitizer sees any
    // read beyond it; the lead byte promises more than is there.
    const std::vector<std::vector<unsigned char>> cut = {{0xE2, 0x00}, {0xC3}, {0xF0, 0x9F, 0x98}, {0xE2}};
    for (const auto& bytes : cut) {
        // A plain array, as a std::string would add a terminator that hides a read one byte too
        // far.
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        const int count = UTF8Helper::getNumCodeBytes(buffer[0]);
        EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(buffer.get(), count, bytes.size()), UTF8Helper::kInvalidCodePoint)
            << bytes.size();
    }
}

TEST(UTF8Helper, RoundTripOverAllCodePoints)
{
    for (unsigned int cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not characters of their own and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string s = encode(cp);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
        const int count = UTF8Helper::getNumCodeBytes(bytes[0]);
        // ASSERT ends the test at the first mismatch; with over a million code points, EXPECT
        // could flood the output.
        ASSERT_EQ(count, static_cast<int>(s.size())) << cp;
        ASSERT_EQ(UTF8Helper::decimalForUTF8Bytes(bytes, count, s.size()), cp);
        std::size_t index = 0;
        unsigned int decoded = 0;
        // The first round passes a text of one zero byte, so the walk has to go by the text's size
        // and not stop at a terminator.
        ASSERT_TRUE(UTF8Helper::nextCodePoint(s, index, decoded));
        ASSERT_EQ(decoded, cp);
        ASSERT_EQ(index, s.size());
    }
}

TEST(UTF8Helper, WalkNeverReadsPastATruncatedSequence)
{
    // Every prefix of a text ending in a four-byte sequence, held in a buffer of
    // exactly that size so that AddressSanitizer catches any read beyond it.
    const std::string full = "a" + encode(0x1F600);
    for (std::size_t len = 1; len <= full.size(); ++len) {
        std::unique_ptr<char[]> buffer(new char[len]);
        std::copy(full.data(), full.data() + len, buffer.get());
        std::size_t index = 0;
        unsigned int cp = 0;
        std::vector<unsigned int> got;
        while (UTF8Helper::nextCodePoint(buffer.get(), len, index, cp)) got.push_back(cp);
        ASSERT_EQ(got.front(), 'a');
        if (len == full.size()) {
            EXPECT_EQ(got, (std::vector<unsigned int>{'a', 0x1F600}));
        } else if (len > 1) {
            // The whole cut tail gives one invalid mark, not one for each byte left.
            EXPECT_EQ(got, (std::vector<unsigned int>{'a', UTF8Helper::kInvalidCodePoint}));
        }
        // The walk has to end exactly at the end of the buffer for cut texts too.
        EXPECT_EQ(index, len);
    }

    // A stray continuation byte is skipped alone.
    const std::string stray = "\x80" "b";
    std::size_t index = 0;
    unsigned int cp = 0;
    // Moves the index by one byte only, so the letter behind the stray byte is still decoded by
    // the next call.
    ASSERT_TRUE(UTF8Helper::nextCodePoint(stray, index, cp));
    EXPECT_EQ(cp, UTF8Helper::kInvalidCodePoint);
    ASSERT_TRUE(UTF8Helper::nextCodePoint(stray, index, cp));
    EXPECT_EQ(cp, static_cast<unsigned int>('b'));
    EXPECT_FALSE(UTF8Helper::nextCodePoint(stray, index, cp));
}

} // namespace UTF8HelperTests
