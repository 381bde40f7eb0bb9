#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"

namespace Plonko {

// How a level run ended, with the level's record at that moment.
class Message_AnalyticsLevelEvent : public Orvane::Message {
public:
    enum EventType : std::int32_t {
        ET_WON = 0,
        ET_FOUND_SECRET = 1,
        ET_CAR_BROKEN = 2,
        ET_OUT_OF_BOUNDS = 3,
        ET_RETRY = 4,
        ET_EXIT = 5,
    };

    // Reads the four counts from the level's record (-1 each without one).
    Message_AnalyticsLevelEvent(const std::string& level, EventType eventType);

    std::string mLevel; // level file name
    std::int32_t mEventType;
    std::int32_t mTimesPlayed;
    std::int32_t mTimesFinished;
    std::int32_t mTimesSecretFound;
    std::int32_t mBestTime; // ms
};

} // namespace Plonko
