#pragma once

#include <cstdint>
#include <string>

namespace Orvane {

// The CRC-32 (zlib's) of a file's bytes, for telling a whole file the game
// wrote from one damaged or torn: any change of up to four bytes in a row
// always shows. Not a defence against a forger.
class FileChecksum {
public:
    static std::uint32_t of(const std::string& bytes);
    static std::uint32_t of(const char* data, std::size_t size);
};

} // namespace Orvane
