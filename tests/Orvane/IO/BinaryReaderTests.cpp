/*
 * Checks how BinaryReader accepts or refuses an archive, using a stored fixture of 92 bytes: a
 * 36-byte header, then 15 values. The header is checked while the reader is constructed, so header
 * tests only build one, while value tests go on to readFixtureFields, which must read in the
 * fixture's order. Corruption tests change a copy of the bytes and compare the exception's code or
 * text. Tests of cut or lying data run over a seekable stream and over PipeBuffer, since the
 * reader can know the bytes left only in the first.
 */
#include <cstdint>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "support/TempFolder.h"

namespace BinaryReaderTests {

using Orvane::ArchiveException;
using Orvane::BinaryReader;
using Orvane::BinaryWriter;

namespace {

std::string fixture()
{
    return TestSupport::readFileBytes(PLONKO_TEST_FIXTURES_DIR "/archive/values.bin");
}

// The fixture's fields, each read and checked in order; `fields` counts those
// read so far, so it stays right when a read throws.
int readFixtureFields(BinaryReader& r, int& fields)
{
    fields = 0;
    // A mismatch is recorded without stopping, so the count still advances; only a throwing read
    // leaves it at the index of the field that failed.
    auto check = [&fields](bool ok) {
        EXPECT_TRUE(ok) << "field " << fields;
        ++fields;
    };
    // Starts as the opposite of the first expected value, so a read that stored nothing would be
    // noticed.
    bool b = true;
    r.Read(b); check(b == false);
    r.Read(b); check(b == true);
    char c = 0;
    r.Read(c); check(c == 'A');
    signed char sc = 0;
    r.Read(sc); check(sc == -2);
    unsigned char uc = 0;
    r.Read(uc); check(uc == 200);
    std::int16_t s16 = 0;
    r.Read(s16); check(s16 == -12345);
    std::uint16_t u16 = 0;
    r.Read(u16); check(u16 == 54321);
    std::int32_t s32 = 0;
    r.Read(s32); check(s32 == -123456789);
    std::uint32_t u32 = 0;
    r.Read(u32); check(u32 == 4000000000u);
    float f = 0;
    r.Read(f); check(f == -1.5f);
    r.Read(f); check(f == 3.1415927f);
    double d = 0;
    r.Read(d); check(d == 2.718281828459045);
    check(r.ReadString() == "RPLY");
    check(r.ReadString().empty());
    std::string s;
    // The literal is split before the e because a hex escape takes every hex digit after it, and e
    // is one.
    r.Read(s); check(s == "Gr\xc3\xbc\xc3\x9f" "e");
    return fields;
}

int readFixtureFields(BinaryReader& r)
{
    int fields = 0;
    return readFixtureFields(r, fields);
}

// Builds a reader on the bytes and returns the code it throws. If the header is accepted, the test
// is marked failed and a code is returned that no caller expects.
ArchiveException::Code headerFailure(const std::string& bytes)
{
    std::istringstream in(bytes);
    try {
        BinaryReader reader(in);
    } catch (const ArchiveException& e) {
        return e.getCode();
    }
    ADD_FAILURE() << "header accepted";
    return ArchiveException::INPUT_STREAM_ERROR;
}

// A stream that cannot seek, so the reader cannot know how much is left.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string bytes) : mBytes(std::move(bytes))
    {
        // The get area points into the object's own string, so the bytes live as long as the
        // buffer. Past its end the base class reports end of file, and its default seek functions
        // fail, which is what makes this act like a pipe.
        setg(&mBytes[0], &mBytes[0], &mBytes[0] + mBytes.size());
    }

private:
    std::string mBytes;
};

} // namespace

TEST(BinaryReader, ReadsTheIndependentlyPackedFixture)
{
    std::istringstream in(fixture());
    BinaryReader reader(in);
    EXPECT_EQ(reader.getLibraryVersion(), 7);
    EXPECT_EQ(readFixtureFields(reader), 15);
    EXPECT_EQ(reader.getBytesLeft(), 0u);
    char extra = 0;
    EXPECT_THROW(reader.Read(extra), ArchiveException);
}

TEST(BinaryReader, EveryHeaderCorruptionIsRefusedWithItsReason)
{
    const std::string good = fixture().substr(0, 36);
    for (std::size_t offset = 0; offset < good.size(); ++offset) {
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string bad = good;
            bad[offset] = static_cast<char>(bad[offset] ^ flip);
            // Later ifs override earlier ones: bytes 0 to 25 are the signature, 26 and 27 the
            // version, 28 to 35 the native format. Offset 30, for example, passes through all
            // three and ends as INCOMPATIBLE_NATIVE_FORMAT.
            ArchiveException::Code expected = ArchiveException::INVALID_SIGNATURE;
            if (offset >= 26) expected = ArchiveException::UNSUPPORTED_VERSION;
            if (offset >= 28) expected = ArchiveException::INCOMPATIBLE_NATIVE_FORMAT;
            // Lower versions are accepted: flipping bit 0 of 7 gives 6.
            if (offset == 26 && flip == 0x01) continue;
            EXPECT_EQ(headerFailure(bad), expected) << "offset " << offset << " flip " << int(flip);
        }
    }
}

TEST(BinaryReader, HeaderReasonsNameTheField)
{
    struct Case { std::size_t offset; const char* text; };
    const Case cases[] = {{28, "size of int"}, {29, "size of long"}, {30, "size of float"},
                          {31, "size of double"}, {32, "endian setting"}};
    for (const Case& c : cases) {
        std::string bad = fixture();
        // Only one byte is damaged per case, so the message can name no other field.
        bad[c.offset] = 9;
        std::istringstream in(bad);
        try {
            BinaryReader reader(in);
            ADD_FAILURE() << c.text;
        } catch (const ArchiveException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("incompatible native format - ") + c.text);
        }
    }
}

TEST(BinaryReader, OlderLibraryVersionsAreAcceptedNewerRefused)
{
    // 0x0107 has 7 as its low byte, so it is refused only if the high byte counts too.
    for (int version : {0, 1, 6, 7, 8, 18, 0x0107}) {
        std::string bytes = fixture();
        bytes[26] = static_cast<char>(version & 0xff);
        bytes[27] = static_cast<char>(version >> 8);
        std::istringstream in(bytes);
        if (version <= 7) {
            BinaryReader reader(in);
            EXPECT_EQ(reader.getLibraryVersion(), version);
            EXPECT_EQ(readFixtureFields(reader), 15);
        } else {
            EXPECT_EQ(headerFailure(bytes), ArchiveException::UNSUPPORTED_VERSION) << version;
        }
    }
}

TEST(BinaryReader, TruncationAtEveryOffsetThrowsAndKeepsEarlierValues)
{
    const std::string whole = fixture();
    // Where each field ends, so we know how many must read before the cut.
    const std::vector<std::size_t> fieldEnds = {37, 38, 39, 40, 41, 43, 45, 49, 53, 57, 61, 69, 77, 81, 92};
    // Guards the table above: if the fixture is repacked, the field ends must be updated with it.
    ASSERT_EQ(fieldEnds.back(), whole.size());
    for (bool seekable : {true, false}) {
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::string part = whole.substr(0, cut);
            PipeBuffer pipe(part);
            std::istringstream memory(part);
            std::istream pipeStream(&pipe);
            std::istream& in = seekable ? static_cast<std::istream&>(memory) : pipeStream;
            // Counts the fields that end at or before the cut. With cut 42, the ends 37 to 41 fit,
            // giving 5, and the 16-bit value ending at 43 is the one that must throw.
            int complete = 0;
            while (complete < static_cast<int>(fieldEnds.size()) && fieldEnds[complete] <= cut) ++complete;
            testing::ScopedTrace trace(__FILE__, __LINE__, "cut " + std::to_string(cut));
            // Stays -1 if the constructor throws, since readFixtureFields sets it to 0 on entry;
            // this tells a cut header (cut 35) from a cut first field (cut 36).
            int fields = -1;
            try {
                BinaryReader reader(in);
                EXPECT_GE(cut, 36u);
                // Fails on the field the cut falls in; all before it read right.
                readFixtureFields(reader, fields);
                ADD_FAILURE() << "read to the end";
            } catch (const ArchiveException& e) {
                EXPECT_EQ(e.getCode(), ArchiveException::INPUT_STREAM_ERROR);
                EXPECT_EQ(fields, cut < 36 ? -1 : complete);
            }
        }
    }
}

TEST(BinaryReader, LyingLengthsAndCountsThrowWithoutReadingOn)
{
    std::ostringstream out;
    {
        BinaryWriter w(out);
        w.Write(std::uint32_t(0xfffffff0u)); // a string "length"
        w.Write(std::int32_t(-1));           // a negative count
        w.Write(std::int32_t(3));            // a count of 4-byte elements: 12 bytes needed, 8 left
        w.Write(std::int32_t(2));
        w.Write(std::int32_t(5));
    }
    for (bool seekable : {true, false}) {
        PipeBuffer pipe(out.str());
        std::istringstream memory(out.str());
        std::istream pipeStream(&pipe);
        std::istream& in = seekable ? static_cast<std::istream&>(memory) : pipeStream;
        BinaryReader r(in);
        std::string s = "kept";
        // Each failed call consumes just its own 4 bytes, so the next one starts at the next
        // number. After the length, -1 and 3 are read, the last two integers remain, which is the
        // 8 checked below.
        EXPECT_THROW(r.Read(s), ArchiveException);
        EXPECT_EQ(s, "kept");
        if (!seekable) continue; // the pipe has been drained by the string attempt
        EXPECT_THROW(r.ReadCount(1), ArchiveException);
        EXPECT_THROW(r.ReadCount(4), ArchiveException);
        EXPECT_EQ(r.getBytesLeft(), 8u);
    }
    std::istringstream in(out.str());
    BinaryReader r(in);
    std::uint32_t skip = 0;
    // Steps over the string length and the negative count, to reach the 3 that was refused above
    // with 4-byte elements.
    r.Read(skip);
    r.Read(skip);
    EXPECT_EQ(r.ReadCount(2), 3); // 3 × 2 bytes fit in the 8 left
}

TEST(BinaryReader, NonZeroBoolByteIsTrue)
{
    // The extra byte lands at offset 36, where the first value is read.
    std::string bytes = fixture().substr(0, 36) + "\x02";
    std::istringstream in(bytes);
    BinaryReader r(in);
    bool b = false;
    r.Read(b);
    EXPECT_TRUE(b);
}

TEST(BinaryReader, FailedStreamOrMissingFileThrows)
{
    std::ifstream missing("/nonexistent/plonko/archive.bin", std::ios::binary);
    EXPECT_THROW(BinaryReader reader(missing), ArchiveException);
    // Unlike the missing file, this stream is in a good state and simply holds no bytes.
    std::istringstream empty;
    EXPECT_THROW(BinaryReader reader(empty), ArchiveException);
}

TEST(BinaryReader, StartsAtTheStreamsPosition)
{
    std::string bytes = "prefix" + fixture();
    std::istringstream in(bytes);
    // Skips the 6 bytes of the prefix; the header must be looked for here, not at offset 0.
    in.seekg(6);
    BinaryReader reader(in);
    EXPECT_EQ(readFixtureFields(reader), 15);
}

} // namespace BinaryReaderTests
