#pragma once

#include "Orvane/Messaging/MessageCategory.h"

namespace Orvane {

// Base of every message on the bus. Receivers recognise a message by its
// category and id and read the payload through the subclass the id implies.
// Senders build messages on the stack; the bus never copies or keeps one.
class Message {
public:
    Message(int category, int id) : mCategory(category), mID(id) {}
    virtual ~Message() = default;

    int getCategory() const { return mCategory; }
    int getID() const { return mID; }

    int mCategory; // one category bit (16 or 32)
    int mID;       // a PlonkoMessageID value
};

} // namespace Orvane
