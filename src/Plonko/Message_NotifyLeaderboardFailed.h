#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A leaderboard request failed; a failure text containing "100" means the player is not registered.
class Message_NotifyLeaderboardFailed : public Orvane::Message {
public:
    Message_NotifyLeaderboardFailed(const std::string& failureText, const std::string& level)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_LEADERBOARD_FAILED), mFailureText(failureText), mLevel(level)
    {
    }

    std::string mFailureText;
    std::string mLevel;
};

} // namespace Plonko
