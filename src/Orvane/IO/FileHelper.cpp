#include "Orvane/IO/FileHelper.h"

#include <cstdio>
#include <sys/stat.h>

namespace Orvane {

bool FileHelper::fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::uint64_t FileHelper::fileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

} // namespace Orvane
