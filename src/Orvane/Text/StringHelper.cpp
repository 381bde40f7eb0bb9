/*
 * Searches byte strings and returns cut or changed copies. The extension functions all rest on
 * extensionDot, so removeExtension and getExtension cut at the same place and their results joined
 * give the path back. One split appends to the caller's vector without clearing it, and the other
 * calls it with a fresh one.
 */
#include "Orvane/Text/StringHelper.h"

#include <cstring>

namespace Orvane {

namespace {

// Index of the dot that starts the extension, or npos.
std::string::size_type extensionDot(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
    // 3, so there is no extension.
    const std::string::size_type slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

} // namespace

std::string StringHelper::cleanLineEnding(const std::string& s)
{
    const std::string::size_type cr = s.find('\r');
    if (cr != std::string::npos && cr + 1 == s.size()) return s.substr(0, cr);
    return s;
}

bool StringHelper::stringContains(const std::string& s, const std::string& part)
{
    return s.find(part) != std::string::npos;
}

std::string StringHelper::removeExtension(const std::string& path)
{
    const std::string::size_type dot = extensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string StringHelper::getExtension(const std::string& path)
{
    const std::string::size_type dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string StringHelper::changeExtension(const std::string& path, const std::string& ext)
{
    return removeExtension(path) + ext;
}

std::vector<std::string>& StringHelper::split(const std::string& s, char delim, std::vector<std::string>& out)
{
    std::string::size_type start = 0;
    while (start < s.size()) {
        std::string::size_type next = s.find(delim, start);
        if (next == std::string::npos) next = s.size();
        out.push_back(s.substr(start, next - start));
        // After the last piece start is at or beyond s.size(), which ends the loop: "a,,b," gives
        // "a", "" and "b".
        start = next + 1;
    }
    return out;
}

std::vector<std::string> StringHelper::split(const std::string& s, char delim)
{
    std::vector<std::string> out;
    split(s, delim, out);
    return out;
}

std::string StringHelper::toLower(const std::string& s)
{
    std::string out(s.c_str(), std::strlen(s.c_str()));
    // A plain range test keeps the locale out of it and leaves the bytes of multi-byte UTF-8
    // characters as they are.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace Orvane
