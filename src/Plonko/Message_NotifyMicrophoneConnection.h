/*
 * Carries one availability flag as a platform message.
 */
#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Whether a microphone is available.
class Message_NotifyMicrophoneConnection : public Orvane::Message {
public:
    // Built without an argument it reports no microphone; explicit keeps a bare bool from turning
    // into a message.
    explicit Message_NotifyMicrophoneConnection(bool available = false)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_MICROPHONE_STATUS), mMicrophoneAvailable(available)
    {
    }

    bool mMicrophoneAvailable;
};

} // namespace Plonko
