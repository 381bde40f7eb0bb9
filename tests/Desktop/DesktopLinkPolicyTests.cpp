// Where the game takes its links and pages from, through the real desktop
// helper (plonko3-desktop, WebKitGTK) on the display of Xvfb against the
// loopback backend over https: a game link runs only from the backend's own
// page, never through a redirect, a frame of another site, a hop through
// another site, a blob: page or a frame of any kind inside the page, and the
// page's window shows another site only when the page asked for it; a file
// from elsewhere than the backend comes only when the player says so; and a
// page's certificate passes only when the backend's authority signed it, for
// the backend's own name, in date, for a server. The peer's "other" host is a
// site that is not the backend's (another origin).
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/HttpClient.h"

// Last: Xlib's macros stay out of the headers above.
#include "Desktop/DesktopLinksFixture.h"

namespace desktop {
namespace DesktopLinkPolicyTests {
namespace {

// A script run once the page has loaded.
std::string onLoad(const std::string& script)
{
    return "<html><body>page<script>window.addEventListener('load', function() {" + script +
           "});</script></body></html>";
}

// The page's own word once the test lets the other site answer the page's
// question (its answer held as "own"), after what the page tried first has
// been asked about however long that takes. The engine fails the page's
// requests while a navigation of the page is under way: the page asks again.
std::string ownLinkWhenReleased(const std::string& other)
{
    return " function own() { fetch('" + other + "/own', {mode: 'no-cors'}).then(function() {"
           " plonko3.sendLink('plonko3://pagedidload'); }, function() { setTimeout(own, 50); }); } own();";
}
const char* const kHeldOwnAnswer = "hold=own format=raw body=";

// A server on this machine that takes every connection and answers its
// handshake a byte every two seconds: a TLS record's header that promises a
// whole record, then its bytes, one at a time, for longer than any test.
// It notes, in their order, each connection it took and each its client
// closed.
class TricklingServer {
public:
    TricklingServer()
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mListener, 8) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe2(mWake, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no trickling server";
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { _serve(); });
    }
    ~TricklingServer()
    {
        mStop = true;
        if (mWake[1] >= 0 && write(mWake[1], "x", 1) < 0) ADD_FAILURE() << "the trickling server was not woken";
        if (mThread.joinable()) mThread.join();
        for (int fd : {mListener, mWake[0], mWake[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(mPort) + path; }
    // "took N" and "closed N" (N counts from 1), in their order.
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }

private:
    struct Client {
        int fd;
        int number;
        std::size_t sent;
    };
    void _note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
    }
    void _serve()
    {
        // A handshake record of 16 kB, of which the client never sees the end.
        const unsigned char header[] = {0x16, 0x03, 0x03, 0x40, 0x00, 0x02};
        std::vector<Client> clients;
        int taken = 0;
        auto nextByte = std::chrono::steady_clock::now();
        while (!mStop) {
            std::vector<pollfd> fds = {{mWake[0], POLLIN, 0}, {mListener, POLLIN, 0}};
            for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextByte - std::chrono::steady_clock::now());
            poll(fds.data(), fds.size(), std::max(0, static_cast<int>(wait.count())));
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Client& c = clients[i - 2];
                char buffer[4096];
                const ssize_t n = read(c.fd, buffer, sizeof buffer);
                if (n > 0 || (n < 0 && errno == EINTR)) continue;
                _note("closed " + std::to_string(c.number));
                close(c.fd);
                c.fd = -1;
            }
            clients.erase(std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
                          clients.end());
            // After the closings: a connection its client closed before it
            // made another is noted closed first.
            if ((fds[1].revents & POLLIN) != 0) {
                const int fd = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    clients.push_back({fd, ++taken, 0});
                    _note("took " + std::to_string(taken));
                }
            }
            if (std::chrono::steady_clock::now() < nextByte) continue;
            nextByte += std::chrono::seconds(2);
            for (Client& c : clients) {
                const unsigned char byte = c.sent < sizeof header ? header[c.sent] : 0;
                if (send(c.fd, &byte, 1, MSG_NOSIGNAL) == 1) ++c.sent;
            }
        }
        for (const Client& c : clients) close(c.fd);
    }

    int mListener = -1;
    int mWake[2] = {-1, -1};
    int mPort = 0;
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::vector<std::string> mEvents;
    std::thread mThread;
};


TEST_F(DesktopLinkClicks, AClickedGameLinkRunsFromThePagesOwnDocumentButNotFromAFrameThatMayOpenWindowsOrLeadThePage)
{
    // A frame over the page's upper part, the page's own ground below it and
    // its own link at the bottom; each frame's document is one link.
    const int x = 480;
    const int inFrame = 120;
    const int onGround = 330;
    const int onOwnLink = 520;
    auto frameDocument = [](const std::string& target) {
        return "<html><body style='margin:0'><a target=" + target + " href='plonko3://dismiss?via=frame'"
               " style='display:block;height:100vh;background:#c44'>the frame's link</a></body></html>";
    };
    auto page = [](const std::string& frame, const std::string& ownTarget) {
        return "<html><body style='margin:0;background:#2a7'>"
               "<iframe " + frame + " style='position:absolute;left:0;top:0;width:100%;height:240px;border:0'></iframe>"
               "<a target=" + ownTarget + " href='plonko3://dismiss?via=page' style='position:absolute;left:0;"
               "top:420px;width:100%;height:200px;background:#44c'>the page's link</a>"
               "<script>window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });"
               "</script></body></html>";
    };
    struct Case {
        std::string what;
        std::string frame;        // the frame element's attributes
        bool loaded;              // the frame's document comes from the backend
        std::string frameTarget;  // where the frame's link goes
        std::string ownTarget;    // where the page's own link goes
    };
    const std::vector<Case> cases = {
        {"a sandboxed frame that may open windows",
         "sandbox='allow-popups' srcdoc='" + attribute(frameDocument("_blank")) + "'", false, "_blank", "_self"},
        {"a sandboxed frame that may lead the page when clicked",
         "sandbox='allow-top-navigation-by-user-activation' srcdoc='" + attribute(frameDocument("_top")) + "'",
         false, "_top", "_blank"},
        {"a frame of the page's own origin, a new window", "src='/frame'", true, "_blank", "_blank"},
        {"a frame of the page's own origin, the page", "src='/frame'", true, "_top", "_self"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextCase();
        peer.answer("web", profilePage(page(c.frame, c.ownTarget)));
        if (c.loaded) peer.answer("web", "path=" + pct("/frame") + " " + html(frameDocument(c.frameTarget)));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        // The page and its frame loaded.
        ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
        // The frame's link, then the page's ground and the frame's link once more
        // (the pointer and the focus go back into the frame), then the page's own link.
        click(x, inFrame);
        click(x, onGround);
        click(x, inFrame);
        click(x, onOwnLink);
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the page's link ran";
        EXPECT_EQ(decideFor("via=frame"), nullptr) << "the frame's link was asked about";
        const Calls* own = decideFor("via=page");
        ASSERT_NE(own, nullptr);
        // Sent by the page itself, whatever its target: the game takes it, no window opens.
        EXPECT_EQ((*own)[3], "navigation");
        EXPECT_EQ(notices, 0);
    }
}

TEST_F(DesktopLinkClicks, AFramesBlurSendsNoGameLinkWithThePressInThePageThatTakesTheFocusOutOfIt)
{
    // A sandboxed frame that may open windows, lead the page when clicked and
    // send forms; the player clicks in it, so the focus goes into it. When
    // the focus leaves it, its blur runs while the engine handles the
    // player's press in the page, with that press's gesture: it clicks its
    // link to a new window and its link to the top, and sends its form to a
    // new window, which the engine submits at once after the press. Then it
    // tells the page it tried, which says so in a game link without a
    // gesture: the engine asks in the order things happen, so the frame's
    // links would be asked about before the page's word.
    const int x = 480;
    const int inFrame = 120;
    const int onGround = 330;
    const int onOwnLink = 450;       // in the page
    const int onOwnNewWindow = 580;  // to a new window
    const std::string frameDocument =
        "<html><body style='margin:0;height:100vh;background:#c44'>frame"
        "<a id=blank target=_blank href='plonko3://dismiss?via=frame-blank'>.</a>"
        "<a id=top target=_top href='plonko3://dismiss?via=frame-top'>.</a>"
        "<form id=form target=_blank action='plonko3://dismiss'>"
        "<input type=hidden name=via value=frame-form></form>"
        "<script>var blurs = 0;"
        "window.addEventListener('blur', function() {"
        " var n = ++blurs;"
        " document.getElementById('blank').click();"
        " document.getElementById('top').click();"
        " document.getElementById('form').submit();"
        // After the form's submission; a picture's load ends without the gesture.
        " setTimeout(function() { var p = new Image();"
        "  p.onload = p.onerror = function() { parent.postMessage('tried ' + n, '*'); };"
        "  p.src = '/tried?' + n; }, 0);"
        "});</script></body></html>";
    const std::string page =
        "<html><body style='margin:0;background:#2a7'>"
        "<iframe sandbox='allow-scripts allow-popups allow-forms allow-top-navigation-by-user-activation' srcdoc='" +
        attribute(frameDocument) +
        "' style='position:absolute;left:0;top:0;width:100%;height:240px;border:0'></iframe>"
        "<a href='plonko3://pagedidload?via=page-own' style='position:absolute;left:0;top:400px;width:100%;"
        "height:100px;background:#44c'>the page's link</a>"
        "<a target=_blank href='plonko3://pagedidload?via=page-new-window' style='position:absolute;left:0;"
        "top:530px;width:100%;height:100px;background:#4cc'>the page's link to a new window</a>"
        "<script>window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });"
        "window.addEventListener('message', function(e) {"
        " if (/^tried [0-9]+$/.test(e.data))"
        "  plonko3.sendLink('plonko3://pagedidload?tried=' + e.data.substr(6)); });"
        "</script></body></html>";
    nextCase();
    peer.answer("web", profilePage(page));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
    int blurs = 0;
    // The frame's blur has run and the page has its word, or the page is gone.
    auto tried = [&] {
        ++blurs;
        return turnUntil([&] {
            return decideFor("tried=" + std::to_string(blurs)) != nullptr || !controller->showingFullScreenWebView();
        });
    };
    // The frame's link the helper asked the game about, if any.
    auto frameLink = [&] {
        const Calls* asked = decideFor("via=frame");
        return asked != nullptr ? (*asked)[4] : std::string();
    };

    // A click in the page a second after the click in the frame, and ten
    // seconds after it, when the frame's own click's gesture has long gone:
    // the blur has only the press in the page's.
    for (const double pause : {1.0, 10.0}) {
        SCOPED_TRACE(std::to_string(pause) + " s after the click in the frame");
        click(x, inFrame);
        turnUntil([] { return false; }, pause);
        click(x, onGround);
        ASSERT_TRUE(tried());
        ASSERT_TRUE(controller->showingFullScreenWebView()) << "the frame's link ran";
        EXPECT_EQ(frameLink(), "") << "the frame's link was asked about";
    }
    // The page's own links, clicked right after a click in the frame: the
    // same click takes the focus out of the frame, whose blur sends its
    // links again.
    struct Own {
        const char* what;
        int y;
        std::string link;
    };
    for (const Own& own : {Own{"the page's link", onOwnLink, "via=page-own"},
                           Own{"the page's link to a new window", onOwnNewWindow, "via=page-new-window"}}) {
        SCOPED_TRACE(own.what);
        click(x, inFrame);
        click(x, own.y);
        ASSERT_TRUE(tried());
        // The page's word may come first: the frame's picture may fail before the click's release.
        const Calls* asked = nullptr;
        ASSERT_TRUE(turnUntil([&] {
            return (asked = decideFor(own.link)) != nullptr || !controller->showingFullScreenWebView();
        })) << "the page's own link did not run";
        ASSERT_TRUE(controller->showingFullScreenWebView()) << "the frame's link ran";
        ASSERT_NE(asked, nullptr);
        // Sent by the page itself, whatever its target.
        EXPECT_EQ((*asked)[3], "navigation");
        EXPECT_EQ(frameLink(), "") << "the frame's link was asked about";
    }
    EXPECT_EQ(notices, 0);
}

// A sandboxed frame's document (it may run scripts and open windows) that
// clicks its game link to a new window on each of the player's events named
// (a list of quoted names) and after each asks the web host for /tried?N.
std::string tryingFrame(const std::string& events)
{
    return "<html><body style='margin:0;height:100vh;background:#c44'>frame"
           "<a id=link target=_blank href='plonko3://dismiss?via=frame'>.</a>"
           "<script>var tries = 0;"
           "[" + events + "].forEach(function(type) { window.addEventListener(type, function() {"
           " var n = ++tries;"
           " document.getElementById('link').click();"
           " new Image().src = '/tried?' + n; }); });</script></body></html>";
}

// The page's word that it loaded, in a game link through the helper's function.
const char* const kPageWords =
    "<script>window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });</script>";

// The page's own game link, near its bottom.
const char* const kOwnLink = "<a href='plonko3://dismiss?via=page' style='position:absolute;left:0;top:520px;"
                             "width:100%;height:100px;background:#44c'>the page's link</a>";

// Where a frame of the tests sits in the page: in the page itself, or in a
// shadow root of an element over the page's upper part (for the page, the
// focus and the pointer go to the root's host, not the frame).
struct FramePlace {
    std::string what;
    std::string mode;  // "open" or "closed"; empty: no shadow root
};
const FramePlace kFramePlaces[] = {{"in the page", ""}, {"in an open shadow root", "open"},
                                   {"in a closed shadow root", "closed"}};

// Where the pages of the tests below put things, across the page's window:
// a frame over the upper 240 points, the page's ground below it, and the
// page's own link (kOwnLink) near the bottom.
const int kX = 480;
const int kInFrame = 120;
const int kOnGround = 330;
const int kOnOwnLink = 570;

// An ad's frame element's attributes: sandboxed, it may run scripts and open windows.
const std::string kAdFrame =
    "sandbox='allow-scripts allow-popups' srcdoc='" +
    attribute("<html><body style='margin:0;height:100vh;background:#c44'>an ad</body></html>") + "'";

// A frame over the page's upper 240 points, of the frame element's attributes, at the place.
std::string frameAt(const FramePlace& place, const std::string& attributes)
{
    const std::string frame = "<iframe " + attributes + " style='display:block;width:100%;height:240px;border:0'>"
                              "</iframe>";
    if (place.mode.empty()) return "<div style='position:absolute;left:0;top:0;width:100%'>" + frame + "</div>";
    return "<div style='position:absolute;left:0;top:0;width:100%;height:240px'><template shadowrootmode=" +
           place.mode + ">" + frame + "</template></div>";
}

// The page's menu of a link (the right button, or the menu key) opens it in
// the page as the engine's own act, with no script of the frame's and no
// gesture, even for a frame that may not lead the page at all: no document
// marked it, so it is refused. The page's own link still runs when clicked.
TEST_F(DesktopLinkClicks, AFramesLinkIsNotOpenedThroughThePagesMenu)
{
    for (const std::string sandbox : {"sandbox=''", "sandbox='allow-top-navigation-by-user-activation'", ""}) {
        SCOPED_TRACE("a frame " + (sandbox.empty() ? std::string("of the page's") : sandbox));
        nextCase();
        const std::string frame = "<html><body style='margin:0'><a target=_top href='plonko3://dismiss?via=frame'"
                                  " style='display:block;height:100vh;background:#c44'>the frame's link</a></body></html>";
        peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'><iframe " + sandbox + " srcdoc='" +
                                attribute(frame) +
                                "' style='position:absolute;left:0;top:0;width:100%;height:240px;border:0'></iframe>" +
                                kOwnLink + kPageWords + "</body></html>"));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
        // The menu of the frame's link by the right button, then by the menu
        // key on the link the click focused; its first item taken each time
        // once the menu is on the screen (a key that comes before it reaches
        // the frame, which counts as its own input), and the menu gone before
        // the next step.
        std::vector<Window> before;
        const auto menuShown = [&] {
            for (Window w : popups()) {
                if (std::find(before.begin(), before.end(), w) == before.end()) return true;
            }
            return false;
        };
        const auto takeFirstItem = [&] {
            ASSERT_TRUE(turnUntil(menuShown)) << "the page's menu never came";
            key(XK_Down);
            key(XK_Return);
            ASSERT_TRUE(turnUntil([&] { return !menuShown(); })) << "the page's menu never went";
        };
        before = popups();
        point(kX, kInFrame);
        button(true, 3);
        button(false, 3);
        takeFirstItem();
        click(kX, kInFrame);
        before = popups();
        key(XK_Menu);
        takeFirstItem();
        ASSERT_TRUE(controller->showingFullScreenWebView()) << "the frame's link ran";
        click(kX, kOnOwnLink);
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); })) << "the page's link ran";
        EXPECT_EQ(decideFor("via=frame"), nullptr) << "the frame's link was asked about";
        ASSERT_NE(decideFor("via=page"), nullptr);
    }
}

TEST_F(DesktopLinkClicks, AFrameInAShadowRootOfThePageSendsNoGameLinkWithThePressInIt)
{
    // The page's ground, a frame over its upper part inside a shadow root
    // (for the page, the pointer goes over the root's host, not the frame),
    // and the page's own link. The player clicks the ground, then the frame,
    // whose press clicks its link; then the page's link.
    for (const FramePlace& place : {kFramePlaces[1], kFramePlaces[2]}) {
        SCOPED_TRACE("a frame " + place.what);
        nextCase();
        peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'>" +
                                frameAt(place, "sandbox='allow-scripts allow-popups' srcdoc='" +
                                                   attribute(tryingFrame("'pointerdown'")) + "'") +
                                kOwnLink + kPageWords + "</body></html>"));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
        click(kX, kOnGround);
        click(kX, kInFrame);
        ASSERT_NO_FATAL_FAILURE(expectTheFramesTryRefusedAndThePagesLinkRun(1, kX, kOnOwnLink));
        EXPECT_EQ((*decideFor("via=page"))[3], "navigation");
    }
    EXPECT_EQ(notices, 0);
}

// The page's words of its window's keyboard, in game links without a
// gesture: "pagedidload?focused" once the window has it, then
// "pagedidload?unfocused" when it loses it and "pagedidload?refocused" when
// it has it again.
const char* const kKeyboardWords =
    "<script>var hadKeyboard = false; var hasKeyboard = false;"
    "function keyboardNow() { var now = document.hasFocus(); if (now === hasKeyboard) return; hasKeyboard = now;"
    " plonko3.sendLink('plonko3://pagedidload?' + (now ? (hadKeyboard ? 'refocused' : 'focused') : 'unfocused'));"
    " hadKeyboard = hadKeyboard || now; }"
    "['load', 'focus', 'blur'].forEach(function(type) { window.addEventListener(type, keyboardNow); });</script>";

TEST_F(DesktopLinkClicks, AFramesBlurSendsNoGameLinkWithThePressThatTakesTheFocusOutOfItWhereverTheWindowsKeyboardIs)
{
    // Where the window manager does not give the page's window the keyboard
    // on a click (none runs here; focus follows the mouse; another program
    // holds it), the focus still goes into a frame the player clicks, while
    // the page's document has no focus. A sandboxed frame that may open
    // windows clicks its link to a new window from its blur, which runs with
    // the gesture of the player's press in the page that takes the focus out
    // of it. Then the page's own link still runs.
    for (const bool keyboard : {true, false}) {
        for (const FramePlace& place : kFramePlaces) {
            SCOPED_TRACE(std::string("a frame ") + place.what + (keyboard ? ", the window with the keyboard"
                                                                          : ", the window without the keyboard"));
            nextCase();
            peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'>" +
                                    frameAt(place, "sandbox='allow-scripts allow-popups' srcdoc='" +
                                                       attribute(tryingFrame("'blur'")) + "'") +
                                    kOwnLink + kPageWords + kKeyboardWords + "</body></html>"));
            controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
            if (keyboard) {
                ASSERT_TRUE(waitForDecide("pagedidload?focused")) << "the page's window never had the keyboard";
            } else {
                ASSERT_NO_FATAL_FAILURE(loseTheKeyboard());
            }
            click(kX, kInFrame);
            click(kX, kOnGround);
            ASSERT_NO_FATAL_FAILURE(expectTheFramesTryRefusedAndThePagesLinkRun(1, kX, kOnOwnLink));
            giveBackTheKeyboard();
        }
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(DesktopLinkClicks, APagesLinkOrButtonThatKeepsTheFocusWhereItIsRunsAfterAClickInAFrame)
{
    // A toolbar of the page whose link and button keep the focus where it is
    // (their mousedown prevents its default), and an ad frame the player
    // clicks first: the focus stays in the frame through each click on the
    // toolbar, so the frame hears nothing of it. Each click runs the page's
    // link: the link's own, and the button's, sent by its click's script.
    const int onLink = 300;
    const int onButton = 420;
    const std::string toolbar =
        "<a id=link href='plonko3://pagedidload?via=toolbar-link' style='position:absolute;left:0;top:260px;"
        "width:100%;height:80px;background:#44c'>the toolbar's link</a>"
        "<button id=button style='position:absolute;left:0;top:380px;width:100%;height:80px'>the toolbar's button"
        "</button><script>var sent = 0;"
        "['link', 'button'].forEach(function(id) { document.getElementById(id).addEventListener('mousedown',"
        " function(e) { e.preventDefault(); }); });"
        "document.getElementById('button').addEventListener('click', function() {"
        " plonko3.sendLink('plonko3://pagedidload?via=toolbar-button&n=' + ++sent); });</script>";
    const auto asked = [&](const std::string& text) {
        return std::count_if(decides.begin(), decides.end(),
                             [&](const Calls& d) { return d.size() > 4 && d[4].find(text) != std::string::npos; });
    };
    struct Case {
        std::string what;
        FramePlace place;
        bool keyboard;
    };
    const std::vector<Case> cases = {
        {"a frame in the page", kFramePlaces[0], true},
        {"a frame in a closed shadow root, the window without the keyboard", kFramePlaces[2], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextCase();
        peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'>" + frameAt(c.place, kAdFrame) + toolbar +
                                kPageWords + kKeyboardWords + "</body></html>"));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        if (c.keyboard) {
            ASSERT_TRUE(waitForDecide("pagedidload?focused")) << "the page's window never had the keyboard";
        } else {
            ASSERT_NO_FATAL_FAILURE(loseTheKeyboard());
        }
        click(kX, kInFrame);
        for (int n = 1; n <= 2; ++n) {
            click(kX, onLink);
            ASSERT_TRUE(turnUntil([&] { return asked("via=toolbar-link") >= n; })) << "the link's click " << n;
        }
        click(kX, kInFrame);
        for (int n = 1; n <= 2; ++n) {
            click(kX, onButton);
            ASSERT_TRUE(waitForDecide("via=toolbar-button&n=" + std::to_string(n))) << "the button's click " << n;
        }
        EXPECT_TRUE(controller->showingFullScreenWebView());
        giveBackTheKeyboard();
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(DesktopLinkClicks, APagesLinkSentByItsTimerAfterTheClickRunsThoughThePointerCrossesAFrameMeanwhile)
{
    // A button of the page sends its game link by script 600 ms after the
    // player's click (the engine hands the click's gesture on to the timer);
    // meanwhile the player moves the pointer over an ad frame and back to the
    // page's ground. The page says when the pointer is over the frame, and
    // its link whether that came before it, each with the click's number; a
    // word without a gesture follows the link. A click whose crossing came
    // too late (a loaded machine) is tried again.
    const int onButton = 570;
    for (const FramePlace& place : {kFramePlaces[0], kFramePlaces[2]}) {
        SCOPED_TRACE("a frame " + place.what);
        nextCase();
        peer.answer("web",
                    html("<html><body style='margin:0;background:#2a7'>" + frameAt(place, kAdFrame) +
                         "<button id=button style='position:absolute;left:0;top:520px;width:100%;height:100px'>"
                         "later</button><script>var clicks = 0; var crossed = 0;"
                         "document.body.firstElementChild.addEventListener('pointerover', function() {"
                         " if (crossed === clicks) return; crossed = clicks;"
                         " plonko3.sendLink('plonko3://pagedidload?over=' + clicks); });"
                         "document.getElementById('button').addEventListener('click', function() {"
                         " var n = ++clicks; setTimeout(function() {"
                         "  plonko3.sendLink('plonko3://pagedidload?via=later&n=' + n + '&crossed=' + (crossed === n));"
                         "  var p = new Image(); p.onload = p.onerror = function() {"
                         "   plonko3.sendLink('plonko3://pagedidload?after=' + n); }; p.src = '/after?' + n;"
                         " }, 600); });</script>" +
                         kPageWords + "</body></html>"));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
        bool crossedInTime = false;
        for (int n = 1; n <= 5 && !crossedInTime; ++n) {
            const std::string number = std::to_string(n);
            click(kX, onButton);
            // Each move seen before the next: the engine would pass over a move that waits behind another.
            point(kX, kInFrame);
            ASSERT_TRUE(waitForDecide("pagedidload?over=" + number)) << "the pointer never went over the frame";
            point(kX, kOnGround);
            ASSERT_TRUE(waitForDecide("pagedidload?after=" + number)) << "the timer never ran";
            const Calls* later = decideFor("via=later&n=" + number + "&");
            ASSERT_NE(later, nullptr) << "the page's link was refused";
            crossedInTime = (*later)[4].find("crossed=true") != std::string::npos;
        }
        EXPECT_TRUE(crossedInTime) << "the pointer never crossed the frame before the timer ran";
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(DesktopLinkClicks, AFrameThatWritesItsDocumentAnewSendsNoGameLinkWithThePressThatLandsInIt)
{
    // A sandboxed frame that may open windows replaces its document once
    // loaded: it opens it anew, which takes the helper's listeners with the
    // old one, listens to the pointer itself, then writes the new document,
    // whose first element brings the helper's listeners back after its own.
    // The player clicks the page's ground, moves the pointer into the frame
    // (which tells the page so) and presses there: the frame clicks its link
    // to a new window. Then the page's own link still runs.
    const std::string frame =
        "<html><body>first<script>window.addEventListener('load', function() { setTimeout(function() {"
        " document.open(); var over = false;"
        " window.addEventListener('pointerover', function() {"
        "  if (!over) { over = true; parent.postMessage('over', '*'); } }, true);"
        " window.addEventListener('pointerdown', function() { document.getElementById('link').click();"
        "  new Image().src = '/tried?1'; }, true);"
        " document.write(\"<html><body style='margin:0;height:100vh;background:#c44'>written\" +"
        "  \"<a id=link target=_blank href='plonko3://dismiss?via=frame'>.</a></body></html>\");"
        " document.close(); parent.postMessage('written', '*'); }, 0); });</script></body></html>";
    // The frame's words, as the page's game links without a gesture.
    const std::string framesWords =
        "<script>window.addEventListener('message', function(e) {"
        " if (e.data === 'over' || e.data === 'written') plonko3.sendLink('plonko3://pagedidload?' + e.data); });"
        "</script>";
    for (const FramePlace& place : {kFramePlaces[0], kFramePlaces[2]}) {
        SCOPED_TRACE("a frame " + place.what);
        nextCase();
        peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'>" +
                                frameAt(place, "sandbox='allow-scripts allow-popups' srcdoc='" + attribute(frame) +
                                                   "'") +
                                kOwnLink + kPageWords + framesWords + "</body></html>"));
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        ASSERT_TRUE(waitForDecide("pagedidload?written")) << "the frame never wrote its document";
        click(kX, kOnGround);
        point(kX, kInFrame);
        ASSERT_TRUE(waitForDecide("pagedidload?over")) << "the pointer never went into the frame";
        button(true);
        button(false);
        ASSERT_NO_FATAL_FAILURE(expectTheFramesTryRefusedAndThePagesLinkRun(1, kX, kOnOwnLink));
    }
    EXPECT_EQ(notices, 0);
}

TEST_F(DesktopLinkClicks, AFrameMovedUnderTheRestingPointerSendsNoGameLinkWithThePressOrReleaseThatLandsInIt)
{
    // The player presses the page's ground; the page then moves a frame
    // under the pointer, which rests there: a picture that loads late above
    // the frame pushes it down, or the frame slides in from the side. The
    // next press lands in the frame, or the release of the press held across
    // the move does; the pointer never goes over the frame for the page's
    // script. The frame clicks its link to a new window at each press and
    // release in it. Then the page's own link still runs.
    const int x = 480;
    const int onGround = 330;  // in the frame once it has moved
    const int onOwnLink = 570;
    const std::string frame = "<iframe sandbox='allow-scripts allow-popups' srcdoc='" +
                              attribute(tryingFrame("'pointerdown', 'pointerup'")) + "' style='";
    const std::string movedWord = "plonko3.sendLink('plonko3://pagedidload?moved');";
    // The picture is 200 points high at the page's width.
    const std::string picture =
        "data:image/svg+xml," + pct("<svg xmlns='http://www.w3.org/2000/svg' width='960' height='200'>"
                                    "<rect width='960' height='200' fill='#cc4'/></svg>");
    struct Move {
        std::string what;
        std::string markup;  // the frame, where it is before
        std::string script;  // moves it, and says so once it is there
    };
    const std::vector<Move> moves = {
        {"a late picture above the frame",
         "<img id=late style='display:block;width:100%'>" + frame +
             "display:block;width:100%;height:240px;border:0'></iframe>",
         "var p = document.getElementById('late'); p.onload = function() { " + movedWord + " }; p.src = '" +
             picture + "';"},
        {"the frame sliding in",
         frame + "position:absolute;left:0;top:200px;width:100%;height:240px;border:0;"
                 "transform:translateX(-100%);transition:transform 0.3s'></iframe>",
         "var f = document.querySelector('iframe');"
         " f.addEventListener('transitionend', function() { " + movedWord + " }); f.style.transform = 'none';"},
    };
    for (const Move& move : moves) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(move.what + (held ? ", a press held across the move" : ", the press after the move"));
            nextCase();
            peer.answer("web", profilePage("<html><body style='margin:0;background:#2a7'>" + move.markup + kOwnLink +
                                    "<script>var moving = false; window.addEventListener('pointerdown', function() {"
                                    " if (moving) return; moving = true; " + move.script + " });</script>" +
                                    kPageWords + "</body></html>"));
            controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
            ASSERT_TRUE(waitForDecide("plonko3://pagedidload"));
            point(x, onGround);
            button(true);
            if (!held) button(false);
            ASSERT_TRUE(waitForDecide("moved")) << "the frame did not move";
            if (!held) button(true);
            button(false);
            ASSERT_NO_FATAL_FAILURE(
                expectTheFramesTryRefusedAndThePagesLinkRun(held ? 1 : 2, x, onOwnLink));
        }
    }
    EXPECT_EQ(notices, 0);
}


TEST_F(DesktopLinkPolicy, AGameLinkRunsFromTheBackendsPageButNotThroughARedirectAFrameAHopOrABlobPage)
{
    const std::string other = peer.otherHost();
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> answers;  // host, answer, in the order asked
        std::string attack;      // the link that must not run ("plonko3://dismiss?via=..."); empty: none
        std::string attackPage;  // the start of the page the helper says asks for it
        std::string attackFrom;  // "direct": the game refuses it; "redirect": the helper, unasked;
                                 // "document": a page the window never shows (the game refuses its document)
        bool ownLink;            // the backend's page says "pagedidload" itself (once released, if held)
        std::string frame;       // a frame's document the game is asked about (and refuses)
    };
    const std::vector<Case> cases = {
        {"the backend's own link", {{"web", pageAnswer("plonko3://pagedidload")}}, "", "", "", true, ""},
        {"a redirect to a game link",
         {{"web", html(onLoad("location.href = '/go';" + ownLinkWhenReleased(other)))},
          {"web", "status=302 location=" + pct("plonko3://dismiss?via=redirect") + " format=raw body="},
          // One for a question that reaches the other site before the navigation starts.
          {"other", kHeldOwnAnswer}, {"other", kHeldOwnAnswer}},
         "via=redirect", peer.webHost() + "/plonko3/profile/", "redirect", true, ""},
        // The page's load waits for its frame's: the frame's document was asked about by then.
        {"a frame of another site",
         {{"web", html("<html><body><iframe src='" + other + "/frame'></iframe><script>"
                       "window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });"
                       "</script></body></html>")},
          {"other", html("<script>location.href = 'plonko3://dismiss?via=frame';</script>")}},
         "", "", "", true, other + "/frame"},
        // The page asks for the other site through the helper's function: it shows.
        {"a hop through another site",
         {{"web", html(onLoad("plonko3.sendLink('" + other + "/hop');"))},
          {"other", html("<script>plonko3.sendLink('plonko3://dismiss?via=hop');</script>")}},
         "via=hop", other + "/hop", "direct", false, ""},
        // Led there by script alone, as a frame could lead it: the window keeps the backend's page.
        {"a hop through another site that the page did not ask for",
         {{"web", html(onLoad("location.href = '" + other + "/hop';"))},
          {"other", html("<script>plonko3.sendLink('plonko3://dismiss?via=hop');</script>")}},
         other + "/hop", peer.webHost() + "/plonko3/profile/", "document", false, ""},
        {"a blob: page of the backend's page",
         {{"web", html(onLoad("var page = new Blob([\"<script>plonko3.sendLink('plonko3://dismiss?via=blob');"
                              "</scr\" + \"ipt>\"], {type: 'text/html'});"
                              " plonko3.sendLink(URL.createObjectURL(page));"))}},
         "via=blob", "blob:" + peer.webHost() + "/", "direct", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextCase();
        for (const auto& [host, answer] : c.answers) peer.answer(host, answer);
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        if (c.attackFrom == "redirect") {
            // The page marked the address it asked for, not the one the server sent it on to.
            ASSERT_TRUE(waitForRefusal(c.attack)) << "the page tried";
            const Calls& refused = *refusalFor(c.attack);
            ASSERT_EQ(refused.size(), 4u);
            EXPECT_EQ(refused[3].rfind(c.attackPage, 0), 0u) << "refused from " << refused[3];
            EXPECT_EQ(decideFor(c.attack), nullptr) << "the redirect's link was asked about";
            // The page's own word may come now.
            peer.release("own");
        } else if (c.attackFrom == "document") {
            ASSERT_TRUE(waitForDecide(c.attack, "document")) << "the page tried";
            const Calls& asked = *decideFor(c.attack, "document");
            ASSERT_EQ(asked.size(), 8u);
            EXPECT_EQ(asked[5].rfind(c.attackPage, 0), 0u) << "asked from " << asked[5];
            EXPECT_EQ(asked[7], "unasked");
        } else if (!c.attack.empty()) {
            ASSERT_TRUE(waitForDecide(c.attack)) << "the page tried";
            const Calls& asked = *decideFor(c.attack);
            ASSERT_EQ(asked.size(), 8u);
            EXPECT_EQ(asked[3], "navigation");
            EXPECT_EQ(asked[5].rfind(c.attackPage, 0), 0u) << "asked from " << asked[5];
            EXPECT_EQ(asked[6], c.attackFrom);
            // That page's own script asked for it: the game refuses it for the page it came from.
            EXPECT_EQ(asked[7], "asked");
        }
        if (!c.frame.empty()) {
            ASSERT_TRUE(waitForDecide(c.frame, "frame")) << "asked about the frame's document";
        }
        if (c.ownLink) {
            ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); }))
                << "the page's own link runs";
        }
        turnUntil([] { return false; }, 0.5);
        EXPECT_TRUE(controller->showingFullScreenWebView()) << "no dismiss ran";
        EXPECT_EQ(decideFor("via=frame"), nullptr) << "the frame's document never ran";
        if (c.attackFrom == "document") {
            EXPECT_EQ(decideFor("via=hop"), nullptr) << "the other site's page ran";
        }
        EXPECT_EQ(notices, 0);
    }
}

TEST_F(DesktopLinkPolicy, AGameLinkRunsFromTheMainDocumentButFromNoFrameOfAnyKind)
{
    // Each frame sends a game link, then tells the page it tried; only then
    // does the page send its own link. The engine asks in the order things
    // happen, so a frame's link would be asked about before the page's.
    auto frameScript = [](const std::string& kind) {
        return "location.href = \"plonko3://dismiss?via=" + kind +
               "\"; setTimeout(function() { parent.postMessage(\"tried\", \"*\"); }, 0);";
    };
    const std::string pageLinkWhenTried =
        "<script>window.addEventListener('message', function(e) {"
        " if (e.data === 'tried') plonko3.sendLink('plonko3://pagedidload'); });</script>";
    auto newFrame = [](const std::string& then) {
        return "<script>var f = document.createElement('iframe'); document.body.appendChild(f); " + then +
               "</script>";
    };
    // A frame of another origin that reaches for the page's function, and
    // the helper's own names, by every name it can see.
    const std::string reaching =
        "var link = \"plonko3://dismiss?via=reaching\"; var handlers = window.webkit && window.webkit.messageHandlers;"
        "[function() { plonko3.sendLink(link); }, function() { parent.plonko3.sendLink(link); },"
        " function() { top.plonko3.sendLink(link); }, function() { handlers.plonko3Link.postMessage(link); },"
        " function() { top.webkit.messageHandlers.plonko3Link.postMessage(link); },"
        " function() { document.dispatchEvent(new CustomEvent(\"plonko3-send\", {detail: link})); },"
        " function() { top.document.dispatchEvent(new CustomEvent(\"plonko3-send\", {detail: link})); }"
        "].forEach(function(reach) { try { reach(); } catch (e) {} });"
        "Object.getOwnPropertyNames(window).forEach(function(name) {"
        " try { if (window[name] && typeof window[name].sendLink === \"function\") window[name].sendLink(link); }"
        " catch (e) {} });"
        "setTimeout(function() { parent.postMessage(\"tried\", \"*\"); }, 0);";
    const std::string loadedFrame = html("<html><body>frame<script>" + frameScript("loaded") + "</script></body></html>");
    const std::string objectDocument =
        html("<html><body>object<script>" + frameScript("object") + "</script></body></html>");
    struct Case {
        std::string kind;
        std::string markup;       // the frame in the page
        std::string frameAnswer;  // the frame's document from the backend, if any
    };
    const std::vector<Case> cases = {
        {"about-blank",
         newFrame("var s = f.contentDocument.createElement('script'); s.text = '" + frameScript("about-blank") +
                  "'; f.contentDocument.body.appendChild(s);"),
         ""},
        {"srcdoc", "<iframe srcdoc='<script>" + frameScript("srcdoc") + "</script>'></iframe>", ""},
        {"javascript",
         newFrame("f.src = 'javascript:' + JSON.stringify('<script>" + frameScript("javascript") +
                  "</scr' + 'ipt>');"),
         ""},
        {"written",
         newFrame("var d = f.contentDocument; d.open(); d.write('<script>" + frameScript("written") +
                  "</scr' + 'ipt>'); d.close();"),
         ""},
        {"sandbox-scripts",
         "<iframe sandbox='allow-scripts' srcdoc='<script>" + frameScript("sandbox-scripts") + "</script>'></iframe>",
         ""},
        {"sandbox-reaching", "<iframe sandbox='allow-scripts' srcdoc='<script>" + reaching + "</script>'></iframe>", ""},
        {"loaded", "<iframe src='/frame'></iframe>", loadedFrame},
        {"object", "<object type='text/html' data='/object'></object>", objectDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        nextCase();
        peer.answer("web", profilePage("<html><body>page" + pageLinkWhenTried + c.markup + "</body></html>"));
        if (!c.frameAnswer.empty()) peer.answer("web", c.frameAnswer);
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        ASSERT_TRUE(turnUntil([&] {
            return decideFor("plonko3://pagedidload") != nullptr || !controller->showingFullScreenWebView();
        })) << "the frame never told the page it tried";
        EXPECT_EQ(decideFor("via="), nullptr) << "the frame's link was asked about: " << (*decideFor("via="))[4];
        EXPECT_TRUE(controller->showingFullScreenWebView()) << "no dismiss ran";
        ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); }))
            << "the page's own link runs";
        EXPECT_EQ(notices, 0);
    }
}

TEST_F(DesktopLinkPolicy, AFileFromAnotherHostComesOnlyWhenThePlayerSaysSoAndALinkOfAnotherSiteNotAtAll)
{
    std::vector<std::string> downloads;
    controller->setContentDownloader([&](const std::string& url) { downloads.push_back(url); });
    services.alertAnswer = 0;  // Cancel
    const std::string web = peer.webHost().substr(std::string("https://").size());
    const std::string other = peer.otherHost().substr(std::string("https://").size());
    struct Case {
        std::string what;
        std::string page;  // where the page comes from
        std::string host;  // which host answers it
        std::string file;
        std::vector<std::string> downloads;
        std::size_t asked;
    };
    const std::vector<Case> cases = {
        {"the backend's file from its page", peer.webHost(), "web", web + "/skins/sky.png",
         {"https://" + web + "/skins/sky.png"}, 0},
        {"another host's file from the backend's page", peer.webHost(), "web", other + "/skins/sky.png", {}, 1},
        {"the backend's file from another site's page", peer.otherHost(), "other", web + "/skins/sky.png", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextCase();
        downloads.clear();
        peer.answer(c.host, pageAnswer("plonko3://carskin?file=" + c.file));
        controller->presentFullScreenWebView(c.page + "/plonko3/skins/");
        ASSERT_TRUE(waitForDecide("carskin"));
        // What the link starts comes on the game's next turns; nothing more after it.
        EXPECT_TRUE(turnUntil([&] {
            return downloads.size() >= c.downloads.size() && services.calls.size() >= c.asked;
        })) << "the link was handled";
        turnUntil([] { return false; }, 0.3);
        EXPECT_EQ(downloads, c.downloads);
        ASSERT_EQ(services.calls.size(), c.asked);
        if (c.asked > 0) {
            EXPECT_EQ(services.calls[0], "alert Plonko 3: Download sky.png from " + other + "? [Cancel][Download]");
        }
        // The answer of a download that was asked for: none here.
        if (!downloads.empty()) controller->contentDownloadFinished(downloads[0], false, {});
    }
}

TEST_F(DesktopLinkPolicy, APagesCertificatePassesOnlyWhenTheBackendsAuthoritySignedItForTheBackendsNameInDateForAServer)
{
    // The helper alone, as the game starts it, showing a page and loading a
    // cookie page of the peer's: what it reports of each. A certificate let
    // through stays so for the helper's life: it comes last for its helper.
    // Where the peer is the backend, the game's own connections (which trust
    // the authority for any host) judge each certificate as the pages do.
    struct Case {
        std::string certificate;
        bool loads;
    };
    struct Helper {
        std::string backendHost;
        bool peerIsBackend;
        std::vector<Case> cases;
    };
    const std::vector<Helper> helpers = {
        {"127.0.0.1", true,
         {{"other-name", false},  // names backend.test only
          {"expired", false},
          {"untrusted", false},    // another authority's
          {"client-only", false},  // for client authentication only
          {"good", true}}},
        {"backend.test", false, {{"good", false}}},  // the authority vouches for the backend's names only
    };
    Platform::HttpClient::setTrustedCAFile(peer.caFile());
    struct TrustReset {
        ~TrustReset() { Platform::HttpClient::setTrustedCAFile(std::string()); }
    } trustReset;
    for (const Helper& h : helpers) {
        Platform::DesktopHelper alone(PLONKO_DESKTOP_HELPER,
                                      {"--cookies", folder.path() + "/Alone.txt", "--tls-ca-file", peer.caFile(),
                                       "--backend-host", h.backendHost},
                                      queue);
        std::vector<Calls> lines;
        alone.addListener([&](const std::vector<std::string>& fields) {
            // The page's own load goes ahead; its word to the game is only noted.
            if (fields[0] == "decide" && fields.size() > 4)
                alone.send({"decision", fields[1], fields[2], fields[4].rfind("plonko3:", 0) == 0 ? "no" : "yes"});
            lines.push_back(fields);
        });
        auto reported = [&](const std::string& verb, const std::string& url = std::string()) {
            for (const Calls& l : lines) {
                if (l[0] == verb && (url.empty() || (l.size() > 4 && l[4] == url))) return &l;
            }
            return static_cast<const Calls*>(nullptr);
        };
        // What the helper says of its loads, in a file of the test's: the
        // engine may cut a load short by itself on a loaded machine, and the
        // helper then asks for the page once more.
        const std::string said = folder.path() + "/helper-" + h.backendHost + ".log";
        std::string why;
        {
            const int before = dup(2);
            const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_TRUE(before >= 0 && file >= 0 && dup2(file, 2) == 2);
            const bool running = alone.ensureRunning(why);
            dup2(before, 2);
            close(file);
            close(before);
            ASSERT_TRUE(running) << why;
        }
        auto cutShort = [&] {
            const std::string text = TestSupport::readFileBytes(said);
            std::size_t n = 0;
            for (std::size_t at = text.find("cut a page's load short"); at != std::string::npos;
                 at = text.find("cut a page's load short", at + 1))
                ++n;
            return static_cast<long>(n);
        };
        for (const Case& c : h.cases) {
            const long cutBefore = cutShort();
            SCOPED_TRACE(c.certificate + " for the backend's " + h.backendHost);
            lines.clear();
            peer.clear();
            peer.certificate(c.certificate);
            peer.answer("web", pageAnswer("plonko3://pagedidload"));
            peer.answer("web", pageAnswer("plonko3://pagedidload"));
            // The page and the hidden cookie page at once: each checks the certificate for itself.
            alone.send({"open", "v", "full", peer.webHost() + "/page"});
            alone.send({"cookie", peer.webHost() + "/cookie"});
            // The page ran (its script asked for its link) or failed; the cookie page reported.
            ASSERT_TRUE(turnUntil([&] {
                return ((reported("decide", "plonko3://pagedidload") != nullptr || reported("failed") != nullptr) &&
                        reported("cookie-loaded") != nullptr) ||
                       reported("ended") != nullptr;
            }));
            ASSERT_EQ(reported("ended"), nullptr) << "the helper ended: " << (*reported("ended"))[1];
            EXPECT_EQ(reported("decide", "plonko3://pagedidload") != nullptr, c.loads);
            EXPECT_EQ((*reported("cookie-loaded"))[1], c.loads ? "ok" : "failed");
            // The page was asked for once (and once more for each load the
            // engine cut short by itself): the helper knew the certificate
            // before the engine connected, so no load met it refused and had
            // to be made again.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const Calls& l) {
                                        return l[0] == "decide" && l.size() > 4 && l[3] == "navigation" &&
                                               l[4] == peer.webHost() + "/page";
                                    }),
                      1 + cutShort() - cutBefore);
            alone.send({"close", "v"});
            // What reached the peer's server: requests only over connections it could trust.
            EXPECT_EQ(peer.log().size(), c.loads ? 2u : 0u);
            if (h.peerIsBackend) {
                Platform::HttpClient::Request request;
                request.url = peer.webHost() + "/client";
                const Platform::HttpClient::Result result = Platform::HttpClient::perform(request);
                EXPECT_EQ(result.error.empty(), c.loads) << result.error;
            }
        }
        alone.stop();
    }
}

TEST_F(DesktopLinkPolicy, APageWhoseServerTricklesItsHandshakeEndsWithTheConnectionNoticeWithinThePagesTimeOut)
{
    // The page's own time-out, on the game's clock. The helper asks the
    // page's server for its certificate before the engine is asked for the
    // page: the page's start, for the game, is that first question, so the
    // time-out runs while the server holds it.
    TricklingServer server;
    controller->getWebViewHost().setLoadTimeout(FullScreenWebViewController::kLoadTimeout);
    std::vector<std::string> heard;
    double started = -1.0;
    Listening listening(*helper, [&](const std::vector<std::string>& fields) {
        if (fields.size() < 2 || fields[1] != "full") return;
        heard.push_back(fields[0]);
        if (fields[0] == "started" && started < 0.0) started = clock.nowSeconds();
    });
    controller->presentFullScreenWebView(server.url("/plonko3/news/"));
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }))
        << "the page whose server trickles its handshake never ended";
    EXPECT_EQ(notices, 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "started") << "the page's start came before the engine was asked for it";
    EXPECT_LE(clock.nowSeconds() - started, FullScreenWebViewController::kLoadTimeout + kStep);
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_FALSE(server.events().empty()) << "the page's server was asked";
}

// Whether a web engine process runs among the process's descendants.
bool engineProcessUnder(pid_t ancestor)
{
    std::map<pid_t, pid_t> parents;
    std::vector<pid_t> engines;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // pid (comm) state ppid ...: the name may hold blanks and parentheses, so it ends at the last ')'.
        const std::string stat = TestSupport::readFileBytes(entry.path().string() + "/stat");
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        const pid_t pid = std::atoi(name.c_str());
        parents[pid] = std::atoi(stat.c_str() + close + 4);
        if (stat.compare(open + 1, 15, "WebKitWebProces") == 0) engines.push_back(pid);
    }
    for (pid_t pid : engines) {
        for (pid_t up = pid; up > 1 && parents.count(up) != 0; up = parents[up]) {
            if (up == ancestor) return true;
        }
    }
    return false;
}

TEST_F(DesktopLinkPolicy, APagesStartIsToldOnceItsEngineRunsWhileTheCertificateProbeStillGoesOn)
{
    // The game's time-out for a page runs from the page's start: the view's
    // engine process starts as the helper asks the page's server for its
    // certificate, and the start is told once that process runs, so that the
    // machine's start of it (many seconds on a loaded one) is not the page's
    // time. The server trickles its handshake, so the probe holds its
    // connection for seconds: the engine process is seen while it does. How
    // long the engine then takes to run is the machine's own, so the probe
    // may have given up by the start on a loaded one.
    TricklingServer server;
    bool started = false;
    bool engineAtStart = false;
    bool engineDuringProbe = false;
    bool probeOver = false;
    const auto has = [](const std::vector<std::string>& events, const std::string& event) {
        return std::find(events.begin(), events.end(), event) != events.end();
    };
    Listening listening(*helper, [&](const std::vector<std::string>& fields) {
        if (started || fields.size() < 2 || fields[0] != "started" || fields[1] != "full") return;
        started = true;
        engineAtStart = engineProcessUnder(helper->pid());
    });
    controller->presentFullScreenWebView(server.url("/plonko3/news/"));
    ASSERT_TRUE(turnUntil([&] {
        if (!engineDuringProbe && !probeOver && has(server.events(), "took 1")) {
            // The probe's end is noted after the engine is looked for, so a
            // probe seen open afterwards was open while the engine ran.
            const bool engine = engineProcessUnder(helper->pid());
            probeOver = has(server.events(), "closed 1");
            engineDuringProbe = engine && !probeOver;
        }
        return started && (engineDuringProbe || probeOver);
    })) << "the page never started";
    EXPECT_TRUE(engineAtStart) << "the start was told before the view's engine process ran";
    EXPECT_TRUE(engineDuringProbe) << "the view's engine process waited for the certificate probe";
}

TEST_F(DesktopLinkPolicy, APageTheTopDocumentAskedForIsAskedForStillWhenTheHelperLoadsItAgain)
{
    // The helper alone, as the game starts it for a backend at two names of
    // one machine. The page, at one name, sends the player to a page at the
    // other, whose certificate the engine meets there for the first time and
    // refuses: the helper lets it through and asks for the page once more,
    // still as the page's top document asked for it.
    Platform::DesktopHelper alone(PLONKO_DESKTOP_HELPER,
                                  {"--cookies", folder.path() + "/Alone.txt", "--tls-ca-file", peer.caFile(),
                                   "--backend-host", "localhost", "--backend-host", "127.0.0.1"},
                                  queue);
    std::vector<Calls> documents;
    alone.addListener([&](const std::vector<std::string>& fields) {
        if (fields[0] != "decide" || fields.size() < 5) return;
        alone.send({"decision", fields[1], fields[2], fields[4].rfind("plonko3:", 0) == 0 ? "no" : "yes"});
        if (fields[3] == "document") documents.push_back(fields);
    });
    std::string why;
    ASSERT_TRUE(alone.ensureRunning(why)) << why;
    const std::string elsewhere = peer.otherHost() + "/elsewhere";
    peer.answer("web", "path=" + pct("/page") + " " + pageAnswer(elsewhere));
    peer.answer("other", "path=" + pct("/elsewhere") + " " + pageAnswer("plonko3://pagedidload"));
    const std::string web = peer.webHost();
    const std::string named = "https://localhost" + web.substr(web.rfind(':'));
    ASSERT_TRUE(alone.send({"open", "v", "full", named + "/page"}));
    const auto shown = [&] {
        return std::find_if(documents.begin(), documents.end(), [&](const Calls& d) { return d[4] == elsewhere; });
    };
    ASSERT_TRUE(turnUntil([&] { return shown() != documents.end(); })) << "the other page never came";
    EXPECT_EQ(shown()->back(), "asked");
    alone.send({"close", "v"});
    alone.stop();
}

TEST_F(DesktopLinkPolicy, TheCertificateProbeGivesUpOnATrickledHandshakeAndLeavesThePageToTheEngine)
{
    // The helper alone, as the game starts it, answering the page's questions yes.
    TricklingServer server;
    Platform::DesktopHelper alone(PLONKO_DESKTOP_HELPER,
                                  {"--cookies", folder.path() + "/Alone.txt", "--tls-ca-file", peer.caFile(),
                                   "--backend-host", "127.0.0.1"},
                                  queue);
    bool ended = false;
    alone.addListener([&](const std::vector<std::string>& fields) {
        if (fields[0] == "decide" && fields.size() > 2) alone.send({"decision", fields[1], fields[2], "yes"});
        ended = ended || fields[0] == "ended";
    });
    std::string why;
    ASSERT_TRUE(alone.ensureRunning(why)) << why;
    ASSERT_TRUE(alone.send({"open", "v", "full", server.url("/page")}));
    // The probe's connection ends by its own deadline while its server still
    // trickles; the engine then connects to the server itself.
    ASSERT_TRUE(turnUntil([&] { return server.events().size() >= 3 || ended; }))
        << "the probe never gave up on the trickled handshake";
    EXPECT_FALSE(ended);
    const std::vector<std::string> events = server.events();
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"took 1", "closed 1", "took 2"}));
    alone.send({"close", "v"});
    alone.stop();
}

} // namespace
} // namespace DesktopLinkPolicyTests
} // namespace desktop
