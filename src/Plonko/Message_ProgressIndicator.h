#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Shows or hides the platform layer's busy indicator.
class Message_ProgressIndicator : public Orvane::Message {
public:
    explicit Message_ProgressIndicator(bool show = false)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_PROGRESS_INDICATOR), mShow(show)
    {
    }

    bool mShow;
};

} // namespace Plonko
