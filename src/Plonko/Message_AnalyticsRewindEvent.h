/*
 * Carries the outcome of the rewind chooser and the level name as one analytics message.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The rewind-point chooser was left with or without rewinding.
class Message_AnalyticsRewindEvent : public Orvane::Message {
public:
    enum EventType : std::int32_t {
        ET_EXITED_WITHOUT_USING = 0,
        // The values skip 1, so the number is neither a bool nor a gapless index: a rewind is
        // stored as 2.
        ET_REWINDED = 2,
    };

    Message_AnalyticsRewindEvent(EventType eventType, const std::string& level)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_REWIND), mEventType(eventType),
          mLevel(level)
    {
    }

    std::int32_t mEventType;
    std::string mLevel;
};

} // namespace Plonko
