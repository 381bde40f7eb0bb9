#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace Platform {

class SystemServices;

// Where the game's files are: all absolute, no trailing slash.
class AppPaths {
public:
    // The folder that holds the executable (the bundle).
    static std::string bundleFolder();
    // The per-user data folder the system gives the game ($XDG_DATA_HOME, else
    // ~/.local/share, then "Orvane/Plonko3", as SDL's preference path), not
    // made: makeUserFolder makes it. Empty when there is none.
    static std::string userDataFolder();
    // Makes the folder and its parents, each folder made with mode (less the
    // umask); false with a reason when it cannot (a link at the path that
    // leads to no folder is named as one: no folder is made at a link's end;
    // a link on the way that leads nowhere is named too).
    static bool makeFolder(const std::string& path, std::string& error, mode_t mode = 0777);
    // The run's user folder, made as makeFolder does. False when there is
    // none to be had: the reason is logged and, given `alerts`, shown to the
    // player as well, who may have started the game from the desktop and
    // sees no terminal. A folder so deep that a path the game writes below
    // it (up to longestBelow bytes past the folder's own) would be longer
    // than the system takes is refused as well, before anything is made;
    // measured both as given and where it really lies, links resolved. The
    // system's data folder (userDataFolder) is made owner-only.
    static bool makeUserFolder(const std::string& path, SystemServices* alerts, std::size_t longestBelow = 0);
    // An absolute form of a path given on the command line.
    static std::string absolute(const std::string& path);
};

} // namespace Platform
