#pragma once

#include <cstdint>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A ghost race started: one int after the base fields.
class Message_AnalyticsRaceGhostEvent : public Orvane::Message {
public:
    explicit Message_AnalyticsRaceGhostEvent(std::int32_t ghostType)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_RACE_GHOST), mGhostType(ghostType)
    {
    }

    std::int32_t mGhostType; // 1 a ghost of the global leaderboard, other the friend list
};

} // namespace Plonko
