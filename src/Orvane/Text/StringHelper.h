#pragma once

#include <string>
#include <vector>

namespace Orvane {

// Cuts, splits and lower-cases byte strings (UTF-8 passes through untouched)
// and handles file extensions.
class StringHelper {
public:
    // Drops a carriage return only when the first one is the last character.
    static std::string cleanLineEnding(const std::string& s);
    static bool stringContains(const std::string& s, const std::string& part);

    // Extensions are looked for in the last path component only, so folders
    // with dots in their names are left alone. The extension keeps its dot.
    static std::string removeExtension(const std::string& path);
    static std::string getExtension(const std::string& path);
    // The caller supplies the dot: changeExtension("a/b.xml", ".png") is "a/b.png".
    static std::string changeExtension(const std::string& path, const std::string& ext);

    // Pieces between delimiters, read like lines: empty pieces between two
    // delimiters stay, a trailing delimiter adds no empty piece, "" adds nothing.
    static std::vector<std::string>& split(const std::string& s, char delim, std::vector<std::string>& out);
    static std::vector<std::string> split(const std::string& s, char delim);

    // Only 'A' to 'Z' change; the copy ends at the first zero byte.
    static std::string toLower(const std::string& s);
};

} // namespace Orvane
