#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Begins a picture document of that name.
class Message_StartExportPDF : public Orvane::Message {
public:
    explicit Message_StartExportPDF(const std::string& name)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_PDF_BEGIN), mName(name)
    {
    }

    std::string mName;
};

} // namespace Plonko
