/*
 * Carries a level name, what was done with its replay and an in-game flag as one analytics
 * message.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A replay was watched, saved or exported as a picture document.
class Message_AnalyticsReplayEvent : public Orvane::Message {
public:
    enum EventType : std::int32_t {
        ET_WATCHED = 0,
        ET_SAVED = 1,
        ET_EXPORTED_FLIPBOOK = 2,
    };

    Message_AnalyticsReplayEvent(const std::string& level, EventType eventType, bool inGame)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_REPLAY), mLevel(level),
          mEventType(eventType), mInGame(inGame)
    {
    }

    std::string mLevel;
    // Holds the EventType as a plain number; the enum's type is the same width, so
    // ET_EXPORTED_FLIPBOOK arrives as 2.
    std::int32_t mEventType;
    bool mInGame;
};

} // namespace Plonko
