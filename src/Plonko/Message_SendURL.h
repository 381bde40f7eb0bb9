#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// A URL for the platform layer; the sender's id says what to do with it:
// MID_OPEN_URL opens it outside the game, MID_DOWNLOAD_GHOST downloads a ghost.
class Message_SendURL : public Orvane::Message {
public:
    Message_SendURL(const std::string& url, QuivoConstant::PlonkoMessageID id)
        : Orvane::Message(Orvane::MC_PLATFORM, id), mURL(url)
    {
    }

    std::string mURL;
};

} // namespace Plonko
