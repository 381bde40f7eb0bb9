#pragma once

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Lets the player pick a photo to import as a skin (answer: Message_ImportMaterialWithImg).
// The rectangle of the pressed button, in screen points with x and y its
// top-left corner, anchors the picker; all zero when the sender gives none.
class Message_ShowImportMaterialRequest : public Orvane::Message {
public:
    Message_ShowImportMaterialRequest() : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_IMPORT_SKIN_REQUEST) {}
    Message_ShowImportMaterialRequest(float x, float y, float width, float height)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_IMPORT_SKIN_REQUEST), mX(x), mY(y), mWidth(width),
          mHeight(height)
    {
    }

    float mX = 0.0f;
    float mY = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

} // namespace Plonko
