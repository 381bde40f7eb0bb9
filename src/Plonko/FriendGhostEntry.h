#pragma once

#include <cstdint>
#include <string>

namespace Plonko {

// The friend's ghost known for one level.
class FriendGhostEntry {
public:
    std::string mURL;
    std::string mFriendName;
    // The listed ghost is the player's own.
    bool mIsMe = false;
    // When the entry was stored, seconds since 1970.
    std::int32_t mTimeStamp = 0;
};

} // namespace Plonko
