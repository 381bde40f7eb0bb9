#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Plonko/GameSettings.h"

namespace Plonko {

// What a start that made the progress database anew has to tell the player:
// where the old one is kept, and what of it did not come along. It is kept
// in the user folder from just before the new database takes the old one's
// place until the start has told it, so that a start cut short in between
// leaves it for the next start to tell. It names the new database file it
// was written of (its device and inode, which its rename keeps), and is
// told only of that file: a note of a start cut short before its new
// database took the old one's place, or of a file since replaced, is
// dropped, never told.
class UntoldSalvage {
public:
    std::string keptAs;
    bool nothingCarried = false;
    std::vector<GameSettings::LostRows> lost;

    // The note's name in the folder, a name of the game's own.
    static const char* fileName();
    // Writes the note of the database file at the path (whole, synced, over
    // whatever stands at its name). False, logged, when it could not be.
    bool write(const std::string& folder, const std::string& database) const;
    // The folder's note when it was written of the file now at the path (a
    // link followed); a note of another file, or one that cannot be read,
    // is removed (logged). Nothing when there is none: anything at its name
    // that is no regular file is no note, and stays.
    static std::optional<UntoldSalvage> read(const std::string& folder, const std::string& database);
    // Removes the note: its start has told it.
    static void remove(const std::string& folder);
};

} // namespace Plonko
