#pragma once

#include <string>

namespace Plonko {

// What to load for one ghost car of the next level.
class GhostCarDescription {
public:
    // A ghost file pair on the device (true) or a downloaded package (false).
    bool mLocal = true;
    // Local: the ".carreplay" file; downloaded: the package (a zip archive).
    std::string mFile;
    // The friend's name, or GameSettings::UserName for the player's own ghost.
    std::string mName;
    // Downloaded: the metadata file.
    std::string mMetaDataFile;
    // Time of the ghost's run, when known.
    float mBestTime = 10000000.0f;
};

} // namespace Plonko
