#pragma once

#include <string>

namespace Plonko {

// The car record saved beside a replay (key.carinfo): a binary archive of the
// car file, the skin (its file name when built in, else the place of the
// picture's copy beside the replay in the user folder, "Replays/12.png")
// and the built-in flag, which every reader of a car record reads; then the
// level and the name the player gave, which let the replay be listed again
// from its own files when its row is lost. A record written before those
// two were added ends after the flag. A best-time ghost's car record has the
// first three alone, and names its picture the same way.
class ReplayCarRecord {
public:
    // The record a replay plays with when its own is missing.
    static ReplayCarRecord defaultCar();

    // A painted skin's picture as a car record names it: by its place in
    // the user folder, so that a folder moved or restored elsewhere keeps
    // its paint. "" for a picture outside the folder.
    static std::string picturePlace(const std::string& userFolder, const std::string& picture);
    // Where the picture a car record names lies in the user folder: its
    // place there, or, in a record from before places (a path of the
    // folder where it lay then), the place of the same name in the folder
    // of the user folder's that held it. "" for a name that leads to no
    // place of the folder's: nothing outside it is read.
    static std::string pictureIn(const std::string& userFolder, const std::string& recorded);

    // Whole or not at all (BinaryOutputFile); false, logged, on a failure,
    // and then systemError, when given, gets the errno of the call the
    // system refused (0 where none was).
    bool write(const std::string& path, int* systemError = nullptr) const;
    // False when the file is missing, not a regular file, too large for a
    // record or not a record; the fields read so far are then unreliable.
    bool read(const std::string& path);

    std::string mCarFile;
    std::string mSkin;
    bool mBuiltIn = true;
    // Empty in a record from before they were kept.
    std::string mLevelName;
    std::string mReplayName;
};

} // namespace Plonko
