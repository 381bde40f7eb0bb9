#pragma once

#include <optional>
#include <string>

namespace Platform {

// The player's own folders as the desktop names them: xdg-user-dirs writes
// them to $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default). The game's
// export of a skin and the desktop helper's picture chooser both find the
// pictures folder here, so that they agree on where the player's pictures
// are, with or without that file.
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
