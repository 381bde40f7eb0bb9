/*
 * Decodes an archive straight from a stream's buffer, bypassing the stream's own extraction. The
 * constructor measures the bytes left and then checks the header through the same Read overloads
 * that callers use afterwards. Every value passes through readBytes, where mBytesLeft goes down,
 * and wider values are put together byte by byte, so the host's byte order plays no part. Lengths
 * and counts found in the data are compared with mBytesLeft before they are relied on. The
 * expansion budget is separate and is lowered by spendExpansion alone, not by reading.
 */
#include "Orvane/IO/BinaryReader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryWriter.h"

namespace Orvane {

namespace {

// Byte i lands at bit 8 * i, so 07 00 gives 7 on any host. The cast to U comes before the shift
// because a 64-bit value needs shifts of up to 56, too wide for an int.
template <typename U>
U decodeLittleEndian(const unsigned char* in)
{
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) value = static_cast<U>(value | (U(in[i]) << (8 * i)));
    return value;
}

// Bytes from the stream's position to its end, or the largest value when the
// stream cannot seek. The position is left where it was.
std::uint64_t measureBytesLeft(std::istream& stream)
{
    const std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) return 0;
    // Asking the buffer rather than the stream means a refused seek sets no failure flag on the
    // stream.
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return unknown;
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    // An end before the position would turn into a huge count once made unsigned, so it counts as
    // unknown.
    if (end == std::streampos(-1) || end < here) return unknown;
    return static_cast<std::uint64_t>(end - here);
}

} // namespace

BinaryReader::BinaryReader(std::istream& stream) : mStream(&stream), mBytesLeft(0)
{
    // Later reads go to the buffer, which knows nothing of the stream's flags, so a failed stream
    // has to be caught here.
    if (stream.fail() || stream.rdbuf() == nullptr) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR, "stream not readable");
    }
    // This must come before the first Read: mBytesLeft starts at 0, and readBytes refuses whatever
    // exceeds it.
    mBytesLeft = measureBytesLeft(stream);

    const std::size_t signatureLength = std::strlen(BinaryWriter::ArchiveSignature);
    std::uint32_t length = 0;
    Read(length);
    // Checking the length first means only the 22 signature characters are ever read into the
    // 32-byte array.
    if (length != signatureLength) throw ArchiveException(ArchiveException::INVALID_SIGNATURE);
    char signature[32];
    readBytes(signature, signatureLength);
    if (std::memcmp(signature, BinaryWriter::ArchiveSignature, signatureLength) != 0) {
        throw ArchiveException(ArchiveException::INVALID_SIGNATURE);
    }

    std::uint16_t version = 0;
    Read(version);
    if (version > BinaryWriter::ArchiveVersion) throw ArchiveException(ArchiveException::UNSUPPORTED_VERSION);
    mLibraryVersion = version;

    struct SizeCheck { unsigned char expected; const char* what; };
    static const SizeCheck sizes[] = {
        {4, "size of int"}, {4, "size of long"}, {4, "size of float"}, {8, "size of double"}};
    // The sizes are compared with fixed numbers, not this machine's sizeof, so a host with an
    // 8-byte long accepts the same files.
    for (const SizeCheck& check : sizes) {
        unsigned char size = 0;
        Read(size);
        if (size != check.expected) throw ArchiveException(ArchiveException::INCOMPATIBLE_NATIVE_FORMAT, check.what);
    }

    std::int32_t one = 0;
    Read(one);
    // The int is stored as 01 00 00 00; written the other way round it would decode as 16777216
    // and be refused.
    if (one != 1) throw ArchiveException(ArchiveException::INCOMPATIBLE_NATIVE_FORMAT, "endian setting");
}

// A request past the known end is refused before the buffer is touched, so the position stays put.
// When the size is unknown that check cannot help, and a short sgetn reveals the end instead.
void BinaryReader::readBytes(void* data, std::size_t size)
{
    if (size == 0) return;
    if (size > mBytesLeft) throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR, "unexpected end of data");
    std::streambuf* buffer = mStream->rdbuf();
    std::size_t done = 0;
    while (done < size) {
        const std::size_t chunk = std::min<std::size_t>(size - done, std::numeric_limits<std::streamsize>::max());
        const std::streamsize got = buffer->sgetn(static_cast<char*>(data) + done, static_cast<std::streamsize>(chunk));
        // What did arrive is counted even on a short read, to keep the count in step with the
        // buffer's position.
        if (got > 0) mBytesLeft -= static_cast<std::uint64_t>(got);
        if (got != static_cast<std::streamsize>(chunk)) {
            mStream->setstate(std::ios::eofbit | std::ios::failbit);
            throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR, "unexpected end of data");
        }
        done += chunk;
    }
}

void BinaryReader::Read(bool& value)
{
    unsigned char byte = 0;
    readBytes(&byte, 1);
    value = byte != 0;
}

void BinaryReader::Read(char& value) { readBytes(&value, 1); }
void BinaryReader::Read(signed char& value) { readBytes(&value, 1); }
void BinaryReader::Read(unsigned char& value) { readBytes(&value, 1); }

void BinaryReader::Read(std::int16_t& value)
{
    std::uint16_t bits = 0;
    Read(bits);
    value = static_cast<std::int16_t>(bits);
}

void BinaryReader::Read(std::uint16_t& value)
{
    unsigned char bytes[2];
    readBytes(bytes, sizeof(bytes));
    value = decodeLittleEndian<std::uint16_t>(bytes);
}

void BinaryReader::Read(std::int32_t& value)
{
    std::uint32_t bits = 0;
    Read(bits);
    value = static_cast<std::int32_t>(bits);
}

void BinaryReader::Read(std::uint32_t& value)
{
    unsigned char bytes[4];
    readBytes(bytes, sizeof(bytes));
    value = decodeLittleEndian<std::uint32_t>(bytes);
}

void BinaryReader::Read(float& value)
{
    std::uint32_t bits = 0;
    Read(bits);
    // Copies the bit pattern, where a cast would convert the number: 0x3F800000 becomes 1.0f.
    std::memcpy(&value, &bits, sizeof(value));
}

void BinaryReader::Read(double& value)
{
    unsigned char bytes[8];
    readBytes(bytes, sizeof(bytes));
    const std::uint64_t bits = decodeLittleEndian<std::uint64_t>(bytes);
    std::memcpy(&value, &bits, sizeof(value));
}

void BinaryReader::Read(std::string& value)
{
    std::uint32_t length = 0;
    Read(length);
    // The four length bytes are already off mBytesLeft here, so with 10 bytes after them a length
    // of 11 throws before any text is allocated.
    if (length > mBytesLeft) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR, "string longer than the data left");
    }
    // Read in pieces, so a stream that cannot tell its size still cannot make
    // a lying length allocate more than it really holds.
    std::string text;
    const std::size_t piece = 64 * 1024;
    while (text.size() < length) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::size_t n = std::min<std::size_t>(piece, length - text.size());
        const std::size_t at = text.size();
        text.resize(at + n);
        readBytes(&text[at], n);
    }
    // Swapped in only once complete, so a throw part-way leaves the caller's string as it was.
    value.swap(text);
}

std::string BinaryReader::ReadString()
{
    std::string value;
    Read(value);
    return value;
}

std::int32_t BinaryReader::ReadCount(std::size_t minBytesPerElement)
{
    std::int32_t count = 0;
    Read(count);
    const std::uint64_t each = std::max<std::size_t>(minBytesPerElement, 1);
    // Dividing avoids a product that could overflow: with 100 bytes left and 8 per element, 12
    // passes and 13 throws. The negative test comes first because the cast would make such a count
    // huge.
    if (count < 0 || static_cast<std::uint64_t>(count) > mBytesLeft / each) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR,
                               "count " + std::to_string(count) + " does not fit the data left");
    }
    return count;
}

// A refused spend takes nothing: from 100, spending 60 leaves 40, then 50 throws and 40 remain.
// Comparing before subtracting keeps the unsigned budget from wrapping.
void BinaryReader::spendExpansion(std::uint64_t bytes, const char* what)
{
    if (bytes > mExpansionLeft) {
        throw ArchiveException(ArchiveException::INPUT_STREAM_ERROR,
                               std::string(what) + " would build " + std::to_string(bytes) + " bytes, " +
                                   std::to_string(mExpansionLeft) + " are left to it");
    }
    mExpansionLeft -= bytes;
}

} // namespace Orvane
