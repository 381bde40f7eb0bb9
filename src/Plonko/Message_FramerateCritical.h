#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// While the last value is true (a level is running) the analytics service keeps off the network.
class Message_FramerateCritical : public Orvane::Message {
public:
    explicit Message_FramerateCritical(bool critical = false)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_FRAMERATE_CRITICAL), mCritical(critical)
    {
    }

    bool mCritical;
};

} // namespace Plonko
