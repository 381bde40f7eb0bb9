#pragma once

#include <cstdint>
#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A main-menu block was touched.
class Message_AnalyticsMainMenuEvent : public Orvane::Message {
public:
    Message_AnalyticsMainMenuEvent(const std::string& buttonText, std::int32_t buttonID)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_MAIN_MENU), mButtonText(buttonText), mButtonID(buttonID)
    {
    }

    std::string mButtonText;
    std::int32_t mButtonID; // the block's action id
};

} // namespace Plonko
