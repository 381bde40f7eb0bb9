/*
 * Logs each delivered message, then lets the scripted answer for its ID, if there is one, decide
 * whether it is consumed.
 */
#include "FakePlatform.h"

#include <algorithm>

#include "Orvane/Messaging/MessageCategory.h"

namespace PlonkoTest {

FakePlatform::FakePlatform() : Orvane::MessageReceiver(Orvane::MC_ALL) {}

int FakePlatform::count(int id) const
{
    return static_cast<int>(
        std::count_if(mRequests.begin(), mRequests.end(), [id](const Request& r) { return r.id == id; }));
}

bool FakePlatform::messageRx(const Orvane::Message& msg)
{
    // Logged before the answer runs, so count() inside an answer includes the current message.
    mRequests.push_back({msg.getCategory(), msg.getID()});
    const auto answer = mAnswers.find(msg.getID());
    if (answer == mAnswers.end()) return false;
    // A copy: the answer may replace its own script entry.
    const Answer reply = answer->second;
    return reply(msg);
}

} // namespace PlonkoTest
