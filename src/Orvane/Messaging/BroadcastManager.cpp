#include "Orvane/Messaging/BroadcastManager.h"

#include <algorithm>

#include "Orvane/Messaging/MessageReceiver.h"

namespace Orvane {

BroadcastManager* BroadcastManager::getInstancePtr()
{
    // Lives until the program ends, so receivers destroyed at exit still find it.
    static BroadcastManager* sInstance = new BroadcastManager();
    return sInstance;
}

void BroadcastManager::messageTx(const Message& msg)
{
    ++mDeliveryDepth;
    // The length is read again after every delivery: receivers added meanwhile are reached.
    for (std::size_t i = 0; i < mReceivers.size(); ++i) {
        MessageReceiver* r = mReceivers[i];
        if (r == nullptr || (r->mCategoryMask & msg.mCategory) == 0) continue;
        if (r->messageRx(msg)) break;
    }
    --mDeliveryDepth;
    if (mDeliveryDepth == 0 && mHasBlanks) _compact();
}

void BroadcastManager::_addReceiver(MessageReceiver* r)
{
    mReceivers.push_back(r);
}

void BroadcastManager::_removeReceiver(MessageReceiver* r)
{
    const auto it = std::find(mReceivers.begin(), mReceivers.end(), r);
    if (it == mReceivers.end() || r == nullptr) return;
    if (mDeliveryDepth > 0) {
        // A walk is running over this list: keep the indices stable.
        *it = nullptr;
        mHasBlanks = true;
    } else {
        mReceivers.erase(it);
    }
}

std::size_t BroadcastManager::getReceiverCount() const
{
    return static_cast<std::size_t>(std::count_if(mReceivers.begin(), mReceivers.end(),
                                                  [](const MessageReceiver* r) { return r != nullptr; }));
}

void BroadcastManager::_compact()
{
    mReceivers.erase(std::remove(mReceivers.begin(), mReceivers.end(), nullptr), mReceivers.end());
    mHasBlanks = false;
}

} // namespace Orvane
