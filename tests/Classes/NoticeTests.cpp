// The notices of the shell. Tell a Friend and links opened outside hand
// their work to the desktop's programs (xdg-email, xdg-open), found on PATH;
// here PATH is a folder of the test's own holding no program, a program that
// fails, or one that works and writes down what it was given: the player gets
// a notice whenever nothing could be started, and none when the program took
// the work. And a notice's OK closes it at the first click, however short.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "Classes/ShellFixture.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "support/TempFolder.h"

namespace NoticeTests {
namespace {

using namespace shell;
using Orvane::ScreenManager;

enum class Program { Missing, Fails, Works };

// A stand-in for a desktop program: writes its arguments one a line to a
// file beside it, then exits with the given status. Builtins only: PATH
// holds nothing else.
void install(const TestSupport::TempFolder& folder, const std::string& name, Program program)
{
    if (program == Program::Missing) return;
    const std::string path = folder.write(
        name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder.file(name + ".args") + "'\nexit " +
                  (program == Program::Works ? "0" : "3") + "\n");
    chmod(path.c_str(), 0755);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Notices : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (const char* path = std::getenv("PATH")) mPath = path;
        // The notice's pictures are found beside the content, as the game finds them.
        mBase = Orvane::PlatformManager::getInstancePtr()->getBasePath();
        Orvane::PlatformManager::getInstancePtr()->setBasePath(
            std::filesystem::path(PLONKO_TEST_CONTENT_DIR).parent_path().string() + "/");
        startUpWithoutSplash();
    }
    void TearDown() override
    {
        setenv("PATH", mPath.c_str(), 1);
        ShellTest::TearDown();
        Orvane::PlatformManager::getInstancePtr()->setBasePath(mBase);
    }

    std::string mPath;
    std::string mBase;
};

TEST_F(Notices, NothingStartedGivesTheNoticeAndAProgramThatTookTheWorkNone)
{
    ViewControllerMessageForwarder forwarder(controller.get());
    const std::string mailLine1 = "No mail could be started.";
    const std::string mailLine2 = "Install xdg-utils and set up a mail program.";
    const std::string linkLine1 = "That could not be opened.";
    const std::string linkLine2 = "Install xdg-utils and set up a web browser.";
    struct Case {
        const char* name;
        const char* program;
        Program state;
        bool mail;  // Tell a Friend, else a link opened outside
        const std::string* line1;  // null: no notice
        const std::string* line2;
        const char* argument;  // one of the lines the program was given
    };
    const Case cases[] = {
        {"Tell a Friend without xdg-email", "xdg-email", Program::Missing, true, &mailLine1, &mailLine2, nullptr},
        {"Tell a Friend with a failing xdg-email", "xdg-email", Program::Fails, true, &mailLine1, &mailLine2,
         "--subject"},
        {"Tell a Friend with xdg-email", "xdg-email", Program::Works, true, nullptr, nullptr, "A game you might like"},
        {"a link without xdg-open", "xdg-open", Program::Missing, false, &linkLine1, &linkLine2, nullptr},
        {"a link with a failing xdg-open", "xdg-open", Program::Fails, false, &linkLine1, &linkLine2,
         "https://example.org/more"},
        {"a link with xdg-open", "xdg-open", Program::Works, false, nullptr, nullptr, "https://example.org/more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder bin;
        install(bin, c.program, c.state);
        setenv("PATH", bin.path().c_str(), 1);
        const int screensBefore = ScreenManager::getScreenCount();
        if (c.mail) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_SendRecommendEmail("Ann"));
        } else {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(
                Plonko::Message_SendURL("https://example.org/more", QuivoConstant::MID_OPEN_URL));
        }
        controller->drawFrame();
        setenv("PATH", mPath.c_str(), 1);

        auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
        if (c.line1 == nullptr) {
            EXPECT_EQ(notice, nullptr);
            EXPECT_EQ(ScreenManager::getScreenCount(), screensBefore);
        } else {
            ASSERT_NE(notice, nullptr) << "the player is told";
            EXPECT_EQ(notice->mKind, Plonko::Screen_DialogueBox::DK_ONE_BUTTON);
            EXPECT_EQ(notice->mLine1, *c.line1);
            EXPECT_EQ(notice->mLine2, *c.line2);
            ScreenManager::popScreen();
        }
        const std::string given = readFile(bin.file(std::string(c.program) + ".args"));
        if (c.argument != nullptr) {
            EXPECT_NE(given.find(std::string(c.argument) + "\n"), std::string::npos) << given;
        } else {
            EXPECT_EQ(given, "");
        }
    }
}

SDL_Event click(Uint32 type, Orvane::Vector2 point)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // The window is 960 x 640: two window units a point.
    e.button.x = static_cast<int>(point.X * 2.0f);
    e.button.y = static_cast<int>(point.Y * 2.0f);
    return e;
}

// A click whose press and release reach the game between the same two
// frames (a quick mouse click, a touchpad's tap) closed no notice: the button
// never saw the finger before it was lifted.
TEST_F(Notices, TheFirstClickOnOkClosesTheNoticeHoweverShort)
{
    ViewControllerMessageForwarder forwarder(controller.get());
    controller->viewWillAppear();
    loop.setAfterFrame([&](std::uint64_t) { clock.advance(1.0 / 60.0); });
    TestSupport::TempFolder emptyBin;
    for (const bool sameFrame : {false, true}) {
        SCOPED_TRACE(sameFrame ? "press and release between two frames" : "press and release in frames of their own");
        // The notice of a Tell a Friend that finds no mail program.
        setenv("PATH", emptyBin.path().c_str(), 1);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_SendRecommendEmail("Ann"));
        setenv("PATH", mPath.c_str(), 1);
        for (int i = 0; i < 5; ++i) loop.runOnce(false);
        auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
        ASSERT_NE(notice, nullptr);
        Orvane::Widget* ok = notice->mWidgetMgr->getWidget(1);
        ASSERT_NE(ok, nullptr) << "the notice has its OK";
        const Orvane::Vector2 at = ok->getPosition();

        SDL_Event press = click(SDL_MOUSEBUTTONDOWN, at);
        SDL_Event release = click(SDL_MOUSEBUTTONUP, at);
        ASSERT_EQ(SDL_PushEvent(&press), 1);
        if (!sameFrame) loop.runOnce(false);
        ASSERT_EQ(SDL_PushEvent(&release), 1);
        for (int i = 0; i < 3; ++i) loop.runOnce(false);
        EXPECT_EQ(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr)
            << "one click closed the notice";
    }
}

} // namespace
} // namespace NoticeTests
