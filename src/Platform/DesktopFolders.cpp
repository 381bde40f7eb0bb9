/*
 * Finds the player's home and pictures folders. picturesFolder picks the configuration folder,
 * reads user-dirs.dirs in it and has parse look for the PICTURES entry; a file that cannot be read
 * or gives no usable entry leads to Pictures under the home. No state is kept, so the environment
 * and the file are looked at afresh on each call.
 */
#include "Platform/DesktopFolders.h"

#include <cstdint>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

namespace {

// A user-dirs.dirs is a few lines; anything larger is not one.
const std::uint64_t kMaxUserDirsBytes = 64 * 1024;

std::size_t skipBlanks(const std::string& line, std::size_t at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

// The folder one line gives for the key, if it gives one in a form taken.
std::optional<std::string> folderOf(const std::string& line, const std::string& key, const std::string& home)
{
    std::size_t at = skipBlanks(line, 0);
    // skipBlanks returns at most line.size(), so compare cannot throw here. A line commented out
    // with # fails at this point, and a longer name that merely begins with the key fails at the
    // test for '='.
    if (line.compare(at, key.size(), key) != 0) return std::nullopt;
    at = skipBlanks(line, at + key.size());
    if (at >= line.size() || line[at] != '=') return std::nullopt;
    at = skipBlanks(line, at + 1);
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    // Taking the last quote of the line keeps quotes inside the value and ignores what follows the
    // closing one. If it is the opening quote itself, the value was never closed.
    const std::size_t close = line.find_last_of('"');
    if (close == at) return std::nullopt;
    std::string value = line.substr(at + 1, close - at - 1);
    const std::string homeVariable = "$HOME";
    if (value.compare(0, homeVariable.size(), homeVariable) == 0) {
        const std::string rest = value.substr(homeVariable.size());
        // With home /home/ann, $HOME/Photos gives /home/ann/Photos and $HOME alone gives
        // /home/ann, while $HOMEWORK is refused.
        if (!rest.empty() && rest.front() != '/') return std::nullopt;
        value = home + rest;
    } else if (value.empty() || value.front() != '/') {
        return std::nullopt;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
}

} // namespace

std::optional<std::string> DesktopFolders::parse(const std::string& text, const std::string& name,
                                                 const std::string& home)
{
    const std::string key = "XDG_" + name + "_DIR";
    std::optional<std::string> folder;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A later line that is refused leaves an earlier good one in place.
        if (std::optional<std::string> found = folderOf(line, key, home)) folder = std::move(found);
    }
    return folder;
}

std::string DesktopFolders::home()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/";
}

std::string DesktopFolders::picturesFolder()
{
    const std::string homeFolder = home();
    std::string config = homeFolder + "/.config";
    // A relative XDG_CONFIG_HOME is not one, as the base directories say.
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir != nullptr && dir[0] == '/') config = dir;
    std::string text;
    if (Orvane::FileHelper::readWholeFile(config + "/user-dirs.dirs", text, kMaxUserDirsBytes)) {
        if (std::optional<std::string> folder = parse(text, "PICTURES", homeFolder)) return *folder;
    }
    return homeFolder + "/Pictures";
}

} // namespace Platform
