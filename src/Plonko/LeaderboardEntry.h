#pragma once

#include <string>

namespace Plonko {

// One leaderboard row; its rank is the key of the map that holds it.
class LeaderboardEntry {
public:
    std::string mPlayerName;
    // The score already formatted as a time.
    std::string mTimeText;
    std::string mGhostURL;
};

} // namespace Plonko
