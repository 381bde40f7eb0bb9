#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The image the player picked, stored for import as a skin.
class Message_ImportMaterialWithImg : public Orvane::Message {
public:
    explicit Message_ImportMaterialWithImg(const std::string& filename)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_IMPORT_SKIN_DONE), mFilename(filename)
    {
    }

    std::string mFilename;
};

} // namespace Plonko
