#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Asks for a level's leaderboard (answer 37 or 38, or 32 with false while offline).
class Message_RequestLeaderboardForLevel : public Orvane::Message {
public:
    explicit Message_RequestLeaderboardForLevel(const std::string& level)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_LEADERBOARD_REQUEST), mLevel(level)
    {
    }

    std::string mLevel; // level file name
};

} // namespace Plonko
