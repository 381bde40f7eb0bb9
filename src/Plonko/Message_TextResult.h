#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The text the player entered, or the signed-in player's alias.
class Message_TextResult : public Orvane::Message {
public:
    explicit Message_TextResult(const std::string& text)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_TEXT_RESULT), mText(text)
    {
    }

    std::string mText;
};

} // namespace Plonko
