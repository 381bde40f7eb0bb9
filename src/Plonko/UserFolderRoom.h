#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Plonko {

// The room the game's own files take below the user folder: the longest
// path the game writes there, past the folder's own, with the endings a
// write through a temporary file or a keep-aside gives a name, the link
// socket and the notice marks included. The longest are a level's best-time
// ghost files, so the levels count. A start refuses a folder too deep for
// it before anything is made there: in such a folder some files would be
// written and others not, untold, and a link socket made there could not be
// removed again.
class UserFolderRoom {
public:
    UserFolderRoom() = delete;

    // Bytes below the folder ("/GhostReplays/....next.tmp.backup-..."), the
    // slash after the folder included, for a game with those levels (their
    // scene files' names, "spiral.scene").
    static std::size_t longestBelow(const std::vector<std::string>& levelFiles);
    // The scene files of the content's levels.
    static std::vector<std::string> contentLevels(const std::string& contentBase);
};

} // namespace Plonko
