#pragma once

#include <functional>
#include <map>
#include <vector>

#include "Orvane/Messaging/MessageReceiver.h"

namespace PlonkoTest {

// Stands in for the platform layer on the message bus: registered with the
// full mask (construct it before any other receiver so it sees every message
// first), it records every message and answers from a script. An answer runs
// inside the delivery, so it can broadcast a reply synchronously, as the real
// platform does for its synchronous requests.
class FakePlatform : public Orvane::MessageReceiver {
public:
    struct Request {
        int category;
        int id;
    };
    // Returns true to consume the message (no later receiver sees it).
    using Answer = std::function<bool(const Orvane::Message&)>;

    FakePlatform();

    // Replaces the script entry for a message id.
    void answer(int id, Answer reply) { mAnswers[id] = std::move(reply); }
    void clear() { mRequests.clear(); }

    const std::vector<Request>& requests() const { return mRequests; }
    int count(int id) const;

    bool messageRx(const Orvane::Message& msg) override;

private:
    std::vector<Request> mRequests;
    std::map<int, Answer> mAnswers;
};

} // namespace PlonkoTest
