#pragma once

#include <cstdint>

#include "Orvane/Messaging/Message.h"

namespace Plonko {

// A skin was made, edited or deleted, with the number of the player's own skins.
class Message_AnalyticsCarSkinEvent : public Orvane::Message {
public:
    enum EventType : std::int32_t {
        ET_CREATED_NEW = 0,
        ET_EDITED_EXISTING = 1,
        ET_DELETED = 2,
    };

    // Counts the CarMaterialInfo rows that are not built in (0 on a database error).
    explicit Message_AnalyticsCarSkinEvent(EventType eventType);

    std::int32_t mEventType;
    std::int32_t mCustomSkinCount;
};

} // namespace Plonko
