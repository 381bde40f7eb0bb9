/*
 * Finds one named setting, first in the environment and then in a text file of the user store. For
 * a file line, getValue() trims the blanks, strips the quotes and resolves the escapes, in that
 * order, so that quoted blanks survive the trimming.
 */
#include "Platform/Configuration.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

const char* const Configuration::FileName = "plonko.conf";

namespace {

std::string trimmedConfigurationText(const std::string& s)
{
    // The '\r' is there so that files with Windows line ends read the same.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string unescapedConfigurationText(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Other pairs stay as written, and so does a lone backslash at the end. A doubled
        // backslash is used up whole, so two backslashes and an n give one backslash and an n, not
        // a line break.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out.push_back(s[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

bool Configuration::getValue(const std::string& userStorePath, const std::string& name, std::string& value)
{
    std::string variable = "PLONKO_";
    for (char c : name) variable.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (const char* fromEnvironment = std::getenv(variable.c_str())) {
        // A variable that is set but empty falls through to the file.
        if (*fromEnvironment != '\0') {
            value = unescapedConfigurationText(fromEnvironment);
            return true;
        }
    }

    if (userStorePath.empty()) return false;
    std::string text;
    if (!Orvane::FileHelper::readWholeFile(userStorePath + "/" + FileName, text)) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trimmedConfigurationText(line);
        if (text.empty() || text[0] == '#') continue;
        // The first '=' splits the line, so "a = b=c" gives the value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string::npos || trimmedConfigurationText(text.substr(0, equals)) != name) continue;
        std::string raw = trimmedConfigurationText(text.substr(equals + 1));
        // Quotes keep blanks at either end.
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
        value = unescapedConfigurationText(raw);
        // The first line with the name decides: if its value is empty, later lines are not tried.
        return !value.empty();
    }
    return false;
}

} // namespace Platform
