#pragma once

#include <string>

namespace Platform {

// Where the game's files are: all absolute, no trailing slash.
class AppPaths {
public:
    // The folder that holds the executable (the bundle).
    static std::string bundleFolder();
    // The per-user data folder the system gives the game (made if missing);
    // empty when there is none.
    static std::string userDataFolder();
    // Makes the folder and its parents; false with a reason when it cannot.
    static bool makeFolder(const std::string& path, std::string& error);
    // An absolute form of a path given on the command line.
    static std::string absolute(const std::string& path);
};

} // namespace Platform
