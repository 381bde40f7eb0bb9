/*
 * Carries one reachability flag as a platform message.
 */
#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Whether the network is reachable.
class Message_NotifyNetworkConnection : public Orvane::Message {
public:
    // Built without an argument it reports an unreachable network, so a sender must pass true to
    // announce a connection.
    explicit Message_NotifyNetworkConnection(bool reachable = false)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_NETWORK_STATUS), mNetworkReachable(reachable)
    {
    }

    bool mNetworkReachable;
};

} // namespace Plonko
