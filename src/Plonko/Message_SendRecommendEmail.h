#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Opens a mail composer recommending the game; the text goes into the body.
class Message_SendRecommendEmail : public Orvane::Message {
public:
    explicit Message_SendRecommendEmail(const std::string& text)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SEND_RECOMMEND_EMAIL), mText(text)
    {
    }

    std::string mText;
};

} // namespace Plonko
