#pragma once

#include <optional>
#include <string>

namespace Platform {

// The player's own folders as the desktop names them: xdg-user-dirs writes
// them to $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), the file
// the desktop helper's picture chooser opens its folder from (through GLib).
// The game reads the same file the same way, so that the chooser and the
// game agree on where the player's pictures are.
class DesktopFolders {
public:
    // The folder of XDG_<NAME>_DIR in the text of a user-dirs.dirs file
    // (name: "PICTURES"), as the desktop reads it: a line
    //     XDG_PICTURES_DIR="$HOME/Photos"
    // whose quoted value is "$HOME" with an optional "/..." after it, or an
    // absolute path; a trailing slash is dropped, and the last such line
    // counts. Nothing when no line names it in a form taken (a relative path,
    // no quotes).
    static std::optional<std::string> parse(const std::string& text, const std::string& name, const std::string& home);

    // The player's home ($HOME, else the password database's).
    static std::string home();
    // The pictures folder: XDG_PICTURES_DIR of the player's user-dirs.dirs,
    // else ~/Pictures. It may not exist yet.
    static std::string picturesFolder();
};

} // namespace Platform
