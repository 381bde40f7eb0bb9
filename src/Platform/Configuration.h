#pragma once

#include <string>

namespace Platform {

// Values that must not live in the source (keys, secrets, fixed digest texts)
// come from here: the environment variable "PLONKO_" + the name in upper case,
// else the file "plonko.conf" in the user store, one "name = value" per line,
// blank lines and lines starting with '#' skipped; a value may be put in
// double quotes to keep blanks at its ends and may hold "\n" and "\\" escapes.
// Nothing is cached; an absent or empty value means not configured. It lives
// here, below every library, because the game data and the backend client
// both read it.
class Configuration {
public:
    static const char* const FileName; // "plonko.conf"

    static bool getValue(const std::string& userStorePath, const std::string& name, std::string& value);
};

} // namespace Platform
