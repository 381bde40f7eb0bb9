#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Plonko/GameSettings.h"

namespace Plonko {

// The failed saves the player has not been told of yet, marked in the user
// folder until they are: a run that ends before a screen could show the
// notice (the player quits from inside a level) leaves them for the next
// start to tell. Each is an empty file named for it, "untold-<file>-<why>"
// ("untold-progress-disk-full"): it takes no room on a disk that is full,
// where the notice is most often about that.
//
// Only an empty regular file at such a name is a mark: anything else there
// (a file of the player's with something in it, a folder, a FIFO, a link) is
// the player's, never read as a mark, written or removed. A failure whose
// mark's name it holds cannot be marked there; it is still told in its run.
class SaveFailureMarks {
public:
    using Failure = std::pair<GameSettings::SavedFile, GameSettings::SaveFailure>;

    SaveFailureMarks() = delete;

    // Marks the failure as untold (a mark there already stays); false
    // (logged) when the folder takes no mark or something of the player's
    // holds its name.
    static bool mark(const std::string& folder, const Failure& failure);
    // The failure was told: its mark goes, and only a mark.
    static void unmark(const std::string& folder, const Failure& failure);
    // The failures marked in the folder, each once, in a fixed order.
    static std::vector<Failure> marked(const std::string& folder);
    // The longest name a mark has.
    static std::string longestName();
};

} // namespace Plonko
