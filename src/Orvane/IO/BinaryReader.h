#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Orvane {

// Reads what BinaryWriter wrote. The constructor checks the archive header in
// this order: signature length and text, library version (7 or lower), the
// four recorded sizes (4, 4, 4, 8), the byte-order int (1); each failure
// throws ArchiveException with its code.
//
// The stream is outside data: every read is bounded by the bytes left in it
// (known for any seekable stream), so a cut or lying file throws
// INPUT_STREAM_ERROR instead of allocating or reading past its end. A failed
// read leaves the target unchanged; values read before stay valid.
class BinaryReader {
public:
    explicit BinaryReader(std::istream& stream);

    void Read(bool& value);                  // any non-zero byte is true
    void Read(char& value);
    void Read(signed char& value);
    void Read(unsigned char& value);
    void Read(std::int16_t& value);
    void Read(std::uint16_t& value);
    void Read(std::int32_t& value);
    void Read(std::uint32_t& value);
    void Read(float& value);
    void Read(double& value);
    void Read(std::string& value);

    template <typename T>
    void Read(T& value) = delete;

    std::string ReadString();

    // Reads an int32 element count and checks it against the bytes left,
    // given the fewest bytes one element takes (at least 1 is assumed): a
    // negative count, or one the rest of the stream cannot hold, throws.
    std::int32_t ReadCount(std::size_t minBytesPerElement);

    // Raw bytes with no length field.
    void readBytes(void* data, std::size_t size);

    // Bytes between the read position and the end of the stream; the largest
    // value when the stream cannot tell its size.
    std::uint64_t getBytesLeft() const { return mBytesLeft; }

    // What a decoder may build from this stream beyond one byte for each
    // byte read (keys expanded to whole frames, say): a decoder spends from
    // the budget before it allocates, and a spend past it throws
    // INPUT_STREAM_ERROR. It starts at kMaxExpansionBytes.
    void setExpansionBudget(std::uint64_t bytes) { mExpansionLeft = bytes; }
    void spendExpansion(std::uint64_t bytes, const char* what);
    std::uint64_t getExpansionLeft() const { return mExpansionLeft; }
    static constexpr std::uint64_t kMaxExpansionBytes = 128ull * 1024 * 1024;
    // The library version the header carries.
    std::uint16_t getLibraryVersion() const { return mLibraryVersion; }

private:
    std::istream* mStream;
    std::uint64_t mBytesLeft;
    std::uint64_t mExpansionLeft = kMaxExpansionBytes;
    std::uint16_t mLibraryVersion = 0;
};

} // namespace Orvane
