/*
 * Checks how a message sent through the shared BroadcastManager reaches the registered receivers.
 * Recorder objects write what they get to one journal, so a single list shows who was reached and
 * in what order. A hook run from inside a delivery lets the tests send, add or delete receivers
 * halfway through it. Since the manager outlives the tests, the fixture compares receiver counts
 * with a baseline instead of zero.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"

namespace BroadcastManagerTests {

using Orvane::BroadcastManager;
using Orvane::Message;
using Orvane::MessageReceiver;

namespace {

std::vector<std::string> gJournal;

// Writes "name:id" to the journal and answers with its own rule.
class Recorder : public MessageReceiver {
public:
    Recorder(const std::string& name, int mask, bool consume = false)
        : MessageReceiver(mask), mName(name), mConsume(consume)
    {
    }
    bool messageRx(const Message& msg) override
    {
        gJournal.push_back(mName + ":" + std::to_string(msg.mID));
        // The hook may delete this receiver: read the answer first and keep
        // the hook itself outside the receiver.
        const bool consume = mConsume;
        const std::function<void(const Message&)>* hook = mHook;
        if (hook != nullptr && *hook) (*hook)(msg);
        return consume;
    }
    std::string mName;
    bool mConsume;
    // Not owned: the function must outlive the deliveries that use it. As it lives outside the
    // receiver, deleting the receiver does not destroy the function that is still running.
    const std::function<void(const Message&)>* mHook = nullptr;
};

class BroadcastManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gJournal.clear();
        mBaseline = BroadcastManager::getInstancePtr()->getReceiverCount();
    }
    // Runs after the locals of the test body are gone, so a Recorder whose destruction left it
    // registered would show up here as a higher count.
    void TearDown() override { EXPECT_EQ(BroadcastManager::getInstancePtr()->getReceiverCount(), mBaseline); }
    void send(int category, int id) { BroadcastManager::getInstancePtr()->messageTx(Message(category, id)); }
    std::size_t mBaseline = 0;
};

} // namespace

TEST_F(BroadcastManagerTest, MasksOrderAndConsumption)
{
    // 63 is 1+2+4+8+16+32, so this mask covers categories 16 and 32 but not 64.
    Recorder forwarder("fwd", 63);
    Recorder screenA("a", 16);
    Recorder screenB("b", 16);

    send(32, 1);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"fwd:1"})) << "analytics reach only the forwarder";

    gJournal.clear();
    send(16, 2);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"fwd:2", "a:2", "b:2"}));

    gJournal.clear();
    // Message 3 now ends at a: b has the same mask and comes later, so it gets nothing.
    screenA.mConsume = true;
    send(16, 3);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"fwd:3", "a:3"}));

    gJournal.clear();
    send(64, 4);
    EXPECT_TRUE(gJournal.empty()) << "no receiver listens to category 64";
}

TEST_F(BroadcastManagerTest, NoReceiversAndUnknownRemoval)
{
    send(16, 1);
    EXPECT_TRUE(gJournal.empty());
    Recorder a("a", 16);
    const std::size_t count = BroadcastManager::getInstancePtr()->getReceiverCount();
    // The journal's address stands for a receiver that was never registered. Neither it nor null
    // may change the count.
    BroadcastManager::getInstancePtr()->_removeReceiver(reinterpret_cast<MessageReceiver*>(&gJournal));
    BroadcastManager::getInstancePtr()->_removeReceiver(nullptr);
    EXPECT_EQ(BroadcastManager::getInstancePtr()->getReceiverCount(), count);
}

TEST_F(BroadcastManagerTest, NestedSendIsDeliveredAtOnce)
{
    Recorder platform("platform", 63);
    Recorder screen("screen", 16);
    // The platform answers request 4 with message 3 from inside the delivery.
    const std::function<void(const Message&)> answer = [this](const Message& m) {
        // The test on the id ends the recursion: message 3 reaches the platform too, and without
        // the test it would be answered with another 3 without end.
        if (m.mID == 4) send(16, 3);
    };
    platform.mHook = &answer;
    send(16, 4);
    EXPECT_EQ(gJournal,
              (std::vector<std::string>{"platform:4", "platform:3", "screen:3", "screen:4"}));
}

TEST_F(BroadcastManagerTest, ReceiverAddedDuringDeliveryIsOfferedTheSameMessage)
{
    Recorder first("first", 16);
    std::unique_ptr<Recorder> late;
    const std::function<void(const Message&)> spawn = [&late](const Message&) {
        if (!late) late = std::make_unique<Recorder>("late", 16);
    };
    first.mHook = &spawn;
    send(16, 7);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"first:7", "late:7"}));
}

TEST_F(BroadcastManagerTest, RemovalDuringDeliveryIsSafe)
{
    auto a = std::make_unique<Recorder>("a", 16);
    auto b = std::make_unique<Recorder>("b", 16);
    auto c = std::make_unique<Recorder>("c", 16);
    // b deletes itself and a (already served); c must still be reached exactly once.
    const std::function<void(const Message&)> removeServed = [&](const Message&) {
        // At this point b's own messageRx is still on the call stack. With a and b gone, c moves
        // from third to first in the order of registration, so a position kept from before would
        // miss it.
        a.reset();
        b.reset();
    };
    b->mHook = &removeServed;
    send(16, 5);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:5", "b:5", "c:5"}));

    // c deletes a receiver not yet reached: it is skipped.
    auto d = std::make_unique<Recorder>("d", 16);
    const std::function<void(const Message&)> removeLater = [&](const Message&) { d.reset(); };
    c->mHook = &removeLater;
    gJournal.clear();
    send(16, 6);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"c:6"}));
    // c goes while removeLater, which its hook points to, still exists.
    c.reset();
}

} // namespace BroadcastManagerTests
