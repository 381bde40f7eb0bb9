#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Saves a skin image to the photo library; the answer is Message_ExportMaterialToPhotosCompleted.
class Message_ExportMaterialToPhotos : public Orvane::Message {
public:
    explicit Message_ExportMaterialToPhotos(const std::string& path)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_EXPORT_SKIN_TO_PHOTOS), mPath(path)
    {
    }

    std::string mPath; // image file path
};

} // namespace Plonko
