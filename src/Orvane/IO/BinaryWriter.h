#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Orvane {

// Writes the binary archive every file of ours is made of: a 36-byte header
// (signature "serialization::archive", library version 7, the sizes of int,
// long, float and double as 4, 4, 4 and 8, and the int 1 as a byte-order
// check), then raw little-endian values in call order with no tags. A format
// is defined by the order of its Write calls.
//
// There is one overload per encoded width and no generic one, so a type whose
// width differs between machines (long, size_t, enums) has to be cast by the
// caller to the width the format gives it.
//
// Every write is checked: a stream that takes fewer bytes than offered throws
// ArchiveException OUTPUT_STREAM_ERROR, with the system's reason where the
// stream's buffer keeps one (SystemErrorBuffer: a BinaryOutputFile's). The
// stream is the caller's; it must outlive the writer and its copies, which
// all write to it.
class BinaryWriter {
public:
    static const char* const ArchiveSignature; // "serialization::archive"
    static constexpr std::uint16_t ArchiveVersion = 7;

    // Writes the header at once.
    explicit BinaryWriter(std::ostream& stream);

    void Write(bool value);                  // 1 byte, 0 or 1
    void Write(char value);                  // 1 byte
    void Write(signed char value);           // 1 byte
    void Write(unsigned char value);         // 1 byte
    void Write(std::int16_t value);          // 2 bytes
    void Write(std::uint16_t value);         // 2 bytes
    void Write(std::int32_t value);          // 4 bytes
    void Write(std::uint32_t value);         // 4 bytes
    void Write(float value);                 // 4 bytes, IEEE 754
    void Write(double value);                // 8 bytes, IEEE 754
    void Write(const std::string& value);    // u32 byte count, then the bytes
    void Write(const char* value);           // as a string (null writes "")

    // Any other type is refused at compile time.
    template <typename T>
    void Write(T value) = delete;

    // Raw bytes with no length field.
    void writeBytes(const void* data, std::size_t size);

private:
    std::ostream* mStream;
};

} // namespace Orvane
