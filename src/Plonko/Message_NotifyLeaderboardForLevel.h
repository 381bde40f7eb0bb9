#pragma once

#include <map>
#include <memory>

#include "Orvane/Messaging/Message.h"
#include "Plonko/LeaderboardEntry.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A level's leaderboard: list key (1 friends, 0 everybody) -> rank -> row.
class Message_NotifyLeaderboardForLevel : public Orvane::Message {
public:
    using Leaderboards = std::map<int, std::multimap<unsigned int, LeaderboardEntry>>;

    // The message shares ownership of the result with its sender.
    explicit Message_NotifyLeaderboardForLevel(const std::shared_ptr<Leaderboards>& result)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_LEADERBOARD_RESULT), mResult(result)
    {
    }

    std::shared_ptr<Leaderboards> mResult;
};

} // namespace Plonko
