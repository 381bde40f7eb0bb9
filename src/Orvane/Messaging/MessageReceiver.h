#pragma once

#include "Orvane/Messaging/Message.h"

namespace Orvane {

// A listener on the bus: registered for its whole life, from construction to
// destruction, and offered every message whose category shares a bit with its mask.
class MessageReceiver {
public:
    explicit MessageReceiver(int categoryMask);
    virtual ~MessageReceiver();

    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // True when the message is consumed: no later receiver sees it.
    virtual bool messageRx(const Message& msg);

    int getCategoryMask() const { return mCategoryMask; }

    int mCategoryMask;
};

} // namespace Orvane
