#pragma once

#include <vector>

#include "Orvane/Messaging/Message.h"

namespace Orvane {

class MessageReceiver;

// The message bus: synchronous delivery in registration order to every
// receiver whose mask shares a bit with the message's category, until one
// consumes it. Main thread only.
class BroadcastManager {
public:
    static BroadcastManager* getInstancePtr();

    void messageTx(const Message& msg);

    // Appends r; no test for duplicates. Receivers added during a delivery are
    // offered that message too when the walk reaches them.
    void _addReceiver(MessageReceiver* r);
    // Removes the first entry equal to r; nothing when it is not registered.
    // Safe during a delivery: the entry is blanked and compacted afterwards.
    void _removeReceiver(MessageReceiver* r);

    // Registered receivers, in order.
    std::size_t getReceiverCount() const;

private:
    BroadcastManager() = default;
    void _compact();

    std::vector<MessageReceiver*> mReceivers;
    int mDeliveryDepth = 0;
    bool mHasBlanks = false;
};

} // namespace Orvane
