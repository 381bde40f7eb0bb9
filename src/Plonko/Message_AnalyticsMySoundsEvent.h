#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The custom-sound list was entered ("NONE") or a sound is being recorded (its name, such as "HIT").
class Message_AnalyticsMySoundsEvent : public Orvane::Message {
public:
    enum EventType : std::int32_t {
        ET_ENTERED_FEATURE = 0,
        ET_RECORDED_SOUND = 1,
    };

    Message_AnalyticsMySoundsEvent(EventType eventType, const std::string& soundName)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_MY_SOUNDS), mEventType(eventType),
          mSoundName(soundName)
    {
    }

    std::int32_t mEventType;
    std::string mSoundName;
};

} // namespace Plonko
