#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Asks the platform layer for a line of text; the answer comes as Message_TextResult.
class Message_TextRequest : public Orvane::Message {
public:
    Message_TextRequest(const std::string& prompt, const std::string& defaultText)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_TEXT_REQUEST), mPrompt(prompt), mDefaultText(defaultText)
    {
    }

    std::string mPrompt; // already translated
    std::string mDefaultText;
};

} // namespace Plonko
