#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The outcome of a skin export; on failure the platform's error text.
class Message_ExportMaterialToPhotosCompleted : public Orvane::Message {
public:
    Message_ExportMaterialToPhotosCompleted()
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_EXPORT_SKIN_DONE)
    {
    }

    bool mSuccess = true;
    std::string mErrorText;
};

} // namespace Plonko
