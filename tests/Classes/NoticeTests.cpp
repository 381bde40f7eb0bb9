// The notices of the shell. Tell a Friend and links opened outside hand
// their work to the desktop's programs (xdg-email, xdg-open), found on PATH;
// here PATH is a folder of the test's own holding no program, a program that
// fails, or one that works and writes down what it was given. The game never
// waits for them: the player gets a notice in the game's words when nothing
// could be started or when the program ends with a failure, however late
// (the program's name and how it ended go to the log), and none when the
// program took the work. And a notice's OK closes it at the
// first click, however short.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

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
#include "support/LogCapture.h"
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

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Plonko::Screen_DialogueBox* topNotice()
{
    return dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
}

void askFor(bool mail, const std::string& link = "https://example.org/more")
{
    if (mail) {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_SendRecommendEmail("Ann"));
    } else {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(
            Plonko::Message_SendURL(link, QuivoConstant::MID_OPEN_URL));
    }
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

    // Passes of the main loop, each with a frame, until the condition holds;
    // false only when a hang kept it from ever holding.
    bool turnUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            loop.runOnce(false);
            controller->drawFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string mPath;
    std::string mBase;
};

TEST_F(Notices, ANoticeSaysWhatFailedAndAProgramThatTookTheWorkGivesNone)
{
    ViewControllerMessageForwarder forwarder(controller.get());
    const std::string mailLine1 = "No mail could be started.";
    const std::string linkLine1 = "That could not be opened.";
    const std::string mailMissing = "Install xdg-utils and set up a mail program.";
    const std::string linkMissing = "Install xdg-utils and set up a web browser.";
    const std::string mailFailed = "No mail program is set up.";
    const std::string linkFailed = "No program is set up to open it.";
    const std::string linkRefused = "Only web and mail links leave the game.";
    struct Case {
        const char* name;
        const char* program;
        Program state;
        bool mail;  // Tell a Friend, else a link opened outside
        const char* link;
        const std::string* line1;  // null: no notice
        const std::string* line2;
        const char* argument;  // one of the lines the program was given
        const char* logged;    // what the log keeps of the failure
    };
    const char* web = "https://example.org/more";
    const Case cases[] = {
        {"Tell a Friend without xdg-email", "xdg-email", Program::Missing, true, web, &mailLine1, &mailMissing,
         nullptr, "xdg-email is not installed"},
        {"Tell a Friend with a failing xdg-email", "xdg-email", Program::Fails, true, web, &mailLine1, &mailFailed,
         "--subject", "xdg-email failed with exit status 3"},
        {"Tell a Friend with xdg-email", "xdg-email", Program::Works, true, web, nullptr, nullptr,
         "A game you might like", nullptr},
        {"a link without xdg-open", "xdg-open", Program::Missing, false, web, &linkLine1, &linkMissing, nullptr,
         "xdg-open is not installed"},
        {"a link with a failing xdg-open", "xdg-open", Program::Fails, false, web, &linkLine1, &linkFailed, web,
         "xdg-open failed with exit status 3"},
        {"a link with xdg-open", "xdg-open", Program::Works, false, web, nullptr, nullptr, web, nullptr},
        {"a link of another kind", "xdg-open", Program::Works, false, "file:///etc/passwd", &linkLine1, &linkRefused,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder bin;
        install(bin, c.program, c.state);
        setenv("PATH", bin.path().c_str(), 1);
        TestSupport::LogCapture log;
        const int screensBefore = ScreenManager::getScreenCount();
        askFor(c.mail, c.link);
        // The program's end, however it ended, or the notice of one that never ran.
        const bool ran = c.argument != nullptr;
        ASSERT_TRUE(turnUntil([&] {
            return topNotice() != nullptr || log.has(std::string(c.program) + " finished");
        })) << "neither a notice nor the program's end came";
        setenv("PATH", mPath.c_str(), 1);

        auto* notice = topNotice();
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
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.has(c.logged)) << log.text();
        }
        const std::vector<std::string> given = linesOf(readFile(bin.file(std::string(c.program) + ".args")));
        if (!ran) {
            EXPECT_TRUE(given.empty());
            continue;
        }
        EXPECT_NE(std::find(given.begin(), given.end(), c.argument), given.end());
        // Every file the mail is given is there: the mail program refuses a mail whose attachment is not.
        if (c.mail) {
            const auto attach = std::find(given.begin(), given.end(), "--attach");
            ASSERT_NE(attach, given.end()) << "the mail carries the game's picture";
            ASSERT_NE(attach + 1, given.end());
            const std::string picture = readFile(*(attach + 1));
            EXPECT_EQ(picture.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << *(attach + 1) << " is a PNG the bundle holds";
        }
    }
}

// xdg-open and xdg-email may try one program after another before they give
// up, for many seconds: the game goes on meanwhile, and the notice comes when
// they end; what they said, and how they ended, is in the game's log.
TEST_F(Notices, AProgramThatFailsLateStillGivesItsNotice)
{
    ViewControllerMessageForwarder forwarder(controller.get());
    struct Case {
        const char* program;
        bool mail;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"xdg-open", false, "That could not be opened.", "No program is set up to open it."},
        {"xdg-email", true, "No mail could be started.", "No mail program is set up."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TestSupport::TempFolder bin;
        const std::string release = bin.file("release");
        const std::string path = bin.write(
            c.program, "#!/bin/sh\n: > '" + bin.file("started") + "'\nwhile [ ! -e '" + release +
                           "' ]; do /bin/sleep 0.05; done\necho 'no program took it' >&2\nexit 4\n");
        chmod(path.c_str(), 0755);
        setenv("PATH", bin.path().c_str(), 1);
        TestSupport::LogCapture log;
        askFor(c.mail);
        setenv("PATH", mPath.c_str(), 1);

        // Frames go on while it runs, without a notice.
        ASSERT_TRUE(turnUntil([&] { return std::filesystem::exists(bin.file("started")); })) << "it never ran";
        for (int i = 0; i < 10; ++i) {
            loop.runOnce(false);
            controller->drawFrame();
        }
        EXPECT_EQ(topNotice(), nullptr);

        bin.write("release", "");
        ASSERT_TRUE(turnUntil([&] { return topNotice() != nullptr; })) << "the late failure gave no notice";
        EXPECT_EQ(topNotice()->mLine1, c.line1);
        EXPECT_EQ(topNotice()->mLine2, c.line2);
        ScreenManager::popScreen();
        ASSERT_TRUE(turnUntil([&] { return log.has(std::string(c.program) + ": no program took it"); })) << log.text();
        EXPECT_TRUE(log.has(std::string(c.program) + " failed with exit status 4")) << log.text();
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
