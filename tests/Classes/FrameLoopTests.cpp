/*
 * Drives the view controller one frame at a time on a clock that the tests move by hand, and
 * checks what each frame does and in which order. A new controller spends its first frame clearing
 * to white and its second on the one-time initialisation, so tests that need timed updates run
 * those two first. The recording screen and the hooks write to a shared journal, which take()
 * hands over and empties between steps. Other tests let the display link call the frames, or add a
 * backend bridge and a game service to follow the sign-in when play starts.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/BackendBridge.h"
#include "Classes/GameCenterManager.h"
#include "Classes/RecordingAchievementService.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/Message.h"
#include "Platform/UserDefaults.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Network/BackendFixture.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "support/TempFolder.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/GameSettings.h"
#include "ShellFixture.h"

namespace FrameLoopTests {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;
using namespace shell;

namespace {

// Steps through four bytes a pixel and ignores alpha. An empty buffer gives false, so a failed
// read can't pass as a plain picture.
bool allPixels(const std::vector<std::uint8_t>& rgba, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b) return false;
    }
    return !rgba.empty();
}

} // namespace

TEST_F(ShellTest, FirstTickClearsToWhiteAndSecondInitialisesWithoutDrawing)
{
    // The screen is there before the first tick, so its missing update and draw entries show that
    // the first two ticks skip it.
    ScreenManager::pushScreen(new RecordingScreen(), false);
    controller->setAchievementUpdate([](float dt) { journal().push_back("achievements " + number(dt)); });

    // Something else in the framebuffer first, so white can only come from the tick.
    view->setFramebuffer();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    controller->drawFrame();
    EXPECT_EQ(take(), Log{"present"}) << "the first tick updates and draws nothing";
    EXPECT_FALSE(controller->isFirstFrame());
    EXPECT_FALSE(controller->isInitialized());
    const std::vector<std::uint8_t> first = pixels();
    EXPECT_EQ(first.size(), 960u * 640u * 4u);
    EXPECT_TRUE(allPixels(first, 255, 255, 255)) << "the first frame is plain white";

    // Cleared so that the 480 x 320 found afterwards can only have been set by the second tick.
    ScreenCoord::sScreenSize = Vector2();
    controller->drawFrame();
    EXPECT_EQ(take(), Log{"present"}) << "the second tick initialises and draws nothing";
    EXPECT_EQ(ScreenManager::peekTop()->getName(), static_cast<unsigned>(Plonko::SID_SPLASH));
    // The initialisation left the splash on top. It is dropped so that the next tick's journal
    // comes from the recording screen.
    dropSplash();
    EXPECT_TRUE(controller->isInitialized());
    EXPECT_TRUE(allPixels(pixels(), 255, 255, 255));
    EXPECT_EQ(ScreenCoord::sScreenSize, Vector2(480.0f, 320.0f)) << "points, not pixels";
    EXPECT_EQ(ScreenCoord::sDesignRes, Vector2(480.0f, 320.0f));
    EXPECT_EQ(ScreenCoord::sResConvert, Vector2(1.0f, 1.0f));
    EXPECT_EQ(ScreenCoord::sRealScreenSize, Vector2(76.2f, 50.8f));
    for (GLenum cap : {GL_DITHER, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_FOG, GL_DEPTH_TEST}) {
        EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
    }
    ASSERT_NE(controller->getGameCenterManager(), nullptr);
    EXPECT_FALSE(controller->getGameCenterManager()->getIsPlayerAuthenticated());

    controller->drawFrame();
    EXPECT_EQ(take(), (Log{"update 0.1", "achievements 0.1", "draw0", "draw1", "present"}))
        << "the first timed tick runs with the cap, in the order update, achievements, draw (both layers), present";
    const std::vector<std::uint8_t> third = pixels();
    // Reads the red byte of a pixel, with the top row first. White and red both have 255 there, so
    // the checks that tell them apart read the green byte at offset 1: for (0, 639) that is (639 *
    // 960) * 4 + 1 = 2453761.
    auto at = [&](int x, int y) { return third[(static_cast<std::size_t>(y) * 960 + static_cast<std::size_t>(x)) * 4]; };
    EXPECT_EQ(at(0, 639), 255u);
    EXPECT_EQ(third[(639u * 960u) * 4u + 1], 0u) << "lower left is red";
    EXPECT_EQ(at(239, 480), 255u);
    EXPECT_EQ(third[(480u * 960u + 240u) * 4u + 1], 255u) << "just outside the red quarter stays white";
    EXPECT_EQ(third[1], 255u) << "upper left stays white";
}

TEST_F(ShellTest, TimeStepComesFromTheClockCappedAtATenthWithNoLowerBound)
{
    // The three frames are the white one, the initialising one and the first timed one. From then
    // on each step depends only on how far the clock moves, and take() throws away what they
    // logged.
    ScreenManager::pushScreen(new RecordingScreen(), false);
    controller->drawFrame();
    controller->drawFrame();
    controller->drawFrame();
    take();

    struct Step {
        std::uint64_t units;
        const char* expected;
    };
    // At the starting time base a second is 1000000000 units, so 16000000 gives 0.016. The values
    // around 100000000 test the cap from both sides: 99000000 passes as 0.099, while one unit over
    // the limit still gives 0.1. A clock that hasn't moved gives a step of 0.
    const Step steps[] = {
        {16000000, "update 0.016"},
        {2000000000, "update 0.1"},  // a stall of 2 s
        {0, "update 0"},
        {100000000, "update 0.1"},
        {100000001, "update 0.1"},
        {99000000, "update 0.099"},
    };
    for (const Step& s : steps) {
        clock.advanceUnits(s.units);
        controller->drawFrame();
        const Log got = take();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), s.expected) << s.units << " units";
    }

    // The time base is read at every tick: 24 million units a second.
    clock.setTimeBase(Platform::Clock::TimeBase{125, 3});
    // One unit now lasts 125 / 3 nanoseconds, so 240000 units are 10000000 nanoseconds, or 0.01 s.
    // A time base kept from the start would give 0.00024 instead.
    clock.advanceUnits(240000);
    controller->drawFrame();
    EXPECT_EQ(take().front(), "update 0.01");
}

TEST_F(ShellTest, TicksComeFromTheDisplayLinkWhileAnimating)
{
    // Moves the clock on by one refresh after each frame, so that the next runOnce finds the link
    // due again.
    loop.setAfterFrame([&](std::uint64_t) { clock.advance(1.0 / 60.0); });
    EXPECT_FALSE(controller->isAnimating());
    loop.runOnce(false);
    EXPECT_EQ(loop.getFrameCount(), 0u);

    controller->viewWillAppear();
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_TRUE(accelerometer.hasDelegate());
    // The interval is worked out in float and then widened. The double 1.0 / 30.0 is a slightly
    // different number and wouldn't compare equal.
    EXPECT_DOUBLE_EQ(accelerometer.getUpdateInterval(), static_cast<double>(1.0f / 30.0f));
    for (int i = 0; i < 3; ++i) loop.runOnce(false);
    EXPECT_EQ(loop.getFrameCount(), 3u);
    EXPECT_TRUE(controller->isInitialized());

    controller->viewWillDisappear();
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_FALSE(accelerometer.hasDelegate());
    // One more turn of the loop shows that the link is really gone: the frame count stays at 3.
    loop.runOnce(false);
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);
    EXPECT_EQ(loop.getFrameCount(), 3u);
}

TEST_F(ShellTest, FrameIntervalChangesRestartTheLinkAndBadValuesAreIgnored)
{
    EXPECT_EQ(controller->getAnimationIntervalForPlatform(), 1);
    EXPECT_EQ(controller->getAnimationFrameInterval(), 1);
    controller->startAnimation();
    // Zero and negative intervals must leave the current value of 1 in place, even while the
    // animation runs.
    controller->setAnimationFrameInterval(0);
    controller->setAnimationFrameInterval(-2);
    EXPECT_EQ(controller->getAnimationFrameInterval(), 1);

    controller->setAnimationFrameInterval(2);
    EXPECT_TRUE(controller->isAnimating());
    // One link, not two: the change must remove the old link before adding the new one, or each
    // refresh would draw twice.
    EXPECT_EQ(loop.getDisplayLinkCount(), 1u);
    // A thousand steps of a millisecond make one second. With an interval of 2 on a 60 Hz display
    // that is 60 / 2 = 30 frames.
    for (int ms = 0; ms < 1000; ++ms) {
        loop.runOnce(false);
        clock.advance(0.001);
    }
    EXPECT_EQ(loop.getFrameCount(), 30u) << "every second refresh";
    // The second call finds nothing running and must do no harm.
    controller->stopAnimation();
    controller->stopAnimation();
    EXPECT_EQ(loop.getDisplayLinkCount(), 0u);
}

// The shell with its backend bridge on the loopback peer, which knows the
// player, and a game service that notes its calls.
class BackendUserSignIn : public ShellTest {
protected:
    // The base fixture comes first because it makes the controller used here. The peer must exist
    // before the client is configured for it, and the bridge is handed over only once its
    // environment is complete.
    void SetUp() override
    {
        ShellTest::SetUp();
        peer = std::make_unique<BackendTestSupport::BackendPeer>();
        BackendTestSupport::configureClientFor(*peer);
        peer->command("scoreboard name=Pip");  // the authentication check names the player
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        BackendBridge::Environment env;
        env.defaults = &defaults;
        env.networkStatus = [] { return 2; };
        env.userStorePath = folder.path();
        env.showWebPage = [](const std::string&) {};
        env.registerForNotifications = [this] { controller->registerForRemoteNotifications(); };
        bridge = std::make_unique<BackendBridge>(env);
        controller->setAchievementService(&gameService);
        controller->setBackendBridge(bridge.get());
    }

    // The controller holds a plain pointer to the bridge, so it is detached before the bridge is
    // destroyed. The database is closed while its folder still exists, since members go only after
    // this method. The static settings are put back so that later tests don't inherit them, and
    // the base fixture, which owns the controller, is torn down last.
    void TearDown() override
    {
        controller->setBackendBridge(nullptr);
        bridge.reset();
        Plonko::GameSettings::closeDatabase();
        VexoAppSettings::reset();
        VexoBackendConnectionManager::resetShared();
        peer.reset();
        Plonko::GameSettings::UserStoreBasePath.clear();
        Plonko::GameSettings::UserName = mUserName;
        ShellTest::TearDown();
    }

    // Counts every sign-in since the fixture was made, so a test compares against an earlier
    // count, not against zero.
    int signIns() const
    {
        return static_cast<int>(std::count(gameService.calls.begin(), gameService.calls.end(), "authenticate"));
    }

    // Must stay above the defaults, whose initialiser asks it for a path. Members are destroyed in
    // reverse order, so it also outlives them.
    TestSupport::TempFolder folder;
    Platform::UserDefaults defaults{folder.file("defaults.plist")};
    RecordingAchievementService gameService;
    std::unique_ptr<BackendTestSupport::BackendPeer> peer;
    std::unique_ptr<BackendBridge> bridge;
    // Taken when the fixture is constructed, before SetUp() and before the backend can change the
    // name, so that TearDown() can restore it.
    const std::string mUserName = Plonko::GameSettings::UserName;
};

TEST_F(BackendUserSignIn, PlayStartsOnceAndSignsInToTheGameServiceOnceTheBackendKnowsThePlayer)
{
    controller->drawFrame();
    controller->drawFrame();
    ASSERT_TRUE(controller->isInitialized());
    const int before = signIns();

    // The backend's answer arrives on the main loop before the splash has ended.
    bridge->start();
    // Waits for both conditions: no request still in flight, and the bridge's note that the player
    // is known. Gives up after 10 seconds.
    ASSERT_TRUE(BackendTestSupport::pumpUntil(
        [this] { return VexoBackendResponse::inFlightCount() == 0 && bridge->gameCenterFromAuthUser(); }, 10.0));
    EXPECT_EQ(Plonko::GameSettings::UserName, "Pip");
    EXPECT_EQ(signIns(), before) << "not before play starts";
    const unsigned alertAndSound = Platform::RemoteNotifications::kAlert | Platform::RemoteNotifications::kSound;
    EXPECT_EQ(controller->getRemoteNotifications().registrations(), std::vector<unsigned>{alertAndSound})
        << "the player's user data asks for notifications";

    // The message only sets the flag that play should start. The sign-in waits for the next frame,
    // which uses up the flag.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SPLASH_DONE));
    EXPECT_TRUE(controller->getGoGame());
    // Several frames run although the first one starts play, so a flag left set would show up as
    // more than one extra sign-in.
    for (int i = 0; i < 5; ++i) {
        clock.advance(1.0 / 60.0);
        controller->drawFrame();
    }
    EXPECT_FALSE(controller->getGoGame());
    EXPECT_TRUE(controller->getSplashDone());
    EXPECT_EQ(signIns(), before + 1) << "the frame that starts play signs in, once";
    EXPECT_TRUE(controller->getGameCenterManager()->getIsPlayerAuthenticated());
    EXPECT_FALSE(bridge->gameCenterFromAuthUser());
}

TEST_F(BackendUserSignIn, AKnownPlayerAlreadyRegisteredForNotificationsIsNotRegisteredAgain)
{
    // The same answer from the backend as in the test above, but with the registration already
    // noted, so the list of registrations must stay empty.
    bridge->setHasRegisteredForPush(true);
    bridge->start();
    ASSERT_TRUE(BackendTestSupport::pumpUntil(
        [this] { return VexoBackendResponse::inFlightCount() == 0 && bridge->gameCenterFromAuthUser(); }, 10.0));
    EXPECT_EQ(Plonko::GameSettings::UserName, "Pip");
    EXPECT_TRUE(controller->getRemoteNotifications().registrations().empty());
}

TEST_F(ShellTest, PlayStartsOnceWithoutABackendUserAndSignsInToNothing)
{
    for (int i = 0; i < 3; ++i) controller->drawFrame();
    // Sets by hand the two flags that the splash's message leads to in the backend test.
    controller->setSplashDone(true);
    controller->setGoGame(true);
    controller->drawFrame();
    EXPECT_FALSE(controller->getGoGame());
    EXPECT_TRUE(controller->getSplashDone());
    EXPECT_FALSE(controller->getGameCenterManager()->getIsPlayerAuthenticated()) << "no game service here";
}

TEST_F(ShellTest, OnlyLandscapeIsAcceptedAndItsSideIsRecorded)
{
    int& orientation = Plonko::GameSettings::CurrentDeviceOrientation;
    // Starts on the other side, so that the 2 expected after the first rotation can't be a
    // leftover. Landscape right is recorded as 2 and landscape left as 3.
    orientation = 3;
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(Plonko3ViewController::kLandscapeRight));
    EXPECT_EQ(orientation, 2);
    EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(Plonko3ViewController::kPortrait));
    EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(Plonko3ViewController::kPortraitUpsideDown));
    EXPECT_EQ(orientation, 2) << "a refused rotation changes nothing";
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(Plonko3ViewController::kLandscapeLeft));
    EXPECT_EQ(orientation, 3);
}

TEST_F(ShellTest, FreshControllerStartsWithTheLoopFlagsCleared)
{
    // These values decide what the first two frames do, so a controller that starts with others
    // would skip the white frame or the initialisation.
    EXPECT_TRUE(controller->isFirstFrame());
    EXPECT_FALSE(controller->isInitialized());
    EXPECT_FALSE(controller->getSplashDone());
    EXPECT_FALSE(controller->getGoGame());
    EXPECT_FALSE(controller->getCameBackFromSuspension());
    EXPECT_EQ(controller->getLanguageStandardString(), "none");
    EXPECT_EQ(controller->getGameCenterManager(), nullptr) << "made by the one-time initialisation";
}

} // namespace FrameLoopTests
