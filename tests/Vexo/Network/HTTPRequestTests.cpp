// Asynchronous transfers: the order of callbacks, progress, status, cancel,
// and what may be spoken at all.
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "Vexo/Network/VexoHTTPRequestDelegate.h"

namespace HTTPRequestTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::pumpUntil;

namespace {

// Writes down every callback in order: "progress N", "done", "error",
// "finish", "fail".
class Recorder : public VexoHTTPRequestDelegate {
public:
    void httpRequestDidFinishLoading(VexoHTTPRequest&) override { events.push_back("finish"); }
    void httpRequestDidFailWithError(VexoHTTPRequest&, const std::string&) override { events.push_back("fail"); }
    void httpRequestChangedCompleteProgress(VexoHTTPRequest&, unsigned percent) override
    {
        events.push_back("progress " + std::to_string(percent));
    }
    // Tests wait for the delegate's last callback. "done" and "error" don't count as the end,
    // since "finish" or "fail" still follows them.
    bool ended() const
    {
        return !events.empty() && (events.back() == "finish" || events.back() == "fail");
    }

    std::vector<std::string> events;
};

// Delegate and target write into one recorder, which makes the order between the two kinds of
// callback visible. The recorder is a member of the fixture, so it outlives a request whose owner
// has let go of it.
class Transfers : public BackendFixture {
protected:
    std::shared_ptr<VexoHTTPRequest> start(const std::string& path)
    {
        auto request = VexoHTTPRequest::dataWithURL(peer->webHost() + path);
        request->setDelegate(&recorder);
        // The actions add "done" and "error", the delegate adds "finish" and "fail". Both are set
        // before startRequest(), so no callback is missed.
        request->setTarget([this](VexoHTTPRequest&) { recorder.events.push_back("done"); },
                           [this](VexoHTTPRequest&) { recorder.events.push_back("error"); });
        request->startRequest();
        return request;
    }

    std::vector<std::string> progressValues() const
    {
        std::vector<std::string> values;
        for (const std::string& e : recorder.events) {
            // "progress " has 9 characters; what follows is the bare number.
            if (e.compare(0, 9, "progress ") == 0) values.push_back(e.substr(9));
        }
        return values;
    }

    Recorder recorder;
};

} // namespace

TEST_F(Transfers, AKnownLengthReportsEachChangeOfTheWholePercentageOnce)
{
    // Four equal pieces seen one by one would give 0, 25, 50, 75, 100. The loop may take in
    // several pieces at once, so the test asks only for the two ends, a strict rise and at least
    // one value between.
    peer->answer("web", "size=1000 trickle=4 trickle_delay=0.15");
    auto request = start("/ghost.bin");
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    const auto progress = progressValues();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), "0");
    EXPECT_EQ(progress.back(), "100");
    // Strictly less, so a percentage reported twice fails the test.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LT(std::stoi(progress[i - 1]), std::stoi(progress[i]));
    // Pieces 0.15 s apart arrive apart: at least one step between.
    EXPECT_GE(progress.size(), 3u);
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "done");
    EXPECT_EQ(recorder.events.back(), "finish");
    EXPECT_EQ(request->data(), std::string(1000, 'x'));
    EXPECT_EQ(request->lastResponseCode(), 200);
    EXPECT_TRUE(request->determinateLength());
    EXPECT_FALSE(request->loading());
    // `failures` counts the failure notifications, which are separate from the callbacks; a
    // success must send none.
    EXPECT_EQ(failures, 0);
}

TEST_F(Transfers, AnUnknownLengthReportsZeroOnce)
{
    peer->answer("web", "size=3000 trickle=3 trickle_delay=0.1 no_length=1");
    auto request = start("/news");
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    // Without a length no percentage can be worked out: the single 0 marks the start, and no 100
    // is made up at the end.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 0", "done", "finish"}));
    EXPECT_EQ(request->data().size(), 3000u);
    EXPECT_FALSE(request->determinateLength());
}

TEST_F(Transfers, AnErrorStatusCompletesWithItsBodyAfterOneNotification)
{
    peer->answer("web", "status=404 format=raw body=not%20here");
    auto request = start("/missing");
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    // A 404 is a completed transfer, so the caller gets "done" and "finish" and has to look at
    // lastResponseCode() itself. What tells it from a 200 besides the code is the one failure
    // notification checked below.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 0", "progress 100", "done", "finish"}));
    EXPECT_EQ(request->lastResponseCode(), 404);
    EXPECT_EQ(request->data(), "not here");
    EXPECT_EQ(failures, 1);
}

TEST_F(Transfers, TransportFailuresReachTheErrorActionAndTheDelegate)
{
    // The first answer takes 2 seconds against a limit of 0.5. The second breaks off after 10 of
    // 100 bytes, with a limit of 60 seconds so that the break and not the time-out ends it.
    const std::pair<const char*, double> cases[] = {{"delay=2", 0.5}, {"size=100 drop_after=10", 60.0}};
    for (const auto& [answer, timeout] : cases) {
        VexoHTTPRequest::setTimeout(timeout);
        // Without this the "fail" of the first round would make ended() true at once in the
        // second.
        recorder.events.clear();
        failures = 0;
        peer->answer("web", answer);
        auto request = start("/slow");
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); })) << answer;
        // Progress may or may not have been reported before the failure, so only the last two
        // events are fixed.
        ASSERT_GE(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[recorder.events.size() - 2], "error") << answer;
        EXPECT_EQ(recorder.events.back(), "fail") << answer;
        EXPECT_FALSE(request->errorText().empty()) << answer;
        EXPECT_EQ(failures, 1) << answer;
    }
}

TEST_F(Transfers, CancelGivesNoCallbackAndTheRequestCanStartAgain)
{
    peer->answer("web", "size=2000 trickle=4 trickle_delay=0.2");
    auto request = start("/big");
    // Waits for the first event so that the cancel meets a transfer already under way.
    ASSERT_TRUE(pumpUntil([&] { return !recorder.events.empty(); }));
    request->cancelRequest();
    EXPECT_FALSE(request->loading());
    const auto before = recorder.events;
    // The condition is never true, so this simply runs the loop for a second. Four pieces 0.2 s
    // apart would have arrived by then, and a callback after the cancel would show up.
    pumpUntil([] { return false; }, 1.0);
    EXPECT_EQ(recorder.events, before);
    EXPECT_EQ(failures, 0);

    // Dropped by its owner right after the start, it lives until it ends.
    recorder.events.clear();
    start("/again");
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.events.back(), "finish");
}

TEST(TransferAddresses, OnlyHttpsAndLoopbackHttpAreSpoken)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.net/x", true},
        {"https://api.example.net:8443/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.3.2.1/x", true},
        {"http://localhost:1/x", true},
        {"http://[::1]:80/x", true},
        {"http://api.example.net/x", false},
        {"http://127.0.0.1.evil.net/x", false},
        {"http://10.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::HttpClient::isAllowedURL(c.url), c.allowed) << c.url;

    // A refused address fails through the ordinary failure path.
    Recorder recorder;
    auto request = VexoHTTPRequest::dataWithURL("http://example.net/x");
    request->setDelegate(&recorder);
    request->startRequest();
    // startRequest() doesn't call back from within itself, even when the address is refused at
    // once. The failure comes through the main loop, so a caller can finish its own setup first.
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended(); })) << "the refused request never failed";
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"fail"}));
}

} // namespace HTTPRequestTests
