#include "Orvane/IO/FileChecksum.h"

#include <algorithm>

#include <zlib.h>

namespace Orvane {

std::uint32_t FileChecksum::of(const std::string& bytes)
{
    return of(bytes.data(), bytes.size());
}

std::uint32_t FileChecksum::of(const char* data, std::size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length; longer inputs go in pieces.
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(piece));
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace Orvane
