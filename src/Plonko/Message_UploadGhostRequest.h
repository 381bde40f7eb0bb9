/*
 * Holds what one ghost upload needs in members of its own, so the sender's strings may go once the
 * message is built.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Uploads a ghost package: the metadata file first, then the zipped ghost.
class Message_UploadGhostRequest : public Orvane::Message {
public:
    // Six string arguments in a row mean a swapped pair still compiles; keep to level, car, the
    // two paths, then the two hashes.
    Message_UploadGhostRequest(const std::string& level, const std::string& car, const std::string& metaDataPath,
                               const std::string& ghostDataPath, const std::string& levelHash,
                               const std::string& carHash, std::int32_t bestTime)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_UPLOAD_GHOST), mLevel(level), mCar(car),
          mMetaDataPath(metaDataPath), mGhostDataPath(ghostDataPath), mLevelHash(levelHash), mCarHash(carHash),
          mBestTime(bestTime)
    {
    }

    std::string mLevel;
    std::string mCar;
    // Only the path is copied, so the file must still exist when the upload reads it.
    std::string mMetaDataPath;
    std::string mGhostDataPath;
    std::string mLevelHash;
    std::string mCarHash;
    std::int32_t mBestTime; // ms
};

} // namespace Plonko
