// The analytics manager and its persistent queue against the loopback peer,
// which checks the analytics signature on its own.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/FakeClock.h"
#include "Platform/TimerQueue.h"
#include "Platform/UserDefaults.h"
#include "Vexo/Analytics/VexoAnalytics.h"
#include "Vexo/Analytics/VexoAnalyticsCalls.h"
#include "Vexo/Network/BackendFixture.h"
#include "support/TempFolder.h"

namespace AnalyticsQueueTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::LoggedRequest;
using BackendTestSupport::pumpUntil;
using Platform::PropertyList;

namespace {

// Runs the analytics manager against the peer on a clock that moves only when a test advances it.
// The members depend on their order: defaults takes its path from folder, and timers refers to
// clock, so folder and clock must stay declared ahead of them.
class Analytics : public BackendFixture {
protected:
    void TearDown() override
    {
        // The manager was given pointers to defaults and timers, so it is shut down while they
        // still exist and before the base class resets the settings and stops the peer.
        VexoAnalytics::shutdown();
        BackendFixture::TearDown();
    }

    VexoAnalytics* start()
    {
        VexoAnalytics::Environment env;
        env.defaults = &defaults;
        env.timers = &timers;
        // Nothing in the fixture creates this folder; a test that plants a queue file must create
        // it first.
        env.cachesPath = folder.file("Caches/deep");
        env.networkStatus = [] { return 2; };
        env.appVersion = "7";
        auto* manager = VexoAnalytics::initWithAppKey(BackendPeer::kAnalyticsKey, BackendPeer::kAnalyticsSecret, env);
        if (manager != nullptr) manager->applicationDidFinishLaunching();
        // Lets the app_start call finish, so a test that then turns the network off begins with
        // that call already answered.
        settle();
        return manager;
    }

    // A time-out is not reported here; it shows up as a wrong count or a non-empty queue in the
    // checks that follow.
    static void settle() { pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; }, 10.0); }

    std::vector<LoggedRequest> analyticsCalls()
    {
        std::vector<LoggedRequest> found;
        for (auto& r : peer->log()) {
            if (r.host == "analytics") found.push_back(r);
        }
        return found;
    }

    // Must name the same folder as cachesPath in start(), or the checks for the file's existence
    // look in the wrong place.
    std::string filePath() const { return folder.file("Caches/deep/analyticsQueue.plist"); }

    TestSupport::TempFolder folder;
    Platform::UserDefaults defaults{folder.file("defaults.plist")};
    Platform::FakeClock clock{0, Platform::Clock::TimeBase{1, 1000000000}};
    Platform::TimerQueue timers{clock};
};

} // namespace

TEST(AnalyticsCallsTest, TimeTextOffsets)
{
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so 126 and 11 give December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 3;
    t.tm_hour = 4;
    t.tm_min = 5;
    t.tm_sec = 6;
    // The offset is in plain seconds, filled with zeros to five characters: 3600 becomes 03600,
    // while -18000 is already longer and stays as it is.
    EXPECT_EQ(VexoAnalyticsCalls::UTCTimeString(t, 3600, "CET"), "2026-12-03 04:05:06 03600 (CET)");
    EXPECT_EQ(VexoAnalyticsCalls::UTCTimeString(t, -18000, "EST"), "2026-12-03 04:05:06 -18000 (EST)");
}

TEST_F(Analytics, EventsAreSignedSentAndRemovedOnOk)
{
    auto* manager = start();
    ASSERT_NE(manager, nullptr);
    PropertyList context = PropertyList::dictionary();
    context.set("Level", PropertyList::text("a \"b\""));
    manager->logAnalyticsEvent("Level", context);
    // An event without a name is still sent, under the method "nil_scope" looked up below.
    manager->logAnalyticsEvent("", PropertyList::dictionary());
    settle();
    const auto sent = analyticsCalls();
    // app_start, "Level" and the unnamed event. The assertion also guarantees that sent[0] exists
    // for the fallback in byMethod.
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.sig, "ok") << r.errors;
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.field("onlineflag"), "2");
        EXPECT_FALSE(r.hasField("format"));
    }
    // The transfers run side by side, so the peer may see them in any order.
    auto byMethod = [&sent](const std::string& method) {
        for (const auto& r : sent) {
            if (r.field("method") == method) return r;
        }
        ADD_FAILURE() << "no call " << method;
        return sent[0];
    };
    EXPECT_EQ(byMethod("app_start").field("VexoLibVersion"), "2.00");
    // The text is compared exactly: quotes inside a value are escaped, and two spaces stand before
    // the closing brace.
    EXPECT_EQ(byMethod("Level").field("data"), "{ \"Level\" : \"a \\\"b\\\"\"  }");
    EXPECT_TRUE(byMethod("nil_scope").hasField("method"));
    EXPECT_TRUE(manager->connection().queue().empty());

    // Restricted tracking keeps game events home; app_end goes once.
    manager->setRestrictedTracking(true);
    // The peer's log was not cleared, so the earlier three calls still count; the fourth is
    // app_end, which shows that "Hidden" and the second terminate added nothing.
    manager->logAnalyticsEvent("Hidden", context);
    manager->applicationWillTerminate();
    manager->applicationWillTerminate();
    settle();
    const auto later = analyticsCalls();
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[3].field("method"), "app_end");
}

TEST_F(Analytics, SameSecondTwiceIsSentButQueuedOnce)
{
    // With the time frozen, the two "Twice" events below carry the same second.
    // BackendFixture::TearDown puts the normal time source back.
    VexoBackendConnection::setTimeSource([] { return 1700000000.0; });
    auto* manager = start();
    manager->setCanUseNetwork(false);
    manager->logAnalyticsEvent("Twice", PropertyList::dictionary());
    manager->logAnalyticsEvent("Twice", PropertyList::dictionary());
    // app_start (sent before posting was stopped) and one "Twice".
    EXPECT_EQ(manager->connection().queue().size(), 1u);
    // Posting has to be allowed again before the flush, which is what empties the queue here.
    manager->setCanUseNetwork(true);
    manager->flushAnalyticsQueue();
    settle();
    EXPECT_TRUE(manager->connection().queue().empty());
}

TEST_F(Analytics, QueueSurvivesARestartAndIsResentAsSigned)
{
    std::string savedSig;
    {
        auto* manager = start();
        manager->setCanUseNetwork(false);
        manager->logAnalyticsEvent("Offline", PropertyList::dictionary());
        // The signature is kept from the queued call, to be compared with the one the peer
        // receives after the restart.
        savedSig = manager->connection().queue().back()->params().at("api_sig").value;
        // Going to the background queues an app_background call of its own and writes the queue to
        // the file.
        manager->applicationDidEnterBackground();
        ASSERT_TRUE(std::filesystem::exists(filePath()));
        // Drops the manager held in memory, so the next start() can get the old calls only from
        // the file.
        VexoAnalytics::shutdown();
    }
    // Forgets the first session's app_start, leaving the one from the second session to be
    // counted.
    peer->clear();
    start();
    // The saved calls go at once, exactly as they were signed; the file is gone.
    // The transfers run side by side, so the peer may see them in any order.
    const auto sent = analyticsCalls();
    std::vector<std::string> methods;
    std::string offlineSig;
    for (const auto& r : sent) {
        methods.push_back(r.field("method"));
        if (methods.back() == "Offline") offlineSig = r.field("api_sig");
        EXPECT_EQ(r.sig, "ok");
    }
    std::sort(methods.begin(), methods.end());
    // Sorting is by byte value, so the capital O comes before the lower-case names.
    EXPECT_EQ(methods, (std::vector<std::string>{"Offline", "app_background", "app_start"}));
    EXPECT_EQ(offlineSig, savedSig);
    EXPECT_FALSE(std::filesystem::exists(filePath()));
}

TEST_F(Analytics, ForegroundInTheSameRunFlushesAfterThreeSeconds)
{
    auto* manager = start();
    manager->setCanUseNetwork(false);
    manager->logAnalyticsEvent("Held", PropertyList::dictionary());
    manager->applicationDidEnterBackground();
    manager->setCanUseNetwork(true);
    // Counts from here on: one for app_foreground, then three once "Held" and app_background have
    // followed.
    peer->clear();
    manager->applicationWillEnterForeground();
    settle();
    EXPECT_FALSE(std::filesystem::exists(filePath()));
    // app_foreground itself is sent at once; the held calls wait for the timer.
    EXPECT_EQ(analyticsCalls().size(), 1u);
    // Stops one millisecond short of the three seconds, so a timer that fires early is caught; the
    // later step of 0.001 reaches the limit.
    clock.advance(2.999);
    timers.runDue();
    settle();
    EXPECT_EQ(analyticsCalls().size(), 1u);
    clock.advance(0.001);
    timers.runDue();
    settle();
    EXPECT_EQ(analyticsCalls().size(), 3u);
    EXPECT_TRUE(manager->connection().queue().empty());
}

TEST_F(Analytics, AnotherSessionsFileOverTheCapIsDropped)
{
    std::filesystem::create_directories(folder.file("Caches/deep"));
    // The first size is one byte over the cap; the second is well under it, but five x characters
    // are no property list. Both files must be deleted without adding a call.
    for (const std::size_t size : {VexoPersistentAnalyticsConnection::kMaxFileBytes + 1, std::size_t(5)}) {
        std::ofstream(filePath(), std::ios::binary) << std::string(size, 'x');
        peer->clear();
        start();
        EXPECT_FALSE(std::filesystem::exists(filePath()));
        // Only app_start: nothing was read from the file.
        EXPECT_EQ(analyticsCalls().size(), 1u);
        // Ends this session so the next pass starts a new one that meets the second file.
        VexoAnalytics::shutdown();
    }
}

} // namespace AnalyticsQueueTests
