#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// One line of the desktop helper's protocol: fields separated by tabs, the
// line ended by a newline. Inside a field a backslash, a tab, a newline, a
// carriage return and a NUL are written as \\, \t, \n, \r and \0, any other
// control byte as \xhh, so a field can hold any bytes and a line holds no
// control byte but its separators. Both sides read the
// other's lines as outside input: a field with a bad escape or a raw control
// character makes the whole line invalid.
class HelperLine {
public:
    // The longest line either side accepts, newline excluded.
    static constexpr std::size_t kMaxLineBytes = 16384;

    static std::string escape(const std::string& field);
    // False when the text holds an unknown escape, a lone backslash at the end
    // or a raw control character.
    static bool unescape(const std::string& text, std::string& field);

    // The fields escaped, joined by tabs, with the newline.
    static std::string format(const std::vector<std::string>& fields);
    // A line without its newline into fields; false when any field is bad.
    static bool parse(const std::string& line, std::vector<std::string>& fields);
};

} // namespace Platform
