#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Whether the player is logged in to the social network.
class Message_NotifyFacebookLogin : public Orvane::Message {
public:
    explicit Message_NotifyFacebookLogin(bool loggedIn = false)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SOCIAL_LOGIN_STATE), mLoggedIn(loggedIn)
    {
    }

    bool mLoggedIn;
};

} // namespace Plonko
