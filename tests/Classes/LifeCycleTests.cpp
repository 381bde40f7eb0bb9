// The application's life cycle from the window system's events, through the
// delegate to the view controller: the order of the calls, and the suspend
// file written on the way to the background and at the end.
#include <algorithm>
#include <filesystem>

#include "Classes/FakeWebBrowser.h"
#include "Classes/Plonko3AppDelegate.h"
#include "Classes/RecordingImagePicker.h"
#include "Classes/ShellFixture.h"
#include "Platform/LifeCycleEvents.h"
#include "Platform/SdlEvents.h"
#include "Platform/UserDefaults.h"
#include "Plonko/GameSettings.h"
#include "support/TempFolder.h"

namespace shell {
namespace LifeCycleTests {
namespace {
using Orvane::ScreenManager;

// Writes down each callback as one word in the order it arrives, so a test can compare a whole
// sequence, including calls that should not have come twice.
class RecordingListener : public Platform::LifeCycleEvents::Listener {
public:
    std::vector<std::string> got;
    void applicationWillResignActive() override { got.push_back("resign"); }
    void applicationDidEnterBackground() override { got.push_back("background"); }
    void applicationWillEnterForeground() override { got.push_back("foreground"); }
    void applicationDidBecomeActive() override { got.push_back("active"); }
    void applicationWillTerminate() override { got.push_back("terminate"); }
};

// The argument is SDL's window event id, which goes into the window member; the event type itself
// is the same for all of them.
SDL_Event windowEvent(Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Repeated events must add nothing: the second loss of focus and the second quit leave no entry.
// Minimising while active has to give "resign" before "background", and hiding the window right
// after adds no second "background".
TEST(LifeCycleEvents, WindowEventsBecomeEachChangeOnceInOrder)
{
    RecordingListener listener;
    Platform::LifeCycleEvents events(listener);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const SDL_Event sequence[] = {
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),   windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), windowEvent(SDL_WINDOWEVENT_MINIMIZED),
        windowEvent(SDL_WINDOWEVENT_HIDDEN),       windowEvent(SDL_WINDOWEVENT_RESTORED),
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), quit,
        quit,
    };
    for (const SDL_Event& e : sequence) events.handleEvent(e);
    EXPECT_EQ(listener.got, (std::vector<std::string>{"resign", "active", "resign", "background", "foreground",
                                                      "active", "terminate"}));
}

TEST_F(ShellTest, MinimisingSuspendsRestoringResumesAndQuittingSavesFirst)
{
    TestSupport::TempFolder folder;
    // The store path is a static setting shared by all tests, so it points at this test's own
    // folder and is cleared again at the end.
    Plonko::GameSettings::UserStoreBasePath = folder.path();
    Platform::UserDefaults defaults(folder.path() + "/defaults.plist");
    Plonko3AppDelegate delegate(*controller, defaults);
    Platform::LifeCycleEvents events(delegate);
    const std::string restore = folder.path() + "/restore.bin";

    controller->startAnimation();
    ScreenManager::pushScreen(new RecordingScreen(), false);

    // Losing the focus alone stops the frames but writes nothing; the suspend file has to wait for
    // the background.
    events.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(controller->isAnimating()) << "resigning active stops the frames";
    EXPECT_FALSE(std::filesystem::exists(restore));

    events.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(std::filesystem::exists(restore)) << "the background writes the suspend file";
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/settings.bin")) << "and the settings";
    EXPECT_FALSE(controller->getCameBackFromSuspension());

    events.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(controller->getCameBackFromSuspension());
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_EQ(ScreenManager::getScreenCount(), 1) << "the stack is still there: nothing is read back";

    // The file from minimising is removed first, so that finding it after the quit proves that
    // quitting wrote it again.
    std::filesystem::remove(restore);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    events.handleEvent(quit);
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_TRUE(std::filesystem::exists(restore));
    Plonko::GameSettings::UserStoreBasePath.clear();
}

// Two things can stop the frames here, the life cycle and the open page. Becoming active again
// must not undo the stop that belongs to the page.
TEST_F(ShellTest, ComingBackWithABackendPageOpenLeavesTheGameStoppedUnderIt)
{
    TestSupport::TempFolder folder;
    Plonko::GameSettings::UserStoreBasePath = folder.path();
    Platform::UserDefaults defaults(folder.path() + "/defaults.plist");
    Plonko3AppDelegate delegate(*controller, defaults);
    Platform::LifeCycleEvents events(delegate);
    FakeWebBrowser browser;
    controller->setWebBrowser(&browser);
    controller->startAnimation();
    controller->presentFullScreenWebView("https://api.example.org/news");
    ASSERT_FALSE(controller->isAnimating());

    // Goes away in both ways, by losing the focus alone and by minimising, and comes back with the
    // same two events each time. The page stays open over both rounds.
    for (Uint8 away : {Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(SDL_WINDOWEVENT_MINIMIZED)}) {
        events.handleEvent(windowEvent(away));
        events.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
        events.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        EXPECT_FALSE(controller->isAnimating()) << "no frame runs under the page";
    }
    // Closing the page is what starts the frames again, with no further window event needed.
    controller->dismissFullScreenWebView();
    EXPECT_TRUE(controller->isAnimating());
    // The closed page's controller goes before this test's browser does.
    controller->getWebViewHost().dropEndedPages();
    // The browser is a local of this test while the controller belongs to the fixture and lives
    // on, so the pointer must not stay behind.
    controller->setWebBrowser(nullptr);
    Plonko::GameSettings::UserStoreBasePath.clear();
}

// The desktop's picture chooser is a window beside the game's: a click on
// the game's window gives it the focus back while the chooser is still open.
// The game stands still under the chooser and takes no touch until it has
// answered, or a click could leave the garage the picked picture is for.
TEST_F(ShellTest, TheGameStandsStillUnderAnOpenPictureChooserWhateverTheFocusDoes)
{
    TestSupport::TempFolder folder;
    Plonko::GameSettings::UserStoreBasePath = folder.path();
    Platform::UserDefaults defaults(folder.path() + "/defaults.plist");
    Plonko3AppDelegate delegate(*controller, defaults);
    Platform::LifeCycleEvents events(delegate);
    RecordingImagePicker picker;
    controller->setImagePicker(&picker);
    controller->startAnimation();
    ScreenManager::pushScreen(new RecordingScreen(), false);
    // Counts the touches begun so far without emptying the journal, so callers compare a count
    // from before with one from after.
    const auto presses = [] {
        return std::count_if(journal().begin(), journal().end(),
                             [](const std::string& entry) { return entry.rfind("down ", 0) == 0; });
    };

    // Both answers bring no picture, and the frames must start again after either. The second
    // round also shows that the chooser can be opened again once it has answered.
    for (const Platform::ImagePicker::Outcome answer :
         {Platform::ImagePicker::Outcome::Cancelled, Platform::ImagePicker::Outcome::Unavailable}) {
        controller->importMaterial();
        ASSERT_TRUE(picker.isOpen());
        EXPECT_FALSE(controller->isAnimating()) << "the game runs on under the chooser";
        // Loss and return of the focus would normally stop and start the frames; with the chooser
        // open, the return must leave them stopped.
        events.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        events.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        EXPECT_FALSE(controller->isAnimating()) << "a click on the game's window starts its frames";
        const auto pressed = presses();
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            // Press and release each get their own turn of the loop, so the press has been
            // delivered, or held back, before the release is queued.
            sdl_events::push(sdl_events::mouseButton(type, 100, 100));
            loop.runOnce(false);
        }
        EXPECT_EQ(presses(), pressed) << "a click reaches the game under the chooser";
        picker.answer(answer);
        EXPECT_TRUE(controller->isAnimating()) << "the frames stay stopped after the chooser";
    }
    // The picker is a local too, so the controller lets go of it before the test ends.
    controller->setImagePicker(nullptr);
    Plonko::GameSettings::UserStoreBasePath.clear();
}

TEST(Plonko3AppDelegate, DeviceTokenIsUpperCaseHexTwoDigitsAByte)
{
    // The leading zero of 0x0A must stay, giving "0A" and not "A". In the same way 32 bytes of
    // 0x01 must give 64 characters, not 32.
    EXPECT_EQ(Plonko3AppDelegate::deviceTokenText({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(Plonko3AppDelegate::deviceTokenText(std::vector<std::uint8_t>(32, 0x1)).size(), 64u);
}

} // namespace
} // namespace LifeCycleTests
} // namespace shell
