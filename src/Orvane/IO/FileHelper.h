#pragma once

#include <cstdint>
#include <string>

namespace Orvane {

// File-system questions; failures show only in the results.
class FileHelper {
public:
    // True for a file or a folder.
    static bool fileExists(const std::string& path);
    // Bytes; 0 when the status cannot be read.
    static std::uint64_t fileSize(const std::string& path);
    static bool deleteFile(const std::string& path);
};

} // namespace Orvane
