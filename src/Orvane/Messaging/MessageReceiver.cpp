/*
 * Ties a receiver's place on the bus to its lifetime; the base handler consumes nothing, so later
 * receivers still get the message.
 */
#include "Orvane/Messaging/MessageReceiver.h"

#include "Orvane/Messaging/BroadcastManager.h"

namespace Orvane {

MessageReceiver::MessageReceiver(int categoryMask) : mCategoryMask(categoryMask)
{
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

MessageReceiver::~MessageReceiver()
{
    BroadcastManager::getInstancePtr()->_removeReceiver(this);
}

bool MessageReceiver::messageRx(const Message&)
{
    return false;
}

} // namespace Orvane
