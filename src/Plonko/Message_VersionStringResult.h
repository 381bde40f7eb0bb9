/*
 * Carries the answer to the plain MID_VERSION_REQUEST back as MID_VERSION_RESULT, with its own
 * copy of the text for the receiver to read.
 */
#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The application's version text.
class Message_VersionStringResult : public Orvane::Message {
public:
    explicit Message_VersionStringResult(const std::string& version)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_VERSION_RESULT), mVersion(version)
    {
    }

    std::string mVersion;
};

} // namespace Plonko
