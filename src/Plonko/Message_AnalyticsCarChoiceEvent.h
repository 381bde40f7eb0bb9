/*
 * Packs a car name and the three fields of its skin into one analytics message.
 */
#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// The car and skin the player left the car chooser with.
class Message_AnalyticsCarChoiceEvent : public Orvane::Message {
public:
    Message_AnalyticsCarChoiceEvent(const std::string& car, const MaterialInfo& material)
        : Orvane::Message(Orvane::MC_ANALYTICS, QuivoConstant::MID_ANALYTICS_CAR_CHOICE), mCar(car),
          mMaterialFilename(material.mFilename), mMaterialBuiltIn(material.mBuiltIn),
          mMaterialEditable(material.mEditable)
    {
    }

    std::string mCar;
    // The skin's fields are copied one by one, so the message stays valid after the MaterialInfo
    // it was built from is gone.
    std::string mMaterialFilename;
    bool mMaterialBuiltIn;
    bool mMaterialEditable;
};

} // namespace Plonko
