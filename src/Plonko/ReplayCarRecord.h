#pragma once

#include <string>

namespace Plonko {

// The car record saved beside a replay (key.carinfo): a binary archive of the
// car file, the skin (its file name when built in, else the full path of the
// copy beside the replay) and the built-in flag, which every reader of a car
// record reads; then the level and the name the player gave, which let the
// replay be listed again from its own files when its row is lost. A record
// written before those two were added ends after the flag.
class ReplayCarRecord {
public:
    // The record a replay plays with when its own is missing.
    static ReplayCarRecord defaultCar();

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
