#include "Platform/AppPaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/SystemServices.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

// The names of the system's data folder for the game (SDL's preference path).
const char* const kOrganisation = "Orvane";
const char* const kApplication = "Plonko3";

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Where an absolute path really lies: the links in the part of it that is
// there resolved, the rest as given. The path itself when that cannot be
// told (a part the player may not search); tooLong when it lies past the
// system's limit on a path.
std::string realPathOf(const std::string& path, bool& tooLong)
{
    tooLong = false;
    std::string known = path;
    std::string rest;
    while (true) {
        char* resolved = ::realpath(known.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string real = resolved;
            std::free(resolved);
            return real == "/" && !rest.empty() ? rest : real + rest;
        }
        if (errno == ENAMETOOLONG) {
            tooLong = true;
            return std::string();
        }
        const std::string::size_type slash = known.find_last_of('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0) return path;
        rest = known.substr(slash) + rest;
        known.resize(slash);
    }
}

} // namespace

std::string AppPaths::bundleFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return absolute(".");
    return withoutTrailingSlash(exe.parent_path().string());
}

std::string AppPaths::userDataFolder()
{
    // Where SDL's preference path lies (the XDG data folder), named only:
    // made by makeUserFolder, once its depth is known to hold the game's files.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return std::string();
    }
    return withoutTrailingSlash(withoutTrailingSlash(base) + "/" + kOrganisation + "/" + kApplication);
}

bool AppPaths::makeFolder(const std::string& path, std::string& error, mode_t mode)
{
    // The file system would only say "File exists" of a link that leads nowhere.
    if (Orvane::FileHelper::isUnusableLink(path, Orvane::FileHelper::EntryKind::Folder)) {
        error = path + ": a link that leads to no folder";
        return false;
    }
    // Each folder on the way, made where it is missing; a link on the way
    // that leads nowhere is named as such.
    for (std::string::size_type end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        struct stat st {};
        if (::lstat(part.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode) && ::stat(part.c_str(), &st) != 0 && (errno == ENOENT || errno == ELOOP)) {
                error = part + ": a link that leads nowhere, on the way to " + path;
                return false;
            }
        } else if (errno != ENOENT || (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) break;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    error = path + ": " + (ec ? ec.message() : std::string("not a folder"));
    return false;
}

bool AppPaths::makeUserFolder(const std::string& path, SystemServices* alerts, std::size_t longestBelow)
{
    // The system takes a path of PATH_MAX bytes with its closing NUL.
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    std::string error = "the system names none";
    const std::string room = "(they take up to " + std::to_string(longestBelow) +
                             " bytes more, past the system's limit of " + std::to_string(kLongestPath) + ")";
    // The files land where the folder really lies, and the database layer
    // names them there: through a link, that may be deeper than the path given.
    // A path past the limit itself is the system's to refuse, with its reason.
    const bool measured = !path.empty() && path.size() <= kLongestPath && longestBelow > 0;
    bool realTooLong = false;
    const std::string real = measured ? realPathOf(path, realTooLong) : path;
    if (measured && path.size() + longestBelow > kLongestPath) {
        error = path + ": a path too long for the game's files in it " + room;
    } else if (measured && (realTooLong || real.size() + longestBelow > kLongestPath)) {
        error = path + ": a path that leads to a folder too deep for the game's files in it (" +
                (realTooLong ? std::string("its real path is longer than the system takes") : real) + "; " +
                room.substr(1);
    } else if (!path.empty() && makeFolder(path, error, path == userDataFolder() ? 0700 : 0777)) {
        return true;
    }
    Orvane::Log::errorf("plonko3: no user folder %s", error.c_str());
    if (alerts != nullptr) {
        alerts->showAlert("Plonko 3", "The game cannot start: there is no folder for your progress (" + error + ").",
                          {"OK"}, path);
    }
    return false;
}

std::string AppPaths::absolute(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return withoutTrailingSlash((ec ? fs::path(path) : p.lexically_normal()).string());
}

} // namespace Platform
