#pragma once

#include <string>
#include <vector>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The news ticker's lines (possibly none); the sender fills the list.
class Message_NotifyNewsTickerStrings : public Orvane::Message {
public:
    Message_NotifyNewsTickerStrings() : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_NEWS_TICKER_STRINGS) {}

    std::vector<std::string> mStrings;
};

} // namespace Plonko
