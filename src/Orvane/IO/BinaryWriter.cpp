/*
 * Turns values into little-endian bytes and hands them to the stream's buffer. The constructor
 * sends the header through the same calls, so making a writer already writes and may throw. Each
 * overload ends in writeBytes, which is where a refused byte becomes an exception. Nothing here
 * flushes: a write that returns means the buffer took the bytes, not that they reached a file.
 */
#include "Orvane/IO/BinaryWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/SystemErrorBuffer.h"

namespace Orvane {

const char* const BinaryWriter::ArchiveSignature = "serialization::archive";

namespace {

// The lowest byte goes first whatever the host's order: 0x1234 is written as 34 12.
template <typename U>
void encodeLittleEndian(U value, unsigned char* out)
{
    for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Why the stream's file took no more bytes, where its buffer keeps that.
int refusalOf(const std::streambuf* buffer)
{
    // The cast gives null for a null buffer as well as for one of another type; both report 0, no
    // known reason.
    const auto* system = dynamic_cast<const SystemErrorBuffer*>(buffer);
    return system != nullptr ? system->getSystemError() : 0;
}

} // namespace

BinaryWriter::BinaryWriter(std::ostream& stream) : mStream(&stream)
{
    const std::uint32_t signatureLength = static_cast<std::uint32_t>(std::strlen(ArchiveSignature));
    Write(signatureLength);
    writeBytes(ArchiveSignature, signatureLength);
    Write(ArchiveVersion);
    // The sizes the files record are fixed, whatever this machine's are.
    const unsigned char sizes[4] = {4, 4, 4, 8};
    // The four sizes go out with no count before them, as the reader takes them one byte at a
    // time.
    writeBytes(sizes, sizeof(sizes));
    Write(std::int32_t(1));
}

void BinaryWriter::writeBytes(const void* data, std::size_t size)
{
    if (size == 0) return;
    std::streambuf* buffer = mStream->rdbuf();
    // sputn ignores the stream's flags, so a stream already bad, such as one whose file did not
    // open, must be caught here.
    if (buffer == nullptr || mStream->bad())
        throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, std::string(), refusalOf(buffer));
    std::size_t done = 0;
    while (done < size) {
        const std::size_t chunk = std::min<std::size_t>(size - done, std::numeric_limits<std::streamsize>::max());
        const std::streamsize written =
            buffer->sputn(static_cast<const char*>(data) + done, static_cast<std::streamsize>(chunk));
        if (written != static_cast<std::streamsize>(chunk)) {
            // The flag outlasts the exception, so a later non-empty write on this stream throws at
            // the check above instead of leaving a gap in the data.
            mStream->setstate(std::ios::badbit);
            throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, std::string(), refusalOf(buffer));
        }
        done += chunk;
    }
}

void BinaryWriter::Write(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    writeBytes(&byte, 1);
}

void BinaryWriter::Write(char value) { writeBytes(&value, 1); }
void BinaryWriter::Write(signed char value) { writeBytes(&value, 1); }
void BinaryWriter::Write(unsigned char value) { writeBytes(&value, 1); }

// The cast keeps the two's complement bits: -2 becomes 65534 and is written as FE FF.
void BinaryWriter::Write(std::int16_t value) { Write(static_cast<std::uint16_t>(value)); }

void BinaryWriter::Write(std::uint16_t value)
{
    unsigned char bytes[2];
    encodeLittleEndian(value, bytes);
    writeBytes(bytes, sizeof(bytes));
}

void BinaryWriter::Write(std::int32_t value) { Write(static_cast<std::uint32_t>(value)); }

void BinaryWriter::Write(std::uint32_t value)
{
    unsigned char bytes[4];
    encodeLittleEndian(value, bytes);
    writeBytes(bytes, sizeof(bytes));
}

void BinaryWriter::Write(float value)
{
    static_assert(sizeof(float) == 4, "float must be IEEE 754 single precision");
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Write(bits);
}

void BinaryWriter::Write(double value)
{
    static_assert(sizeof(double) == 8, "double must be IEEE 754 double precision");
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    unsigned char bytes[8];
    encodeLittleEndian(bits, bytes);
    writeBytes(bytes, sizeof(bytes));
}

void BinaryWriter::Write(const std::string& value)
{
    // Tested before any byte goes out. Without it the cast below would cut the length, and a
    // string of 4 GiB plus 5 bytes would be recorded as 5 long.
    if (value.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw ArchiveException(ArchiveException::OUTPUT_STREAM_ERROR, "string longer than 4 GiB");
    }
    Write(static_cast<std::uint32_t>(value.size()));
    writeBytes(value.data(), value.size());
}

void BinaryWriter::Write(const char* value)
{
    // A std::string cannot be built from null, so the zero length is written directly.
    if (value == nullptr) {
        Write(std::uint32_t(0));
        return;
    }
    // The explicit std::string selects the overload above; passing the pointer on would call this
    // method again without end.
    Write(std::string(value));
}

} // namespace Orvane
