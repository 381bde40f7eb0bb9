#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The answer to the rate-the-game prompt: "Yes", "No" or "RemindLater".
class Message_AnalyticsRateAppEvent : public Orvane::Message {
public:
    explicit Message_AnalyticsRateAppEvent(const std::string& answer)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_RATE_APP), mAnswer(answer)
    {
    }

    std::string mAnswer;
};

} // namespace Plonko
