/*
 * Checks the exact bytes BinaryWriter puts on a std::ostream. Constructing a writer emits a
 * 36-byte header; each Write then appends its value in little-endian order with no tag or padding,
 * strings behind a four-byte length. bodyOf cuts the header off so that field tests compare values
 * alone, and LimitedBuffer runs full at a chosen byte to force the error path.
 */
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryWriter.h"
#include "support/TempFolder.h"

namespace BinaryWriterTests {

using Orvane::ArchiveException;
using Orvane::BinaryWriter;

namespace {

// The explicit length keeps the embedded zero bytes, where a plain literal would end at the first
// one. It adds up as 4 for the length 22, 22 for the name and 10 for the rest.
const std::string kHeader("\x16\0\0\0serialization::archive\x07\0\x04\x04\x04\x08\x01\0\0\0", 36);

// Everything written after the header.
template <typename Fn>
std::string bodyOf(Fn write)
{
    std::ostringstream out;
    {
        BinaryWriter writer(out);
        write(writer);
    }
    const std::string bytes = out.str();
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns a
    // string. With fewer than 36 bytes the substr below throws std::out_of_range.
    EXPECT_EQ(bytes.substr(0, 36), kHeader);
    return bytes.substr(36);
}

// Takes at most `room` bytes, like a full disk.
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(std::size_t room) : mRoom(room) {}
    std::string taken;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // taken never grows past mRoom, so the unsigned subtraction cannot wrap. The short count
        // returned tells the stream that the write failed.
        const std::streamsize n2 = std::min<std::streamsize>(n, static_cast<std::streamsize>(mRoom - taken.size()));
        taken.append(s, static_cast<std::size_t>(n2));
        return n2;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()) || taken.size() >= mRoom) return traits_type::eof();
        taken.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::size_t mRoom;
};

} // namespace

TEST(BinaryWriter, HeaderAloneIsTheThirtySixBytes)
{
    std::ostringstream out;
    { BinaryWriter writer(out); }
    EXPECT_EQ(out.str(), kHeader);
}

TEST(BinaryWriter, FieldEncodings)
{
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write("RPLY"); }), std::string("\x04\0\0\0RPLY", 8));
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write(std::string()); }), std::string(4, '\0'));
    // A null pointer is written like an empty string: a zero length and no bytes.
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write(static_cast<const char*>(nullptr)); }), std::string(4, '\0'));
    // Nine bytes: four for the int, one for the bool, four for 1.0f, which is 0x3f800000 with its
    // low byte first.
    EXPECT_EQ(bodyOf([](BinaryWriter& w) {
                  w.Write(1);
                  w.Write(true);
                  w.Write(1.0f);
              }),
              std::string("\x01\0\0\0\x01\0\0\x80\x3f", 9));
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write(std::string("a\0b", 3)); }), std::string("\x03\0\0\0a\0b", 7));
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write(std::int16_t(-2)); }), "\xfe\xff");
    EXPECT_EQ(bodyOf([](BinaryWriter& w) { w.Write(std::uint8_t(1)); }), "\x01");
}

TEST(BinaryWriter, MatchesTheIndependentlyPackedFixture)
{
    const std::string expected = TestSupport::readFileBytes(PLONKO_TEST_FIXTURES_DIR "/archive/values.bin");
    ASSERT_FALSE(expected.empty());
    std::ostringstream out;
    {
        BinaryWriter w(out);
        w.Write(false);
        w.Write(true);
        w.Write('A');
        w.Write(static_cast<signed char>(-2));
        w.Write(static_cast<unsigned char>(200));
        w.Write(std::int16_t(-12345));
        w.Write(std::uint16_t(54321));
        w.Write(std::int32_t(-123456789));
        w.Write(std::uint32_t(4000000000u));
        w.Write(-1.5f);
        w.Write(3.1415927f);
        w.Write(2.718281828459045);
        w.Write("RPLY");
        w.Write("");
        // The literal is split because a hex escape takes every hex digit after it, so "\x9fe"
        // would swallow the e.
        w.Write(std::string("Gr\xc3\xbc\xc3\x9f" "e"));
    }
    EXPECT_EQ(out.str(), expected);
}

TEST(BinaryWriter, ShortOrFailedWritesThrow)
{
    // A file that did not open.
    TestSupport::TempFolder folder;
    std::ofstream missing(folder.file("no/such/folder/x.bin"), std::ios::binary);
    try {
        BinaryWriter writer(missing);
        FAIL() << "a writer on a stream that did not open must throw";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.getCode(), ArchiveException::OUTPUT_STREAM_ERROR);
    }

    // Room for the header and part of a string: the string's write throws.
    for (std::size_t room : {0u, 10u, 36u, 40u, 41u}) {
        LimitedBuffer buffer(room);
        std::ostream out(&buffer);
        try {
            BinaryWriter writer(out);
            writer.Write(std::int32_t(7));
            writer.Write("abc");
            FAIL() << "room " << room << " cannot hold 47 bytes";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.getCode(), ArchiveException::OUTPUT_STREAM_ERROR) << room;
            EXPECT_TRUE(out.bad()) << room;
        }
    }
    LimitedBuffer exact(47);
    std::ostream out(&exact);
    BinaryWriter writer(out);
    writer.Write(std::int32_t(7));
    EXPECT_NO_THROW(writer.Write("abc"));
    // The buffer is now full to the byte, so even a one-byte bool throws.
    EXPECT_THROW(writer.Write(false), ArchiveException);
}

TEST(BinaryWriter, CopiesWriteToTheSameStream)
{
    std::ostringstream out;
    BinaryWriter a(out);
    BinaryWriter b = a;
    a.Write('x');
    b.Write('y');
    // The copy adds no second header: the two characters follow the first one directly, in call
    // order.
    EXPECT_EQ(out.str().substr(36), "xy");
}

} // namespace BinaryWriterTests
