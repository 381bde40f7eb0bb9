/*
 * Checks names by an allowed set of characters and paths part by part, looking at the text alone
 * and never at the disk.
 */
#include "Plonko/SafePath.h"

namespace Plonko {

namespace {

constexpr std::size_t kMaxNameLength = 255; // one path component on Linux file systems

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

} // namespace

bool SafePath::isPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
    for (char c : name) {
        if (!isNameCharacter(c)) return false;
    }
    return true;
}

bool SafePath::isConfinedRelativePath(const std::string& path)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A leading, doubled or trailing slash gives an empty part, refused here: "Replays/"
        // passes with "Replays", then fails on the "" after the slash.
        if (!isPlainFileName(part)) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

} // namespace Plonko
