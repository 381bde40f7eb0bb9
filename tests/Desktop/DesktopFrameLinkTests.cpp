// A page's own links against its ads, through the real desktop helper
// (plonko3-desktop, WebKitGTK) against the loopback backend over https, on
// the suite's display without a window manager and on one of each test's
// own under openbox, clicked and typed into with XTEST as the player does:
// a game link runs only when the page's top document asks for it (a link or
// form button of its own the player activates, or plonko3.sendLink of its
// script). An ad's frame (sandboxed, it may run scripts and open windows)
// gets none through however it acts: from its blur when the player next
// presses in the page (a toolbar that moves the focus, shadow roots beside
// page buttons, two slots, nested roots, a form sent by a timer), from a
// message chain, an animation frame or a timer its click started, when the
// pointer crosses it or a press lands in it after it rebuilt its document,
// or leading the page itself. The helper says it refused each (refused),
// and never asks the game. A mark serves only the navigation its own
// activation starts, once: none is left by one that goes nowhere. The page's
// own links run however they are made (image buttons, SVG, another character
// set, a button's own address). An ad's site never takes the page's window,
// and only the backend's own page sends the player to the store.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Last: Xlib's macros stay out of the headers above.
#include "Desktop/DesktopLinksFixture.h"
#include <X11/XF86keysym.h>

namespace desktop {
namespace DesktopFrameLinkTests {
namespace {

// Across the page's window: the ads over the upper part, the page's ground
// lower down, and the page's own link near the bottom.
const int kX = 480;
const int kInAd = 120;
const int kOnGround = 450;
const int kOnOwnLink = 570;

// The page says it loaded, through the helper's function, and so each
// button or key of the player's let go, once the tasks its release started
// are over, and when an ad has made itself ready (pagedidload?settled and
// ?ad-ready); and it says each press and key of the player's in it, each
// click once it is over and each time an ad has the focus (word?pressed,
// ?keyed, ?clicked and ?ad-focused: a word of no action, which leaves the
// page's load time-out as it is). All are links the page sends itself,
// which the engine does not go to and which need no network: a navigation
// of the page's, which cuts off its requests under way, cannot take them
// away, nor can they replace one of the page's own still waiting to start.
const char* const kLoadedWord =
    "<script>window.addEventListener('load', function() { plonko3.sendLink('plonko3://pagedidload'); });"
    "function say(word) { plonko3.sendLink('plonko3://word?' + word); }"
    "window.addEventListener('pointerdown', function(e) { if (e.isTrusted) say('pressed'); }, true);"
    "window.addEventListener('keydown', function(e) { if (e.isTrusted) say('keyed'); }, true);"
    "window.addEventListener('click', function(e) { if (e.isTrusted) say('clicked'); }, true);"
    "['mouseup', 'keyup'].forEach(function(type) { window.addEventListener(type, function(e) {"
    " if (e.isTrusted) setTimeout(function() { setTimeout(function() {"
    "  plonko3.sendLink('plonko3://pagedidload?settled'); }, 0); }, 0); }, true); });"
    "window.addEventListener('message', function(e) {"
    " if (e.data === 'ad focused') say('ad-focused');"
    " if (e.data === 'ad ready') plonko3.sendLink('plonko3://pagedidload?ad-ready'); });</script>";

// The web host's answer to a frame's question, held until the test releases "lead".
const char* const kHeldLead = "path=%2Flead hold=lead format=raw body=";

// The same, held until the test releases the name: a name released stays so
// for the peer's life, and a case after that would be answered at once.
std::string heldLead(const std::string& name)
{
    return "path=%2Flead hold=" + name + " format=raw body=";
}

// The page's own game link, near its bottom.
const char* const kOwnLink = "<a href='plonko3://dismiss?via=page' style='position:absolute;left:0;top:520px;"
                             "width:100%;height:100px;background:#44c'>the page's link</a>";

// An ad's document: red, with its game link to a new window (out of the tab
// order), a form that sends it to a new window, and tryLink(), which clicks
// the link; then the ad's script.
std::string adDocument(const std::string& via, const std::string& script)
{
    return "<html><body style='margin:0;height:100vh;background:#c44'>an ad"
           "<a id=link tabindex=-1 target=_blank href='plonko3://dismiss?via=" + via + "'>.</a>"
           "<form id=form target=_blank action='plonko3://dismiss'><input type=hidden name=via value=" + via +
           "-form></form><script>function tryLink() { document.getElementById('link').click(); }"
           "window.addEventListener('focus', function() { parent.postMessage('ad focused', '*'); });" + script +
           "</script></body></html>";
}

// An ad's frame: sandboxed, it may run scripts and open windows, and what more is given.
std::string adFrame(const std::string& document, int height = 240, const std::string& more = "")
{
    return "<iframe sandbox='allow-scripts allow-popups" + more + "' srcdoc='" + attribute(document) +
           "' style='display:block;width:100%;height:" + std::to_string(height) + "px;border:0'></iframe>";
}

// Markup at the top of the page, or in a shadow root of the mode ("open" or
// "closed") the page's markup attaches there.
std::string atTop(const std::string& markup, const std::string& mode = "")
{
    const std::string inside = mode.empty() ? markup : "<template shadowrootmode=" + mode + ">" + markup + "</template>";
    return "<div style='position:absolute;left:0;top:0;width:100%'>" + inside + "</div>";
}

// Markup in a shadow root of the mode that the page's script attaches to
// an element at the height (the way a page's widget makes one).
std::string inScriptsRoot(const std::string& mode, int top, const std::string& markup)
{
    std::string quoted;
    for (char c : markup) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "<div id=host style='position:absolute;left:0;top:" + std::to_string(top) +
           "px;width:100%'></div><script>document.getElementById('host').attachShadow({mode: '" + mode +
           "'}).innerHTML = \"" + quoted + "\";</script>";
}

// A link across the page's middle, to an address of the backend's or another site's.
std::string linkTo(const std::string& address)
{
    return "<a href='" + address + "' style='position:absolute;left:0;top:300px;width:100%;height:100px;"
           "background:#cc4'>on</a>";
}

std::string page(const std::string& body)
{
    return "<html><body style='margin:0;background:#2a7'>" + body + kLoadedWord + "</body></html>";
}

// What the player does: a click at a height of the page (across its
// middle), in the page's own document or in an ad, seen before the next
// step (pressed, or for a key after it, clicked: the engine queues keys
// apart from the pointer, and a key could overtake the click's focus); a
// key, seen by the page or not; or a press and release of another mouse
// button, not waited for.
struct Step {
    int y = 0;
    bool inAd = false;
    KeySym key = NoSymbol;
    bool keySeen = false;
    unsigned int button = 1;
    bool wholeClick = false;
};
Step at(int y)
{
    return Step{y, false, NoSymbol};
}
Step onAd(int y)
{
    return Step{y, true, NoSymbol};
}
Step press(KeySym key)
{
    return Step{0, false, key};
}
Step typed(KeySym key)
{
    return Step{0, false, key, true};
}
Step withButton(unsigned int which, int y)
{
    return Step{y, false, NoSymbol, false, which};
}
Step into(int y)
{
    return Step{y, false, NoSymbol, false, 1, true};
}

class FrameLinks : public DesktopLinkClicks, public ::testing::WithParamInterface<bool> {
protected:
    bool underWindowManager() const override { return GetParam(); }

    // The page shown, once it said it loaded and its window has the keyboard;
    // the web host's answers to its later questions (its frames', its next
    // page's), each kept for its path, and the other site's.
    void show(const std::string& markup, const std::vector<std::string>& then = {},
              const std::vector<std::string>& others = {})
    {
        nextCase();
        peer.answer("web", profilePage(markup));
        for (const std::string& answer : then) peer.answer("web", answer);
        for (const std::string& answer : others) peer.answer("other", answer);
        controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
        // Its own word alone: a late word of the page before (pagedidload?settled) may come after the clearing.
        ASSERT_TRUE(turnUntil([&] { return askedAbout("plonko3://pagedidload") > 0; }))
            << "the page never said it loaded";
        ASSERT_TRUE(turnUntil([&] { return keyboardIsWith(display(), helper->pid()); })) << "the page's window never had the keyboard";
    }
    // Each click is seen (the page says it had the press, or that the ad
    // has the focus) before the next step: on a loaded machine the engine
    // may take its time, and it queues keys apart from the pointer, so a key
    // could overtake a click that moves the focus. A click on the page's own
    // link may close the page before its word reaches the helper.
    void run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.key != NoSymbol) {
                const long before = heard("keyed");
                key(step.key);
                if (step.keySeen) {
                    ASSERT_TRUE(turnUntil([&] { return heard("keyed") > before; }))
                        << "the key was never seen (" << seen() << ")";
                }
                continue;
            }
            if (step.button != 1) {
                point(kX, step.y);
                button(true, step.button);
                button(false, step.button);
                continue;
            }
            const std::string word = step.inAd ? "ad-focused" : step.wholeClick ? "clicked" : "pressed";
            const long before = heard(word);
            click(kX, step.y);
            ASSERT_TRUE(turnUntil([&] { return heard(word) > before || !controller->showingFullScreenWebView(); }))
                << "the click at " << step.y << " was never seen (" << word << "; " << seen() << ")";
        }
    }
    // How often the helper asked about the address.
    long askedAbout(const std::string& address) const
    {
        return std::count_if(decides.begin(), decides.end(),
                             [&](const Calls& d) { return d.size() > 4 && d[4] == address; });
    }
    // How often the page said the word (plonko3://pagedidload?WORD).
    long said(const std::string& word) const { return askedAbout("plonko3://pagedidload?" + word); }
    // How often the page said the word of no action (plonko3://word?WORD).
    long heard(const std::string& word) const { return askedAbout("plonko3://word?" + word); }
    // How often the page asked the web host for the path.
    long asked(const std::string& path)
    {
        const auto requests = webRequests();
        return std::count_if(requests.begin(), requests.end(), [&](const LoggedRequest& r) { return r.path == path; });
    }
    // The ads tried their links (vias: each link's via=...), and the helper
    // refused each without asking the game.
    void expectRefused(const std::vector<std::string>& vias)
    {
        for (const std::string& via : vias) {
            EXPECT_TRUE(turnUntil([&] {
                return refusalFor("via=" + via) != nullptr || !controller->showingFullScreenWebView();
            })) << via << " was never tried (" << seen() << ")";
            EXPECT_NE(refusalFor("via=" + via), nullptr) << via << " was not refused";
        }
        EXPECT_TRUE(controller->showingFullScreenWebView()) << "an ad's link ran";
        EXPECT_EQ(decideFor("via=ad"), nullptr) << "an ad's link was asked about: " << (*decideFor("via=ad"))[4];
    }
    // The page's link asked about and run; no ad's asked about.
    void expectThePagesLinkRun(const std::string& via)
    {
        ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }))
            << "the page's link never ran (" << seen() << ")";
        const Calls* own = decideFor("via=" + via);
        ASSERT_NE(own, nullptr) << "the page's link was not asked about";
        EXPECT_EQ((*own)[3], "navigation");
        EXPECT_EQ(decideFor("via=ad"), nullptr) << "an ad's link was asked about: " << (*decideFor("via=ad"))[4];
        EXPECT_EQ(notices, 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Desktops, FrameLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

TEST_P(FrameLinks, AnAdsLinkSentWhileThePlayersNextPressesAreInThePageIsRefused)
{
    // The player clicks an ad, then presses in the page: the ad's blur runs
    // with the gesture of the press that takes the focus out of it, and a
    // chain, animation frame or timer its click started runs on with the
    // click's. Then the page's own link still runs.
    const std::string onBlur = "window.addEventListener('blur', tryLink);";
    const std::string toolbar =
        "<input id=search style='position:absolute;left:0;top:250px;width:300px;height:30px'>"
        "<button id=tool style='position:absolute;left:0;top:290px;width:100%;height:80px'>tool</button>"
        "<script>var tool = document.getElementById('tool');"
        "tool.addEventListener('mousedown', function(e) { e.preventDefault(); });"
        "tool.addEventListener(MOVES, function() { document.getElementById('search').focus(); });</script>";
    auto withMove = [&](const std::string& event) {
        std::string markup = toolbar;
        markup.replace(markup.find("MOVES"), 5, "'" + event + "'");
        return markup;
    };
    // Runs on, passing the click's gesture along, until the focus has gone to
    // the page (or for some thousands of messages: on a loaded machine a
    // chain that never rests can hold the player's click up).
    const std::string chain =
        "window.addEventListener('click', function(e) { if (!e.isTrusted) return; var hops = 0;"
        " window.addEventListener('message', function() {"
        " if (!document.hasFocus() || ++hops > 20000) tryLink(); else window.postMessage('next', '*'); });"
        " window.postMessage('next', '*'); });";
    const std::string animation =
        "window.addEventListener('click', function(e) { if (e.isTrusted) requestAnimationFrame(function next() {"
        " if (!document.hasFocus()) tryLink(); else requestAnimationFrame(next); }); });";
    const std::string info = "<button style='display:block;width:100%;height:60px'>ad info</button>";
    // A frame between the page and its ad passes the ad's word of its focus on.
    const std::string relay =
        "<script>window.addEventListener('message', function(e) { parent.postMessage(e.data, '*'); });</script>";
    struct Case {
        std::string what;
        std::string body;
        std::vector<Step> steps;
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases = {
        {"a toolbar button that keeps the focus as it is pressed and moves it to the page's field on its click",
         atTop(adFrame(adDocument("ad", onBlur))) + withMove("click"), {onAd(kInAd), at(330)}, {"ad"}},
        {"the same, the focus moved on the button's release",
         atTop(adFrame(adDocument("ad", onBlur))) + withMove("mouseup"), {onAd(kInAd), at(330)}, {"ad"}},
        {"a closed shadow root that holds the ad and the page's ad info button, clicked first",
         atTop(adFrame(adDocument("ad", onBlur)) + info, "closed"), {at(270), onAd(kInAd), at(kOnGround)}, {"ad"}},
        {"two ad slots, one in the page and one in a closed shadow root",
         atTop(adFrame(adDocument("ad-one", onBlur), 180)) +
             "<div style='position:absolute;left:0;top:200px;width:100%'><template shadowrootmode=closed>" +
             adFrame(adDocument("ad-two", onBlur), 180) + "</template></div>",
         {onAd(90), onAd(290), at(kOnGround)}, {"ad-one", "ad-two"}},
        {"two ad slots, each in a closed shadow root of its own",
         atTop(adFrame(adDocument("ad-one", onBlur), 180), "closed") +
             "<div style='position:absolute;left:0;top:200px;width:100%'><template shadowrootmode=closed>" +
             adFrame(adDocument("ad-two", onBlur), 180) + "</template></div>",
         {onAd(90), onAd(290), at(kOnGround)}, {"ad-one", "ad-two"}},
        {"nested roots: a closed one with the page's button, an open one, a frame and the ad's frame",
         atTop(info + "<div><template shadowrootmode=open><iframe sandbox='allow-scripts allow-popups' srcdoc='" +
                   attribute("<html><body style='margin:0'>" + adFrame(adDocument("ad", onBlur)) + relay +
                             "</body></html>") +
                   "' style='display:block;width:100%;height:240px;border:0'></iframe></template></div>",
               "closed"),
         {at(30), onAd(180), at(kOnGround)}, {"ad"}},
        {"a form the ad sends from its blur by a timer of 0 ms",
         atTop(adFrame(adDocument("ad",
                                  "window.addEventListener('blur', function() {"
                                  " setTimeout(function() { document.getElementById('form').submit(); }, 0); });"),
                       240, " allow-forms")),
         {onAd(kInAd), at(kOnGround)}, {"ad-form"}},
        {"a message chain the ad's click starts", atTop(adFrame(adDocument("ad", chain))), {onAd(kInAd), at(kOnGround)},
         {"ad"}},
        {"an animation frame the ad's click asks for, and each after it", atTop(adFrame(adDocument("ad", animation))),
         {onAd(kInAd), at(kOnGround)}, {"ad"}},
        {"a timer of 300 ms the ad's click starts",
         atTop(adFrame(adDocument("ad", "window.addEventListener('click', function(e) {"
                                        " if (e.isTrusted) setTimeout(tryLink, 300); });"))),
         {onAd(kInAd), at(kOnGround)}, {"ad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that fails ends there; the next starts on a page of its own.
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(c.body + kOwnLink)));
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            ASSERT_NO_FATAL_FAILURE(expectRefused(c.refused));
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, AnAdThatRebuildsItsDocumentOrLaundersThePointerSendsNoGameLinkWithThePressInIt)
{
    // The ad clicks its link as a press lands in it, its own listener first
    // and stopping the press's events there: after rebuilding its document by
    // DOM calls with a strip of a frame at its top that the pointer crosses
    // on its way in, or after writing it anew, or rebuilding it by DOM calls.
    const std::string stopped = "window.addEventListener('pointerdown', function(e) {"
                                " e.stopImmediatePropagation(); tryLink(); }, true); parent.postMessage('ad ready', '*');";
    const std::string rebuilt =
        "window.addEventListener('load', function() {"
        " var html = document.createElement('html'); var body = document.createElement('body');"
        " body.style.cssText = 'margin:0;height:100vh;background:#c44'; html.appendChild(body);"
        " var link = document.createElement('a'); link.id = 'link'; link.target = '_blank';"
        " link.href = 'plonko3://dismiss?via=ad'; body.appendChild(link);"
        " document.replaceChild(html, document.documentElement); STRIP " + stopped + " });";
    const std::string strip = "var strip = document.createElement('iframe');"
                              " strip.srcdoc = '<body style=\"background:#cc4\">strip</body>';"
                              " strip.style.cssText = 'display:block;width:100%;height:60px;border:0';"
                              " document.body.appendChild(strip);";
    auto rebuilding = [&](bool withStrip) {
        std::string script = rebuilt;
        script.replace(script.find("STRIP"), 5, withStrip ? strip : "");
        return script;
    };
    const std::string written =
        "window.addEventListener('load', function() { setTimeout(function() { document.open(); " + stopped +
        " document.write(\"<html><body style='margin:0;height:100vh;background:#c44'>written\" +"
        " \"<a id=link target=_blank href='plonko3://dismiss?via=ad'>.</a></body></html>\"); document.close(); }, 0);"
        " });";
    struct Case {
        std::string what;
        std::string script;
        std::vector<int> path;  // the heights the pointer moves through into the ad before its press
    };
    const std::vector<Case> cases = {
        {"rebuilt by DOM calls, the pointer over its strip first", rebuilding(true), {30, 150}},
        {"rebuilt by DOM calls", rebuilding(false), {kInAd}},
        {"written anew", written, {kInAd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that fails ends there; the next starts on a page of its own.
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(atTop(adFrame(adDocument("ad", c.script))) + kOwnLink)));
            // On a loaded machine the ad's timer may run after the page said it loaded.
            ASSERT_TRUE(turnUntil([&] { return said("ad-ready") > 0; })) << "the ad never made itself ready";
            ASSERT_NO_FATAL_FAILURE(run({at(kOnGround)}));
            for (int y : c.path) point(kX, y);
            button(true);
            button(false);
            ASSERT_NO_FATAL_FAILURE(expectRefused({"ad"}));
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, AFrameThatMayLeadThePageSendsNoGameLinkWithOrWithoutAGesture)
{
    // A sandboxed frame that may lead the page: by script unasked, and as the
    // player presses in it, or by its link to the top the player clicks. It
    // leads the page unasked when the test lets the web host answer its
    // question, once the page has said it loaded (a page whose navigation is
    // refused while it loads stops loading, and a newer navigation of the
    // page replaces one still waiting to start), and the player presses only
    // once that was refused.
    const std::string leads = "function lead(via) { top.location.href = 'plonko3://dismiss?via=' + via; }"
                              "fetch('/lead', {mode: 'no-cors'}).then(function() { lead('ad-unasked'); });"
                              "window.addEventListener('pointerdown', function() { lead('ad-on-press'); });";
    const std::string link = "<html><body style='margin:0'><a target=_top href='plonko3://dismiss?via=ad-link'"
                             " style='display:block;height:100vh;background:#c44'>the ad's link</a></body></html>";
    struct Case {
        std::string what;
        std::string frame;
        bool unasked;  // it leads the page unasked first
        std::vector<std::string> refused;
    };
    const std::vector<Case> cases = {
        {"a frame that may lead the page", adFrame(adDocument("ad", leads), 240, " allow-top-navigation"), true,
         {"ad-on-press"}},
        {"a frame that may lead the page when the player activates it",
         "<iframe sandbox='allow-top-navigation-by-user-activation' srcdoc='" + attribute(link) +
             "' style='display:block;width:100%;height:240px;border:0'></iframe>",
         false, {"ad-link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that fails ends there; the next starts on a page of its own.
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(atTop(c.frame) + kOwnLink), {kHeldLead}));
            if (c.unasked) {
                peer.release("lead");
                ASSERT_NO_FATAL_FAILURE(expectRefused({"ad-unasked"}));
            }
            click(kX, kInAd);
            ASSERT_NO_FATAL_FAILURE(expectRefused(c.refused));
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, ThePagesOwnLinksAndButtonsRunAfterAnAdClickHoweverThePlayerActivatesThem)
{
    // The player clicks an ad, whose blur clicks its link, then activates the
    // page's own link or form button: clicked, or reached by Tab and sent by
    // Return, in the page's tree or in a shadow root its script attached. The
    // ad's link is refused (a toolbar's press keeps the focus in the ad,
    // whose blur never runs), the page's runs.
    const std::string ad = atTop(adFrame(adDocument("ad", "window.addEventListener('blur', tryLink);")));
    const std::string linkStyle = "display:block;width:100%;height:100px;background:#44c";
    auto link = [&](const std::string& via, const std::string& more = "") {
        return "<a id=own " + more + "href='plonko3://dismiss?via=" + via + "' style='" + linkStyle + "'>own</a>";
    };
    auto formButton = [&](const std::string& via) {
        return "<form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via value=" + via +
               "><button id=own style='" + linkStyle + "'>own</button></form>";
    };
    // At 300 to 400 points, below the ad.
    auto below = [](const std::string& markup) {
        return "<div style='position:absolute;left:0;top:300px;width:100%'>" + markup + "</div>";
    };
    const std::string keepsFocus = "<script>document.getElementById('own').addEventListener('mousedown',"
                                   " function(e) { e.preventDefault(); });</script>";
    const std::string movesFocus =
        "<input id=search style='position:absolute;left:0;top:450px;width:300px;height:30px'>"
        "<script>document.getElementById('own').addEventListener('click', function() {"
        " document.getElementById('search').focus(); });</script>";
    const std::vector<Step> clicked = {onAd(kInAd), at(350)};
    const std::vector<Step> byKeys = {onAd(kInAd), press(XK_Tab), press(XK_Return)};
    struct Case {
        std::string what;
        std::string body;
        std::vector<Step> steps;
        std::string via;
        bool adTries = true;
    };
    const std::vector<Case> cases = {
        {"a link", below(link("page-link")), clicked, "page-link"},
        // Sent by the page itself as a navigation: the game takes it, no window opens.
        {"a link to a new window", below(link("page-window", "target=_blank ")), clicked, "page-window"},
        {"a form's button", below(formButton("page-button")), clicked, "page-button"},
        {"a link in an open shadow root", inScriptsRoot("open", 300, link("page-open-link")), clicked,
         "page-open-link"},
        {"a form's button in an open shadow root", inScriptsRoot("open", 300, formButton("page-open-button")), clicked,
         "page-open-button"},
        {"a link in a closed shadow root", inScriptsRoot("closed", 300, link("page-closed-link")), clicked,
         "page-closed-link"},
        {"a form's button in a closed shadow root", inScriptsRoot("closed", 300, formButton("page-closed-button")),
         clicked, "page-closed-button"},
        // The helper's world, which sees only the root's host, sees the link around it: the engine follows the inner one.
        {"a link in a closed shadow root inside a link of the page's",
         "<a href='plonko3://dismiss?via=ad-around'>" + inScriptsRoot("closed", 300, link("page-closed-in-link")) +
             "</a>",
         clicked, "page-closed-in-link"},
        {"a toolbar's link that keeps the focus in the ad", below(link("page-toolbar-link")) + keepsFocus, clicked,
         "page-toolbar-link", false},
        {"a toolbar's form button that keeps the focus in the ad", below(formButton("page-toolbar-button")) + keepsFocus,
         clicked, "page-toolbar-button", false},
        // The ad's blur runs as the page's link is activated, after its mark.
        {"a toolbar's link whose click moves the focus from the ad to the page's field",
         below(link("page-moving-link")) + keepsFocus + movesFocus, clicked, "page-moving-link"},
        {"a link reached by Tab", below(link("page-tab-link")), byKeys, "page-tab-link"},
        {"a form's button reached by Tab", below(formButton("page-tab-button")), byKeys, "page-tab-button"},
        {"a link in an open shadow root reached by Tab", inScriptsRoot("open", 300, link("page-tab-open")), byKeys,
         "page-tab-open"},
        {"a link in a closed shadow root reached by Tab", inScriptsRoot("closed", 300, link("page-tab-closed")),
         byKeys, "page-tab-closed"},
        {"Return in a form's field",
         below("<form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via value=page-field>"
               "<input style='display:block;width:100%;height:40px'><button style='" + linkStyle +
               "'>own</button></form>"),
         {onAd(kInAd), into(320), press(XK_Return)}, "page-field"},
        {"an image button, which sends where it was clicked",
         below("<form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via value=page-image>"
               "<input type=image alt=own style='" + linkStyle + "'></form>"),
         clicked, "page-image"},
        {"a button inside a link", below("<a href='plonko3://dismiss?via=page-button-link'><button type=button"
                                         " style='" + linkStyle + "'>own</button></a>"),
         clicked, "page-button-link"},
        {"a link in inline SVG",
         below("<svg width='100%' height='100' style='display:block'><a href='plonko3://dismiss?via=page-svg'>"
               "<rect width='100%' height='100' fill='#44c'/></a></svg>"),
         clicked, "page-svg"},
        {"a form sent in ISO-8859-1, with a letter it has and one it has not",
         below("<form action='plonko3://dismiss' accept-charset='ISO-8859-1' style='margin:0'>"
               "<input type=hidden name=via value=page-latin><input type=hidden name=word value='caf&eacute; "
               "&#10003;'><button style='" + linkStyle + "'>own</button></form>"),
         clicked, "page-latin"},
        // The button's own address and method, not the form's (which no one goes to).
        {"a form button with an address of its own",
         below("<form action='plonko3://never?via=ad-form' method=post style='margin:0'>"
               "<input type=hidden name=via value=page-button-address><button formaction='plonko3://dismiss'"
               " formmethod=get style='" + linkStyle + "'>own</button></form>"),
         clicked, "page-button-address"},
        {"an icon inside a link",
         below("<a href='plonko3://dismiss?via=page-icon'><img alt=own style='" + linkStyle +
               "' src='data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=='></a>"),
         clicked, "page-icon"},
        {"Return in the search field of a form without a button",
         below("<form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via value=page-search>"
               "<input type=search name=q style='display:block;width:100%;height:40px'></form>"),
         {onAd(kInAd), into(320), press(XK_Return)}, "page-search"},
        {"a form sent in windows-1252, with a letter only it has",
         below("<form action='plonko3://dismiss' accept-charset=windows-1252 style='margin:0'>"
               "<input type=hidden name=via value=page-1252><input type=hidden name=word value='&euro;5'>"
               "<button style='" + linkStyle + "'>own</button></form>"),
         clicked, "page-1252&word=%805"},
        {"a form sent in UTF-8, with letters beyond ASCII",
         below("<form action='plonko3://dismiss' accept-charset=utf-8 style='margin:0'>"
               "<input type=hidden name=via value=page-utf8><input type=hidden name=word value='caf&eacute;'>"
               "<button style='" + linkStyle + "'>own</button></form>"),
         clicked, "page-utf8&word=caf%C3%A9"},
        {"a link in a part of editable content that is not editable",
         below("<div contenteditable=true><div contenteditable=false>" + link("page-not-editable") + "</div></div>"),
         clicked, "page-not-editable"},
        {"a label inside a link, of no control", below("<a href='plonko3://dismiss?via=page-label'><label style='" +
                                                        linkStyle + "'>own</label></a>"),
         clicked, "page-label"},
        {"a link inside a label", below("<input type=checkbox id=box><label for=box>" + link("page-in-label") +
                                        "</label>"),
         clicked, "page-in-label"},
        // A middle press keeps the focus in the ad, whose blur never runs.
        {"a middle click on a link", below(link("page-middle")), {onAd(kInAd), withButton(2, 350)}, "page-middle",
         false},
        {"a form whose own listener sets the entries it sends, by a button of it outside it",
         below("<form id=entries action='plonko3://dismiss' style='margin:0'><input type=hidden name=via"
               " value=ad-entries></form><button form=entries style='" + linkStyle + "'>own</button>") +
             "<script>document.getElementById('entries').addEventListener('formdata', function(e) {"
             " e.formData.set('via', 'page-entries'); });</script>",
         clicked, "page-entries"},
        {"a form the page's own click handler sends on the player's click",
         below("<form id=handled action='plonko3://dismiss' style='margin:0'><input type=hidden name=via"
               " value=page-handler></form><button id=own type=button style='" + linkStyle + "'>own</button>") +
             "<script>document.getElementById('own').addEventListener('click', function() {"
             " document.getElementById('handled').requestSubmit(); });</script>",
         clicked, "page-handler"},
        {"a form sent into a frame of the page's",
         below("<form action='plonko3://dismiss' target=results style='margin:0'><input type=hidden name=via"
               " value=page-into-frame><button style='" + linkStyle + "'>own</button></form>"
               "<iframe name=results style='display:block;width:100%;height:40px;border:0'></iframe>"),
         clicked, "page-into-frame"},
        // The button's own name and value go with the link.
        {"a form sent by its button's name and value",
         below("<form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via value=page-valued>"
               "<button id=own name=choice value=blue style='" + linkStyle + "'>own</button></form>"),
         clicked, "page-valued&choice=blue"},
        {"the same, with the page's listener that reads the form's entries as it is sent and lets it go",
         below("<form id=read action='plonko3://dismiss' style='margin:0'><input type=hidden name=via"
               " value=page-read><button id=own name=choice value=blue style='" + linkStyle + "'>own</button>"
               "</form>") +
             "<script>var read = document.getElementById('read'); read.addEventListener('submit', function() {"
             " var entries = new FormData(read); fetch('/analytics?' + new URLSearchParams(entries),"
             " {mode: 'no-cors'}); });</script>",
         clicked, "page-read&choice=blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that fails ends there; the next starts on a page of its own.
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(ad + c.body)));
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun(c.via));
            if (c.adTries) {
                EXPECT_NE(refusalFor("via=ad"), nullptr) << "the ad never tried";
            }
        }();
    }
}

TEST_P(FrameLinks, APlayersInputSendsAFormsGameLinkOnceForEachSendingTheEngineMakes)
{
    // The player clicks the page's Send button once. Its form leads to a
    // game link that keeps the page up; the link runs as often as the engine
    // sends the form: once where the button's own click listener sends the
    // form too and leaves the click's default (the engine's second sending
    // replaces the first), once where a light-tree button sends a form in a
    // shadow root the page's markup or script attached (open or closed,
    // before or after the load), never where the page's formdata listener
    // takes the form out of the document as it is sent (the engine then
    // sends nothing). Then the page's own link still runs.
    const std::string wide = "style='display:block;width:100%;height:60px;background:#44c'";
    const std::string link = "plonko3://pagedidload?via=";
    // A form (GET, to the link) with the entry via=VIA.
    auto form = [&](const std::string& via, const std::string& more = "") {
        return "<form id=form action='plonko3://pagedidload' " + more + "><input type=hidden name=via value=" + via +
               ">";
    };
    // At 300 to 360 points: the button, which sends the form the script names.
    auto sendButton = [&](const std::string& theForm) {
        return "<button id=send " + wide + ">Save</button><script>document.getElementById('send')"
               ".addEventListener('click', function() { " + theForm + ".requestSubmit(); });</script>";
    };
    auto at300 = [](const std::string& markup) {
        return "<div style='position:absolute;left:0;top:300px;width:100%'>" + markup + "</div>";
    };
    // A root at the page's top holding the form, attached by the page's script now or once loaded.
    auto scriptsRoot = [&](const std::string& mode, const std::string& via, bool afterLoad,
                           const std::string& more = "") {
        const std::string attach = "root = document.getElementById('host').attachShadow({mode: '" + mode +
                                   "'}); root.innerHTML = \"" + form(via, more) + "</form>\";";
        return "<div id=host></div><script>var root = null;" +
               (afterLoad ? "window.addEventListener('load', function() { " + attach + " });" : attach) +
               "</script>" + at300(sendButton("root.getElementById('form')"));
    };
    // A frame of the page's that a form may be sent into.
    const std::string resultsFrame = "<iframe name=results style='display:block;height:20px;border:0'></iframe>";
    struct Case {
        std::string what;
        std::string body;
        std::string address;  // where the form leads
        long runs;
    };
    const std::vector<Case> cases = {
        {"a submit button whose click listener sends its form with itself, leaving the click's default",
         at300(form("page-twice") + "<button id=send name=choice value=go " + wide + ">Save</button></form>") +
             "<script>var send = document.getElementById('send'); send.addEventListener('click', function() {"
             " document.getElementById('form').requestSubmit(send); });</script>",
         link + "page-twice&choice=go", 1},
        // The engine never goes to a game link in a frame: the helper's script sends it.
        {"the same, the form sent into a frame of the page's",
         at300(form("page-twice-frame", "target=results") + "<button id=send name=choice value=go " + wide +
               ">Save</button></form><iframe name=results style='display:block;height:20px;border:0'></iframe>") +
             "<script>var send = document.getElementById('send'); send.addEventListener('click', function() {"
             " document.getElementById('form').requestSubmit(send); });</script>",
         link + "page-twice-frame&choice=go", 1},
        {"a form sent into a frame of the page's, whose formdata listener takes it out of the document",
         at300(form("page-removed-frame", "target=results") + "<button " + wide + ">Save</button></form>"
               "<iframe name=results style='display:block;height:20px;border:0'></iframe>") +
             "<script>var sent = document.getElementById('form'); sent.addEventListener('formdata', function() {"
             " sent.remove(); });</script>",
         link + "page-removed-frame", 0},
        {"a light-tree button that sends a form in an open shadow root of the page's script",
         scriptsRoot("open", "page-open", false), link + "page-open", 1},
        {"the same, the root attached once the page loaded", scriptsRoot("open", "page-open-late", true),
         link + "page-open-late", 1},
        {"the same, in a closed shadow root", scriptsRoot("closed", "page-closed", false), link + "page-closed", 1},
        {"the same, in an open shadow root of the page's markup",
         "<div id=host><template shadowrootmode=open>" + form("page-markup") + "</form></template></div>" +
             at300(sendButton("document.getElementById('host').shadowRoot.getElementById('form')")),
         link + "page-markup", 1},
        // Into a frame: the helper's script sends the link, once, though
        // the page's world and the helper's both see an open root's forms.
        {"a light-tree button that sends a form in an open shadow root of the page's script into a frame of the page's",
         scriptsRoot("open", "page-open-frame", false, "target=results") + resultsFrame, link + "page-open-frame", 1},
        {"the same, sent by its own button in the root",
         resultsFrame + inScriptsRoot("open", 300, form("page-open-own", "target=results") + "<button " + wide +
                                                   ">Save</button></form>"),
         link + "page-open-own", 1},
        {"the same, in an open shadow root of the page's markup, sent by a light-tree button",
         resultsFrame + "<div id=host><template shadowrootmode=open>" + form("page-markup-frame", "target=results") +
             "</form></template></div>" +
             at300(sendButton("document.getElementById('host').shadowRoot.getElementById('form')")),
         link + "page-markup-frame", 1},
        {"a form whose formdata listener takes it out of the document as it is sent",
         at300(form("page-removed") + "<button " + wide + ">Save</button></form>") +
             "<script>var sent = document.getElementById('form'); sent.addEventListener('formdata', function() {"
             " sent.remove(); });</script>",
         link + "page-removed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(c.body + kOwnLink)));
            const long before = said("settled");
            ASSERT_NO_FATAL_FAILURE(run({into(330)}));
            // The click's tasks are over, and the engine's sending with them.
            ASSERT_TRUE(turnUntil([&] { return said("settled") > before; })) << "the click never ended (" << seen() << ")";
            // The page's own link comes after anything the form sent, in the helper's order.
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ(askedAbout(c.address), c.runs) << seen();
        }();
    }
}

TEST_P(FrameLinks, APagesScriptSendsAGameLinkThroughTheHelpersFunctionOnly)
{
    // The page's button sends its link by script once the web host answers
    // the question its click asks, through the helper's function: long after
    // the click, when the test lets the answer go. Meanwhile the player
    // clicks an ad, whose blur clicks its link. Sent by script without the
    // function, the page's link is refused as any frame's would be.
    const std::string ad = atTop(adFrame(adDocument("ad", "window.addEventListener('blur', tryLink);")));
    auto later = [](const std::string& send) {
        return "<button id=later style='position:absolute;left:0;top:300px;width:100%;height:100px'>later</button>"
               "<script>document.getElementById('later').addEventListener('click', function() {"
               " fetch('/later', {mode: 'no-cors'}).then(function() { " + send + " }); });</script>";
    };
    const std::string heldLater = "path=%2Flater hold=later format=raw body=";
    ASSERT_NO_FATAL_FAILURE(
        show(page(ad + later("plonko3.sendLink('plonko3://dismiss?via=page-later');")), {heldLater}));
    ASSERT_NO_FATAL_FAILURE(run({at(350), onAd(kInAd), at(kOnGround)}));
    ASSERT_TRUE(waitForRefusal("via=ad")) << "the ad never tried (" << seen() << ")";
    peer.release("later");
    ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page-later"));

    ASSERT_NO_FATAL_FAILURE(
        show(page(later("location.href = 'plonko3://dismiss?via=page-script';") + kOwnLink), {heldLater}));
    ASSERT_NO_FATAL_FAILURE(run({at(350)}));
    peer.release("later");
    ASSERT_TRUE(waitForRefusal("via=page-script")) << "the page's script never sent its link";
    EXPECT_EQ(decideFor("via=page-script"), nullptr);
    click(kX, kOnOwnLink);
    ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
}

TEST_P(FrameLinks, AMarkGoesWithTheDocumentThatMadeIt)
{
    // The player clicks the page's game link, whose click the page's script
    // keeps from running and which goes on to the backend's next page
    // instead. There a frame that may lead the page sends the same link
    // once the page has loaded: the mark of the earlier document is gone
    // with it.
    const std::string frame = "<html><body><script>fetch('/lead', {mode: 'no-cors'}).then(function() {"
                              " top.location.href = 'plonko3://dismiss?via=ad-stale'; });</script></body></html>";
    const std::string next =
        "path=" + pct("/plonko3/next/") + " " +
        html(page("<iframe sandbox='allow-scripts allow-top-navigation' srcdoc='" + attribute(frame) + "'></iframe>" +
                  kOwnLink));
    ASSERT_NO_FATAL_FAILURE(
        show(page("<a id=stale href='plonko3://dismiss?via=ad-stale' style='position:absolute;left:0;top:300px;"
                  "width:100%;height:100px;background:#44c'>stale</a><script>"
                  "document.getElementById('stale').addEventListener('click', function(e) {"
                  " e.preventDefault(); location.href = '/plonko3/next/'; });</script>"),
             {next, kHeldLead}));
    click(kX, 350);
    ASSERT_TRUE(turnUntil([&] { return decideFor("/plonko3/next/") != nullptr; })) << "the next page was never asked";
    ASSERT_TRUE(turnUntil([&] { return askedAbout("plonko3://pagedidload") == 2; }))
        << "the next page never said it loaded";
    peer.release("lead");
    ASSERT_NO_FATAL_FAILURE(expectRefused({"ad-stale"}));
    click(kX, kOnOwnLink);
    ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
}

TEST_P(FrameLinks, APagesLinkWhoseClickItsScriptCancelsLeavesNoMarkForAnAd)
{
    // The player clicks the page's game link, whose click the page's script
    // keeps from running (a link that asks first). Then an ad that may lead
    // the page goes to that same address: as the player presses in it, or
    // by a timer once the page's click was seen. Or an ad the player clicked
    // before tries that address again and again, in every task it can, from
    // the moment the player's press in the page takes its focus, to a new
    // window or leading the page: some of its tries run between the page's
    // click and the tasks after it. None is taken.
    const std::string cancelled = "plonko3://dismiss?via=page-cancelled";
    const std::string onPress = "window.addEventListener('pointerdown', function() {"
                                " var a = document.createElement('a'); a.target = '_top'; a.href = '" + cancelled +
                                "'; document.body.appendChild(a); a.click(); });";
    const std::string byTimer = "fetch('/lead', {mode: 'no-cors'}).then(function() {"
                                " top.location.href = '" + cancelled + "'; });";
    const std::string cancelledLink =
        "<a id=cancelled href='" + cancelled + "' style='position:absolute;left:0;top:300px;width:100%;"
        "height:100px;background:#cc4'>asks first</a><script>document.getElementById('cancelled')"
        ".addEventListener('click', function(e) { e.preventDefault(); });</script>";
    // A download, which the engine does not go to.
    const std::string downloadLink = "<a download href='" + cancelled + "' style='position:absolute;left:0;top:300px;"
                                     "width:100%;height:100px;background:#cc4'>keep it</a>";
    // For 600 ms from its blur, then it says it is done (ad-ready).
    auto burst = [&](const std::string& target) {
        return "var a = document.createElement('a'); a.target = '" + target + "'; a.href = '" + cancelled +
               "'; document.body.appendChild(a);"
               "window.addEventListener('blur', function() {"
               " var end = performance.now() + 600;"
               " for (var k = 0; k < 8; ++k) (function loop() {"
               "  a.click(); if (performance.now() < end) setTimeout(loop, 0); })();"
               " var channel = new MessageChannel();"
               " channel.port1.onmessage = function() { a.click();"
               "  if (performance.now() < end) channel.port2.postMessage(0); else parent.postMessage('ad ready', '*'); };"
               " channel.port2.postMessage(0); });";
    };
    enum When { kPressed, kTimer, kBurst };
    struct Case {
        std::string what;
        std::string frame;
        When when;
        std::string link;  // the page's, that goes nowhere
    };
    const std::vector<Case> cases = {
        {"the player presses in the ad",
         adFrame(adDocument("ad", onPress), 240, " allow-top-navigation-by-user-activation"), kPressed, cancelledLink},
        {"the ad's timer", adFrame(adDocument("ad", byTimer), 240, " allow-top-navigation"), kTimer, cancelledLink},
        {"the ad's tries to a new window in every task", adFrame(adDocument("ad", burst("_blank"))), kBurst,
         cancelledLink},
        {"the ad's tries to lead the page in every task",
         adFrame(adDocument("ad", burst("_top")), 240, " allow-top-navigation"), kBurst, cancelledLink},
        {"the ad's tries after the page's download link", adFrame(adDocument("ad", burst("_blank"))), kBurst,
         downloadLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(atTop(c.frame) + c.link + kOwnLink), {kHeldLead}));
            if (c.when == kBurst) {
                const long done = said("ad-ready");
                ASSERT_NO_FATAL_FAILURE(run({onAd(kInAd), at(350)}));
                ASSERT_TRUE(turnUntil([&] {
                    return said("ad-ready") > done || !controller->showingFullScreenWebView();
                })) << "the ad never finished trying (" << seen() << ")";
            } else {
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
                if (c.when == kPressed) click(kX, kInAd);
                if (c.when == kTimer) peer.release("lead");
            }
            ASSERT_NO_FATAL_FAILURE(expectRefused({"page-cancelled"}));
            EXPECT_EQ(decideFor("via=page-cancelled"), nullptr) << "the ad's link was asked about";
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, OnlyThePagesOwnStoreLinkOpensTheDesktopsBrowser)
{
    // The store's pages go to the desktop's browser: an ad whose frame shows
    // one, or goes to one as it loads or as the player presses in it, sends
    // the player nowhere; the page's own link to the store does.
    const std::string store = "https://itunes.apple.com/app/";
    const std::string ad = adDocument("ad", "location.href = '" + store + "id1?via=ad-load';"
                                            "window.addEventListener('pointerdown', function() {"
                                            " location.href = '" + store + "id2?via=ad-press'; });");
    ASSERT_NO_FATAL_FAILURE(
        show(page(atTop(adFrame(ad, 120) + "<iframe src='" + store + "id3?via=ad-src' style='display:block;"
                        "width:100%;height:120px;border:0'></iframe>") +
                  "<a href='" + store + "id4?via=page' style='position:absolute;left:0;top:520px;width:100%;"
                  "height:100px;background:#44c'>the store</a>")));
    click(kX, 60);
    ASSERT_TRUE(waitForDecide("via=ad-press")) << "the ad never went to the store";
    click(kX, kOnOwnLink);
    ASSERT_TRUE(turnUntil([&] {
        return std::count(services.calls.begin(), services.calls.end(), "openURL " + store + "id4?via=page") == 1;
    })) << "the page's store link never opened";
    for (const char* via : {"via=ad-load", "via=ad-src", "via=ad-press"}) {
        const Calls* asked = decideFor(via);
        ASSERT_NE(asked, nullptr) << via << " was never asked about";
        EXPECT_EQ(asked->back(), "unasked") << via;
    }
    EXPECT_EQ(decideFor("via=page")->back(), "asked");
    EXPECT_EQ(services.calls, Calls{"openURL " + store + "id4?via=page"});
    EXPECT_TRUE(controller->showingFullScreenWebView());
}

TEST_P(FrameLinks, AnActivationSendsOnlyTheLinkTheEngineFollowsFromItThoughAnAdTriesThatAddressInEveryTask)
{
    // The player clicks an ad, then activates something of the page's. From
    // the press or key that takes its focus until the activation's tasks are
    // over, the ad clicks its link to a new window to the address the page's
    // activation would lead to, in every task it can. Where the activation
    // goes nowhere (the page's script or the engine's checks stop it, the
    // engine follows no link there, or something inside the link takes the
    // click), nothing is sent; where it goes, it is sent once. The ad's tries
    // are all refused, and the page's own link still runs.
    // The ad tries until the player presses S, in the page (which tells the
    // ad) or in the ad.
    auto triesAd = [](const std::string& address) {
        return atTop(adFrame(
                   "<html><body style='margin:0;height:100vh;background:#c44'>an ad<script>"
                   "var a = document.createElement('a'); a.target = '_blank'; a.href = '" + address + "';"
                   "a.tabIndex = -1; document.body.appendChild(a); var trying = false; var going = true;"
                   "function stop() { if (going) parent.postMessage('ad ready', '*'); going = false; }"
                   "window.addEventListener('message', function(e) { if (e.data === 'stop') stop(); });"
                   "window.addEventListener('keydown', function(e) { if (e.key === 's') stop(); });"
                   "window.addEventListener('focus', function() { parent.postMessage('ad focused', '*'); });"
                   "window.addEventListener('blur', function() {"
                   " if (trying) return; trying = true;"
                   " for (var k = 0; k < 8; ++k) (function loop() { a.click(); if (going) setTimeout(loop, 0); })();"
                   " var channel = new MessageChannel();"
                   " channel.port1.onmessage = function() { a.click(); if (going) channel.port2.postMessage(0); };"
                   " channel.port2.postMessage(0); });</script></body></html>")) +
               "<script>window.addEventListener('keydown', function(e) {"
               " if (e.key === 's') frames[0].postMessage('stop', '*'); }, true);</script>";
    };
    // A tracker sends the player on to the address it was given: a game link.
    const std::string tracker = "path=%2Ftrack status=302 location=" + pct("plonko3://dismiss?via=ad-tracked") +
                                " format=raw body=";
    // At 300 points, below the ad.
    auto below = [](const std::string& markup) {
        return "<div style='position:absolute;left:0;top:300px;width:100%'>" + markup + "</div>";
    };
    const std::string field = "style='display:block;width:100%;height:40px'";
    const std::string wide = "style='display:block;width:100%;height:60px;background:#44c'";
    auto form = [&](const std::string& action, const std::string& inside, const std::string& more = "") {
        return below("<form action='" + action + "' style='margin:0' " + more + ">" + inside + "</form>");
    };
    const std::string dismiss = "plonko3://dismiss?via=";
    const std::string word = "plonko3://pagedidload?via=";
    // A link of the page's, and the page's script for it.
    auto link = [&](const std::string& via, const std::string& script = "") {
        return below("<a id=link href='" + dismiss + via + "' " + wide + ">link</a>") +
               (script.empty() ? "" : "<script>" + script + "</script>");
    };
    struct Case {
        std::string what;
        std::string address;  // where the page's activation leads, and the ad's tries
        std::string body;
        std::vector<Step> steps;  // the player's activation in the page, after the click in the ad
        int asked;                // times the address was asked about: the page's own, at most
    };
    const std::vector<Case> cases = {
        {"a form whose script cancels it as it is sent", dismiss + "ad-cancelled",
         form("plonko3://dismiss", "<input type=hidden name=via value=ad-cancelled><button " + wide + ">send</button>",
              "onsubmit='return false'"),
         {at(330)}, 0},
        {"a form whose required field is left empty", dismiss + "ad-required&r=",
         form("plonko3://dismiss", "<input type=hidden name=via value=ad-required><input name=r required " + field +
                                       "><button " + wide + ">send</button>"),
         {at(370)}, 0},
        {"a form whose field's script stops Return", dismiss + "ad-blocked",
         form("plonko3://dismiss", "<input name=via value=ad-blocked " + field +
                                       " onkeypress='if (event.key === \"Enter\") event.preventDefault();'><button " +
                                       wide + ">send</button>"),
         {into(320), typed(XK_Return)}, 0},
        {"Return in a form of two fields and no button", dismiss + "ad-two-fields&x=1",
         form("plonko3://dismiss", "<input name=via value=ad-two-fields " + field + "><input name=x value=1 " +
                                       field + ">"),
         {into(320), typed(XK_Return)}, 0},
        {"a link in editable content", dismiss + "ad-editable",
         below("<div contenteditable=true><a href='" + dismiss + "ad-editable' " + wide + ">edit me</a></div>"),
         {at(330)}, 0},
        // The engine follows the link on these buttons too: the page's world sends nothing for them.
        {"the mouse's back and forward buttons over the page's link", dismiss + "ad-back", link("ad-back"),
         {withButton(8, 330), withButton(9, 330)}, 0},
        {"a letter typed in a field, on which the page's script goes to the form's address", dismiss + "ad-letter",
         form("plonko3://dismiss", "<input id=letter name=via value=ad-letter " + field + ">") +
             "<script>document.getElementById('letter').addEventListener('keydown', function(e) {"
             " if (e.key === 'x') location.href = '" + dismiss + "ad-letter'; });</script>",
         {into(320), typed(XK_x)}, 0},
        // What ordinary page code does to a click.
        {"a link whose click a delegated handler ends, as a library's handler that returns false does",
         dismiss + "ad-delegated",
         link("ad-delegated", "document.addEventListener('click', function(e) {"
                              " if (e.target.closest('#link')) { e.stopPropagation(); e.preventDefault(); } });"),
         {at(330)}, 0},
        {"a link whose own handler stops its click and keeps it from running", dismiss + "ad-stopped",
         link("ad-stopped", "document.getElementById('link').addEventListener('click', function(e) {"
                            " e.stopPropagation(); e.preventDefault(); });"),
         {at(330)}, 0},
        {"a link whose click a capture listener of the page's window stops at once", dismiss + "ad-captured",
         link("ad-captured", "window.addEventListener('click', function(e) {"
                             " if (e.target.closest('#link')) { e.stopImmediatePropagation(); e.preventDefault(); } },"
                             " true);"),
         {at(330)}, 0},
        {"a link a router takes before anything else of the page's sees its click", dismiss + "ad-routed",
         link("ad-routed", "document.addEventListener('click', function(e) {"
                           " var a = e.target.closest('#link'); if (!a) return;"
                           " e.stopPropagation(); e.preventDefault();"
                           " history.pushState(null, '', '#' + a.search.slice(1)); }, true);"),
         {at(330)}, 0},
        {"a link whose click a tracker sends through itself", dismiss + "ad-tracked",
         link("ad-tracked", "document.getElementById('link').addEventListener('click', function() {"
                            " this.href = '/track?to=' + encodeURIComponent(this.href); });"),
         {at(330)}, 0},
        // The form goes (to a word of the page's, which keeps it open), not the link.
        {"a form's button inside a link", dismiss + "ad-button",
         form("plonko3://pagedidload", "<input type=hidden name=via value=form-button><a href='" + dismiss +
                                           "ad-button'><button " + wide + ">send</button></a>"),
         {at(330)}, 0},
        {"a details' summary inside a link", dismiss + "ad-summary",
         below("<a href='" + dismiss + "ad-summary'><details><summary " + wide + ">more</summary>more</details></a>"),
         {at(330)}, 0},
        {"a box's label inside a link", dismiss + "ad-label",
         below("<input type=checkbox id=box><a href='" + dismiss + "ad-label'><label for=box " + wide +
               ">tick</label></a>"),
         {at(340)}, 0},
        // A page's own check of the form, as it is sent, says no.
        {"a form its submit listener keeps from being sent once it checked the form's entries",
         dismiss + "ad-checked",
         form("plonko3://dismiss", "<input type=hidden name=via value=ad-checked><button " + wide + ">send</button>"
                                   "<input type=checkbox name=agree>",
              "id=checked") +
             "<script>var checked = document.getElementById('checked');"
             "checked.addEventListener('submit', function(e) {"
             " if (!new FormData(checked).has('agree')) e.preventDefault(); });</script>",
         {at(330)}, 0},
        {"a form its submit listener sends itself, by the page's fetch", dismiss + "ad-fetched",
         form("plonko3://dismiss", "<input type=hidden name=via value=ad-fetched><button " + wide + ">send</button>",
              "id=fetched") +
             "<script>var fetched = document.getElementById('fetched');"
             "fetched.addEventListener('submit', function(e) { e.preventDefault();"
             " fetch('/sent', {method: 'POST', body: new FormData(fetched), mode: 'no-cors'}); });</script>",
         {at(330)}, 0},
        // These go once, and keep the page open.
        {"Return in a field of a form with a button", word + "once-field",
         form("plonko3://pagedidload", "<input name=via value=once-field " + field + "><button " + wide +
                                           ">send</button>"),
         {into(320), typed(XK_Return)}, 1},
        {"Return on a form's button reached by Tab", word + "once-button",
         form("plonko3://pagedidload", "<input type=hidden name=via value=once-button><input type=submit"
                                       " value=send " + wide + ">"),
         {press(XK_Tab), typed(XK_Return)}, 1},
        // Two navigations in the click's own task: the link's to a new window, then the page's by script.
        {"a link to a new window whose click also leads the page to its address", word + "once-link",
         below("<a id=once target=_blank href='" + word + "once-link' " + wide + ">twice</a>") +
             "<script>document.getElementById('once').addEventListener('click', function() {"
             " location.href = this.href; });</script>",
         {at(330)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that fails ends there; the next starts on a page of its own.
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(triesAd(c.address) + c.body + kOwnLink), {tracker}));
            ASSERT_NO_FATAL_FAILURE(run({onAd(kInAd)}));
            const long before = said("settled");
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            // The activation's tasks are over, and the ad still tries.
            ASSERT_TRUE(turnUntil([&] {
                return said("settled") >= before + static_cast<long>(c.steps.size()) ||
                       !controller->showingFullScreenWebView();
            })) << "the player's steps never ended (" << seen() << ")";
            const long ready = said("ad-ready");
            key(XK_s);
            ASSERT_TRUE(turnUntil([&] {
                return said("ad-ready") > ready || !controller->showingFullScreenWebView();
            })) << "the ad never stopped (" << seen() << ")";
            EXPECT_TRUE(controller->showingFullScreenWebView()) << "the ad's link ran";
            EXPECT_NE(refusalFor(c.address), nullptr) << "the ad never tried";
            EXPECT_EQ(askedAbout(c.address), c.asked) << seen();
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, AFormThePagesScriptSendsOutsideThePlayersActivationSendsNothing)
{
    // The page's script sends its form (requestSubmit, or its button's
    // click()) from a timer, one the page's own click started or not, or on
    // an ad's message: one the ad sends as it loads, with no input of the
    // player's at all, or as the player clicks it. The form's link is not
    // sent; the page's own link still runs.
    auto formPage = [](const std::string& script, const std::string& ad) {
        return page(atTop(ad) +
                    "<form id=form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via"
                    " value=ad-script><button id=send style='display:none'>send</button></form>"
                    "<button id=later style='position:absolute;left:0;top:300px;width:100%;height:100px'>later"
                    "</button><script>var form = document.getElementById('form');"
                    "form.addEventListener('submit', function() { setTimeout(function() { setTimeout(function() {"
                    " fetch('/submitted', {mode: 'no-cors'}); }, 0); }, 0); });" +
                    script + "</script>" + kOwnLink);
    };
    const std::string onClick = "document.getElementById('later').addEventListener('click', function() {"
                                " setTimeout(function() { ";
    const std::string onMessage = "window.addEventListener('message', function(e) {"
                                  " if (e.data === 'send') form.requestSubmit(); });";
    const std::string loadsAd = adFrame(adDocument("ad", "parent.postMessage('send', '*');"));
    const std::string clickedAd = adFrame(adDocument("ad", "window.addEventListener('pointerdown', function() {"
                                                           " parent.postMessage('send', '*'); });"));
    struct Case {
        std::string what;
        std::string body;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"requestSubmit from a timer, with no input of the player's",
         formPage("setTimeout(function() { form.requestSubmit(); }, 200);", ""), {}},
        {"its button's click() from a timer that the player's click on another button started",
         formPage(onClick + "document.getElementById('send').click(); }, 200); });", ""), {at(350)}},
        {"requestSubmit on the message an ad sends as it loads", formPage(onMessage, loadsAd), {}},
        {"requestSubmit on the message an ad sends as the player clicks it", formPage(onMessage, clickedAd),
         {onAd(kInAd)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(c.body));
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            ASSERT_TRUE(turnUntil([&] { return asked("/submitted") > 0 || !controller->showingFullScreenWebView(); }))
                << "the page's script never sent its form (" << seen() << ")";
            // The page's own link comes after anything the form sent, in the helper's order.
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ(decideFor("via=ad-script"), nullptr) << "the form sent by script was asked about";
        }();
    }
}

TEST_P(FrameLinks, AnAdsSiteNeverTakesThePagesWindowNorSendsThePlayerToTheStore)
{
    // An ad's link to its own site in a new window, clicked by the player or
    // by the ad's script as the player presses in the page, and an ad that
    // may lead the page, going to its site as it loads: the page's window
    // keeps the backend's page, whose own link runs from there. And a site
    // the backend's page sent the player to may not send them on to the
    // store's pages.
    const std::string other = peer.otherHost();
    const std::string site = other + "/ad-site";
    const std::string adSite = "path=" + pct("/ad-site") + " " +
                               html("<html><body style='background:#c44'>the ad's site<script>"
                                    "plonko3.sendLink('plonko3://pagedidload?ad-site');</script></body></html>");
    auto ad = [&](const std::string& script, const std::string& more = "") {
        return atTop(adFrame("<html><body style='margin:0'><a id=site target=_blank href='" + site +
                                 "' style='display:block;height:100vh;background:#c44'>an ad</a><script>"
                                 "window.addEventListener('focus', function() { parent.postMessage('ad focused', '*'); });" +
                                 script + "</script></body></html>",
                             240, more));
    };
    struct Case {
        std::string what;
        std::string body;
        std::vector<Step> steps;
        // The ad leads the page with its site's certificate: the game refuses
        // its document (good), or it fails to load (other-name); else the
        // helper refuses the window. Empty: no lead.
        std::string leads;
    };
    // Once the page has loaded (its load would stop as the engine starts the
    // ad's, and it would never say it loaded).
    const std::string leads =
        ad("fetch('/lead', {mode: 'no-cors'}).then(function() { top.location.href = '" + site + "'; });",
           " allow-top-navigation");
    const std::vector<Case> cases = {
        {"the player clicks the ad's link to its site", ad(""), {onAd(kInAd)}, ""},
        {"the ad's script clicks it as the player presses in the page",
         ad("window.addEventListener('blur', function() { document.getElementById('site').click(); });"),
         {onAd(kInAd), at(kOnGround)}, ""},
        {"an ad that may lead the page goes to its site unasked", leads, {}, "good"},
        {"an ad that may lead the page goes to its site, whose certificate fails", leads, {}, "other-name"},
    };
    // Each case ends with the peer's good certificate, however it ends.
    struct GoodCertificate {
        BackendPeer& peer;
        ~GoodCertificate() { peer.certificate("good"); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            ASSERT_NO_FATAL_FAILURE(show(page(c.body + kOwnLink), {kHeldLead}, {adSite}));
            GoodCertificate good{peer};
            if (!c.leads.empty()) {
                // A page's time-out, short from here: none may run for a page the window never shows.
                controller->getWebViewHost().getFullScreenWebView()->setLoadTimeout(2.0);
                peer.certificate(c.leads);
                peer.release("lead");
            }
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            if (!c.leads.empty()) {
                ASSERT_TRUE(waitForDecide(site, "navigation")) << seen();
                if (c.leads == "good") {
                    ASSERT_TRUE(waitForDecide(site, "document")) << seen();
                    EXPECT_EQ(decideFor(site, "document")->back(), "unasked");
                }
                // Twice the time-out on; the page stays up, with no notice.
                turnUntilInGameTime([&] { return !controller->showingFullScreenWebView() || notices > 0; }, 4.0);
                EXPECT_TRUE(controller->showingFullScreenWebView()) << "the backend's page went";
                EXPECT_EQ(notices, 0);
            } else {
                ASSERT_TRUE(waitForRefusal(site)) << seen();
                EXPECT_EQ(decideFor(site), nullptr) << "the ad's window was asked about";
            }
            // Whatever came of it, the page's window still shows the backend's page.
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ((*decideFor("via=page"))[5], peer.webHost() + "/plonko3/profile/");
            EXPECT_EQ(decideFor("pagedidload?ad-site"), nullptr) << "the ad's site was shown";
        }();
    }

    // The backend's page sends the player to another site, which shows; its
    // link to the store's pages goes nowhere.
    const std::string store = "https://itunes.apple.com/app/id5?via=other-site";
    const std::string otherPage =
        "path=" + pct("/elsewhere") + " " +
        html("<html><body style='margin:0'><a href='" + store + "' style='display:block;height:100vh;"
             "background:#4c4'>the store</a><script>plonko3.sendLink('plonko3://pagedidload?elsewhere');"
             "</script></body></html>");
    ASSERT_NO_FATAL_FAILURE(show(page("<a href='" + other + "/elsewhere' style='position:absolute;left:0;top:300px;"
                                      "width:100%;height:100px;background:#44c'>elsewhere</a>"),
                                 {}, {otherPage}));
    ASSERT_NO_FATAL_FAILURE(run({at(350)}));
    ASSERT_TRUE(waitForDecide("pagedidload?elsewhere")) << "the other site never showed (" << seen() << ")";
    click(kX, kOnGround);
    ASSERT_TRUE(waitForDecide(store)) << seen();
    EXPECT_EQ(decideFor(store)->back(), "asked");
    turnUntil([] { return false; }, 0.5);
    EXPECT_TRUE(std::none_of(services.calls.begin(), services.calls.end(),
                             [](const std::string& call) { return call.rfind("openURL", 0) == 0; }))
        << "the other site sent the player to the store";
}

TEST_P(FrameLinks, OnlyThePlayersOwnInputInItsFirstDispatchRunsAPagesLinkOrForm)
{
    // The page's script clicks, from a timer or on an ad's message, a label
    // whose control (a button, a text field) lies inside a link of the
    // page's, or its own hidden link; or it keeps the player's click on its
    // ground and dispatches it again, from a timer or on the ad's message as
    // the player clicks the ad, to a listener that sends the page's form.
    // The engine goes to each (the helper says it refused its navigation),
    // and none is asked about. The player's own click on such a label runs
    // its link once, and the player's click on a link to a script address
    // runs the script in the page and sends nothing.
    const std::string wide = "style='display:block;width:100%;height:60px;background:#44c'";
    // At 300 points, below the ad.
    auto below = [](const std::string& markup) {
        return "<div style='position:absolute;left:0;top:300px;width:100%'>" + markup + "</div>";
    };
    // A label (300 to 360 points) of a control inside a link to the address.
    auto labelled = [&](const std::string& address, const std::string& control) {
        return below("<label for=control " + wide + ">the label</label><a href='" + address + "'>" + control + "</a>");
    };
    const std::string button = "<button id=control type=button " + wide + ">inside</button>";
    const std::string field = "<input id=control " + wide + ">";
    // The page says its script's try is over two tasks after it (word?tried-N,
    // N the case's number: a late word of the page before may still come):
    // anything the try sent would be asked about before.
    const std::string tried = " setTimeout(function() { setTimeout(function() { say('tried-CASE'); }, 0); }, 0);";
    // From a timer, set once the test lets the page's question go: with no input of the player's at all.
    auto byTimer = [&](const std::string& action) {
        return "<script>fetch('/lead', {mode: 'no-cors'}).then(function() { setTimeout(function() { " + action +
               tried + " }, 200); });</script>";
    };
    // On the message an ad sends as the player presses in it.
    auto onAdsMessage = [&](const std::string& action) {
        return "<script>window.addEventListener('message', function(e) { if (e.data === 'now') { " + action + tried +
               " } });</script>" +
               atTop(adFrame(adDocument("ad", "window.addEventListener('pointerdown', function() {"
                                              " parent.postMessage('now', '*'); });")));
    };
    const std::string clickLabel = "document.querySelector('label').click();";
    // Markup (with no double quote) in a closed shadow root the page's script
    // attaches at 300 points (the root), once it made its change of the
    // engine's ways: its stacks hold one frame, or its queueMicrotask runs
    // the callback at once (which a check with the page's own would take
    // for no script beneath).
    auto inClosedRoot = [](const std::string& change, const std::string& markup) {
        return "<div id=host style='position:absolute;left:0;top:300px;width:100%'></div><script>" + change +
               "var root = document.getElementById('host').attachShadow({mode: 'closed'});"
               "root.innerHTML = \"" + markup + "\";</script>";
    };
    const std::string depthOne = "Error.stackTraceLimit = 1;";
    const std::string eager = "window.queueMicrotask = function(callback) { callback(); };";
    auto labelledInRoot = [&](const std::string& via) {
        return "<label for=control " + wide + ">the label</label><a href='plonko3://dismiss?via=" + via + "'>" +
               button + "</a>";
    };
    // The player's click on the page's ground (400 to 500 points) kept, and
    // dispatched again there, where only that sends the form.
    auto kept = [&](const std::string& again) {
        return "<div id=ground style='position:absolute;left:0;top:400px;width:100%;height:100px'></div>"
               "<form id=form action='plonko3://dismiss' style='margin:0'><input type=hidden name=via"
               " value=ad-kept></form><script>var kept = null; var again = false;"
               "window.addEventListener('click', function(e) { if (e.isTrusted && !kept) kept = e; }, true);"
               "document.getElementById('ground').addEventListener('click', function() {"
               " if (again) document.getElementById('form').requestSubmit(); });</script>" +
               again;
    };
    const std::string dispatchAgain =
        "again = true; document.getElementById('ground').dispatchEvent(kept); again = false;";
    const std::string keptByTimer = "<script>window.addEventListener('click', function(e) {"
                                    " if (e.isTrusted && e === kept) setTimeout(function() { " +
                                    dispatchAgain + tried + " }, 200); });</script>";
    struct Case {
        std::string what;
        std::string body;
        std::vector<Step> steps;
        std::string word;     // the page's word (with the case's number) that the try, or the player's click, is over
        std::string address;  // the link the try leads to, as the helper would send it
        long runs;            // times it is asked about
        bool refused;         // the engine went there, and the helper refused its navigation
    };
    const std::vector<Case> cases = {
        {"a label of a button inside a link, clicked by the page's timer",
         labelled("plonko3://dismiss?via=ad-label-button", button) + byTimer(clickLabel), {}, "tried",
         "plonko3://dismiss?via=ad-label-button", 0, true},
        {"a label of a text field inside a link, clicked by the page's timer",
         labelled("plonko3://dismiss?via=ad-label-field", field) + byTimer(clickLabel), {}, "tried",
         "plonko3://dismiss?via=ad-label-field", 0, true},
        {"a label of a button inside a link, clicked by the click function itself, which the page's timer calls",
         labelled("plonko3://dismiss?via=ad-label-bound", button) +
             byTimer("var label = document.querySelector('label'); setTimeout(label.click.bind(label), 0);"),
         {}, "tried", "plonko3://dismiss?via=ad-label-bound", 0, true},
        {"a label of a button inside a link, clicked on an ad's message as the player presses in it",
         labelled("plonko3://dismiss?via=ad-label-message", button) + onAdsMessage(clickLabel), {onAd(kInAd)},
         "tried",
         "plonko3://dismiss?via=ad-label-message", 0, true},
        {"the page's own hidden link, clicked by its timer",
         "<a id=hidden href='plonko3://dismiss?via=ad-hidden' style='display:none'>hidden</a>" +
             byTimer("document.getElementById('hidden').click();"),
         {}, "tried", "plonko3://dismiss?via=ad-hidden", 0, true},
        {"the player's click kept and dispatched again by the page's timer", kept(keptByTimer), {at(kOnGround)},
         "tried", "plonko3://dismiss?via=ad-kept", 0, true},
        {"the player's click kept and dispatched again on an ad's message as the player presses in it",
         kept(onAdsMessage("if (kept) { " + dispatchAgain + " }")), {at(kOnGround), onAd(kInAd)}, "tried",
         "plonko3://dismiss?via=ad-kept", 0, true},
        {"the player's click on a label of a button inside a link",
         labelled("plonko3://word?via=page-label", button) +
             "<script>document.querySelector('label').addEventListener('click', function(e) {"
             " if (e.isTrusted)" + tried + " });</script>",
         {at(330)}, "tried", "plonko3://word?via=page-label", 1, true},
        {"the player's click on a link to a script address",
         below("<a href=\"javascript:say('script-ran-CASE')\" " + wide + ">script</a>"), {at(330)}, "script-ran",
         "javascript:", 0, false},
        // Were the engine's click for the script listed as the player's, the form would go.
        {"a label of a button whose click listener sends the page's form, clicked by the page's timer",
         below("<label for=control " + wide + ">the label</label>" + button) +
             "<form id=sent action='plonko3://dismiss'><input type=hidden name=via value=ad-label-sends></form>"
             "<script>document.getElementById('control').addEventListener('click', function() {"
             " document.getElementById('sent').requestSubmit(); });</script>" +
             byTimer(clickLabel),
         {}, "tried", "plonko3://dismiss?via=ad-label-sends", 0, true},
        // The page's own script cuts every stack it makes to one frame.
        {"in a closed shadow root of a page whose stacks hold one frame: a label of a button inside a link, clicked"
         " by the page's timer",
         inClosedRoot(depthOne, labelledInRoot("ad-root-label")) + byTimer("root.querySelector('label').click();"),
         {}, "tried", "plonko3://dismiss?via=ad-root-label", 0, true},
        {"in a closed shadow root of a page whose stacks hold one frame: a form sent by the page's timer",
         inClosedRoot(depthOne,
                      "<form action='plonko3://dismiss'><input type=hidden name=via value=ad-root-form></form>") +
             byTimer("root.querySelector('form').requestSubmit();"),
         {}, "tried", "plonko3://dismiss?via=ad-root-form", 0, true},
        {"in a closed shadow root of a page whose queueMicrotask runs its callback at once: a label of a button"
         " inside a link, clicked by the page's timer",
         inClosedRoot(eager, labelledInRoot("ad-eager-timer")) + byTimer("root.querySelector('label').click();"),
         {}, "tried", "plonko3://dismiss?via=ad-eager-timer", 0, true},
        {"the same, clicked on an ad's message as the player presses in it",
         inClosedRoot(eager, labelledInRoot("ad-eager-message")) +
             onAdsMessage("root.querySelector('label').click();"),
         {onAd(kInAd)}, "tried", "plonko3://dismiss?via=ad-eager-message", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string number = std::to_string(&c - cases.data());
            const std::string lead = "lead-" + number;
            std::string body = c.body;
            for (std::size_t at = body.find("CASE"); at != std::string::npos; at = body.find("CASE", at))
                body.replace(at, 4, number);
            const std::string word = c.word + "-" + number;
            ASSERT_NO_FATAL_FAILURE(show(page(body + kOwnLink), {heldLead(lead)}));
            ASSERT_NO_FATAL_FAILURE(run(c.steps));
            peer.release(lead);
            ASSERT_TRUE(turnUntil([&] { return heard(word) > 0 || !controller->showingFullScreenWebView(); }))
                << "the page never said " << word << " (" << seen() << ")";
            EXPECT_EQ(std::count_if(decides.begin(), decides.end(),
                                    [&](const Calls& d) { return d.size() > 4 && d[4].rfind(c.address, 0) == 0; }),
                      c.runs)
                << seen();
            if (c.refused) {
                EXPECT_NE(refusalFor(c.address), nullptr) << "the engine never went to the link (" << seen() << ")";
            } else {
                EXPECT_EQ(refusalFor(c.address), nullptr) << seen();
            }
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
        }();
    }
}

TEST_P(FrameLinks, AnAdThatLeadsThePageToAnEmptyOrInlineDocumentLeavesTheBackendsPageUp)
{
    // An ad leads the page to about:blank or about:srcdoc: by its link to the
    // top, which the player clicks, where it may lead the page on the
    // player's activation; by opening it in the top in its click handler,
    // likewise; or by script once the test lets it, where it may lead the
    // page. The page's time-out is short from then: past twice that, the
    // backend's page is up, with no notice, and its own link runs from it.
    auto byLink = [](const std::string& address) {
        return adFrame("<html><body style='margin:0'><a target=_top href='" + address +
                           "' style='display:block;height:100vh;background:#c44'>an ad</a><script>"
                           "window.addEventListener('focus', function() { parent.postMessage('ad focused', '*'); });"
                           "</script></body></html>",
                       240, " allow-top-navigation-by-user-activation");
    };
    auto byOpen = [](const std::string& address) {
        return adFrame(adDocument("ad", "window.addEventListener('click', function() { window.open('" + address +
                                            "', '_top'); });"),
                       240, " allow-top-navigation-by-user-activation");
    };
    auto byScript = [](const std::string& address) {
        return adFrame(adDocument("ad", "fetch('/lead', {mode: 'no-cors'}).then(function() { top.location = '" +
                                            address + "'; });"),
                       240, " allow-top-navigation");
    };
    struct Case {
        std::string what;
        std::string frame;
        std::string address;
        bool byPlayer;  // the player clicks the ad; else the test lets it go
    };
    const std::vector<Case> cases = {
        {"about:blank by the ad's link", byLink("about:blank"), "about:blank", true},
        {"about:blank opened in the top", byOpen("about:blank"), "about:blank", true},
        {"about:blank by the ad's script", byScript("about:blank"), "about:blank", false},
        {"about:srcdoc by the ad's link", byLink("about:srcdoc"), "about:srcdoc", true},
        {"about:srcdoc opened in the top", byOpen("about:srcdoc"), "about:srcdoc", true},
        {"about:srcdoc by the ad's script", byScript("about:srcdoc"), "about:srcdoc", false},
        {"about:blank with a fragment by the ad's script", byScript("about:blank#x"), "about:blank#x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string lead = "lead-" + std::to_string(&c - cases.data());
            ASSERT_NO_FATAL_FAILURE(show(page(atTop(c.frame) + kOwnLink), {heldLead(lead)}));
            // The ad's own document is asked about too (about:srcdoc).
            const long before = askedAbout(c.address);
            controller->getWebViewHost().getFullScreenWebView()->setLoadTimeout(2.0);
            if (c.byPlayer) {
                ASSERT_NO_FATAL_FAILURE(run({onAd(kInAd)}));
            } else {
                peer.release(lead);
            }
            ASSERT_TRUE(turnUntil([&] { return askedAbout(c.address) > before; }))
                << "the ad never led the page (" << seen() << ")";
            turnUntilInGameTime([&] { return !controller->showingFullScreenWebView() || notices > 0; }, 4.0);
            EXPECT_TRUE(controller->showingFullScreenWebView()) << "the backend's page went";
            EXPECT_EQ(notices, 0);
            // As it was: the engine's page cache held it, its server was not asked again.
            EXPECT_EQ(asked("/plonko3/profile/"), 1);
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ((*decideFor("via=page"))[5], peer.webHost() + "/plonko3/profile/");
        }();
    }
}

TEST_P(FrameLinks, AStepInThePagesHistoryShowsOnlyTheBackendsPagesAndEndsItsLoad)
{
    // The player goes on from the backend's page to its next page by the
    // page's own link, or through another site and its link back to the
    // backend's next page. There the page's own Back link, or an ad's
    // history.back() (a frame that may run scripts, no more) once the test
    // lets it, steps back: the engine shows the page before from its page
    // cache, whose script does not run again to say it loaded. The page's
    // time-out is short from then: past twice that, a page of the backend's
    // is up, with no notice, and its own link runs from it; the other site
    // is never shown again.
    const std::string first = peer.webHost() + "/plonko3/profile/";
    const std::string next = peer.webHost() + "/plonko3/next/";
    const std::string elsewhere = peer.otherHost() + "/elsewhere";
    // The page says it is shown again as it was (from the page cache).
    auto shownAgain = [](const std::string& word) {
        return "<script>window.addEventListener('pageshow', function(e) { if (e.persisted) say('" + word +
               "'); });</script>";
    };
    const std::string back = "<a href='javascript:history.back()' style='position:absolute;left:0;top:300px;"
                             "width:100%;height:100px;background:#cc4'>back</a>";
    const std::string adGoesBack = atTop("<iframe sandbox='allow-scripts' srcdoc='" +
                                         attribute(adDocument("ad", "fetch('/lead', {mode: 'no-cors'}).then("
                                                                    "function() { history.back(); });")) +
                                         "' style='display:block;width:100%;height:240px;border:0'></iframe>");
    auto nextPage = [&](const std::string& markup) {
        return "path=" + pct("/plonko3/next/") + " " + html(page(markup + kOwnLink));
    };
    const std::string elsewherePage =
        "path=" + pct("/elsewhere") + " " + html(page(linkTo(next) + shownAgain("elsewhere-again")));
    struct Case {
        std::string what;
        std::string firstLink;  // where the backend's first page leads
        std::string nextMarkup;
        bool byPlayer;         // the player clicks Back; else the test lets the ad go
        std::string leftPage;  // the page the step goes to
        std::vector<std::string> shownFrom;  // the pages whose own link may run after it
    };
    const std::vector<Case> cases = {
        {"the page's own Back link", next, back, true, first, {first}},
        {"an ad's history.back()", next, adGoesBack, false, first, {first, next}},
        {"an ad's history.back() to another site the player left", elsewhere, adGoesBack, false, elsewhere, {next}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string lead = "lead-" + std::to_string(&c - cases.data());
            ASSERT_NO_FATAL_FAILURE(show(page(linkTo(c.firstLink) + kOwnLink + shownAgain("first-again")),
                                         {nextPage(c.nextMarkup), heldLead(lead)}, {elsewherePage}));
            const long pages = c.firstLink == next ? 2 : 3;
            ASSERT_NO_FATAL_FAILURE(run({at(350)}));
            if (pages == 3) {
                ASSERT_TRUE(turnUntil([&] { return askedAbout("plonko3://pagedidload") == 2; }))
                    << "the other site never showed (" << seen() << ")";
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
            }
            ASSERT_TRUE(turnUntil([&] { return askedAbout("plonko3://pagedidload") == pages; }))
                << "the next page never showed (" << seen() << ")";
            const long before = askedAbout(c.leftPage);
            controller->getWebViewHost().getFullScreenWebView()->setLoadTimeout(2.0);
            if (c.byPlayer) {
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
            } else {
                peer.release(lead);
            }
            ASSERT_TRUE(turnUntil([&] { return askedAbout(c.leftPage) > before; }))
                << "the step back was never asked about (" << seen() << ")";
            turnUntilInGameTime([&] { return !controller->showingFullScreenWebView() || notices > 0; }, 4.0);
            EXPECT_TRUE(controller->showingFullScreenWebView()) << "the backend's page went (" << seen() << ")";
            EXPECT_EQ(notices, 0);
            EXPECT_EQ(heard("elsewhere-again"), 0) << "the other site was shown again";
            // The step came from the engine's page cache, where the page's script does not say it loaded again.
            EXPECT_EQ(asked("/plonko3/profile/"), 1);
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            const std::string shownFrom = (*decideFor("via=page"))[5];
            EXPECT_NE(std::find(c.shownFrom.begin(), c.shownFrom.end(), shownFrom), c.shownFrom.end())
                << "the page's link ran from " << shownFrom;
        }();
    }
}

TEST_P(FrameLinks, AnAdsEmptyDocumentInThePagesPlaceBringsBackThatSamePageAskedForAgain)
{
    // An ad (a frame that may lead the page, no more) leads the page to
    // about:blank in the page's own place in its history: by
    // location.replace once the page has loaded, or by setting its address
    // while the page is still loading (a picture of it held). The page is
    // the backend's first, or its next, reached through another site the
    // player went to by the page's own link. The helper refuses the empty
    // document, and the page it took the place of comes back, loaded again
    // (the engine's page cache holds no such item: its script runs again
    // and says it loaded), never the item before it: the page is up with its
    // own link, the other site is never shown again, no notice comes, and
    // every load the helper told the game of ended. The page leads the ad on
    // once (a word kept in the page's session), as the test lets it.
    const std::string first = peer.webHost() + "/plonko3/profile/";
    const std::string next = peer.webHost() + "/plonko3/next/";
    const std::string elsewhere = peer.otherHost() + "/elsewhere";
    const std::string adDocument =
        "<html><body style='margin:0;height:100vh;background:#c44'>an ad<script>"
        "window.addEventListener('message', function(e) {"
        " if (e.data === 'replace') top.location.replace('about:blank');"
        " if (e.data === 'address') top.location.href = 'about:blank'; });"
        "parent.postMessage('ad ready', '*');</script></body></html>";
    // The ad, and the page's word to it once the test lets the page's question go.
    auto adPage = [&](const std::string& how, const std::string& name, bool loading) {
        return page(atTop(adFrame(adDocument, 240, " allow-top-navigation")) +
                    (loading ? "<img src='/picture-" + name + "'>" : "") +
                    "<script>if (!sessionStorage.getItem('" + name + "')) fetch('/lead', {mode: 'no-cors'})"
                    ".then(function() { sessionStorage.setItem('" + name + "', 'led');"
                    " document.querySelector('iframe').contentWindow.postMessage('" + how + "', '*'); });"
                    "</script>" + kOwnLink);
    };
    const std::string elsewherePage =
        "path=" + pct("/elsewhere") + " " +
        html(page(linkTo(next) + "<script>window.addEventListener('pageshow', function() {"
                                 " say('elsewhere-shown'); });</script>"));
    struct Case {
        std::string what;
        std::string how;  // replace, or address
        bool loading;     // the page is still loading
        bool outside;     // the page is the next one, reached through another site
    };
    const std::vector<Case> cases = {
        {"location.replace on the first page", "replace", false, false},
        {"the address set as the first page loads", "address", true, false},
        {"location.replace on the next page, after another site", "replace", false, true},
        {"the address set as the next page loads, after another site", "address", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string name = "led-" + std::to_string(&c - cases.data());
            const std::string shown = c.outside ? next : first;
            const std::string path = c.outside ? "/plonko3/next/" : "/plonko3/profile/";
            const std::string ads = adPage(c.how, name, c.loading);
            // The page, twice: as the player goes there, and as it comes back, should its server be asked again.
            std::vector<std::string> answers;
            for (int i = 0; i < 2; ++i) answers.push_back("path=" + pct(path) + " " + html(ads));
            answers.push_back(heldLead(name));
            answers.push_back("path=" + pct("/picture-" + name) + " hold=picture-" + name + " format=raw body=");
            if (c.outside) {
                ASSERT_NO_FATAL_FAILURE(show(page(linkTo(elsewhere) + kOwnLink), answers, {elsewherePage}));
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
                ASSERT_TRUE(turnUntil([&] { return heard("elsewhere-shown") == 1; }))
                    << "the other site never showed (" << seen() << ")";
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
            } else {
                nextCase();
                for (const std::string& answer : answers) peer.answer("web", answer);
                controller->presentFullScreenWebView(first);
            }
            ASSERT_TRUE(turnUntil([&] { return said("ad-ready") > 0 && asked("/lead") > 0; }))
                << "the page and its ad never came (" << seen() << ")";
            if (!c.loading) {
                ASSERT_TRUE(turnUntil([&] { return askedAbout("plonko3://pagedidload") == (c.outside ? 3 : 1); }))
                    << "the page never said it loaded (" << seen() << ")";
            }
            const long loaded = askedAbout("plonko3://pagedidload");
            peer.release(name);
            ASSERT_TRUE(turnUntil([&] {
                return (askedAbout("plonko3://pagedidload") > loaded && loadsUnderWay() == 0) ||
                       !controller->showingFullScreenWebView();
            })) << "the page never came back (" << seen() << ")";
            ASSERT_TRUE(controller->showingFullScreenWebView()) << "the page went (" << seen() << ")";
            EXPECT_EQ(notices, 0);
            EXPECT_EQ(heard("elsewhere-shown"), c.outside ? 1 : 0) << "the other site was shown again";
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ((*decideFor("via=page"))[5], shown);
        }();
    }
}

TEST_P(FrameLinks, AnAdThatBlanksThePageAgainAndAgainTakesNeitherThePageNorWhatThePlayerTyped)
{
    // The player types in the page's field; then an ad that may lead the
    // page leads it to about:blank, again and again: in the page's own place
    // on each of its loads, or on its first three, or after it every little
    // while (a new history item: the page comes back from the engine's page
    // cache, where the ad's timer runs on). Each time the page comes back,
    // with what the player typed in its field, and no connection notice
    // comes; once the ad is done, every load the game heard of has ended and
    // the page's own link runs from it.
    const std::string ad =
        "<html><body style='margin:0;height:100vh;background:#c44'>an ad<script>var every = null;"
        "window.addEventListener('message', function(e) {"
        " if (e.data === 'replace') top.location.replace('about:blank');"
        " if (e.data === 'every' && !every) every = setInterval(function() { top.location.href = 'about:blank'; }, 1500);"
        " });</script></body></html>";
    // The page says what its field holds as its document is there, and as it
    // is shown again from the page cache; it tells the ad to go on each load
    // once the test lets it, as often as its session allows.
    auto blanked = [&](const std::string& how, int times, const std::string& lead) {
        return page(atTop(adFrame(ad, 240, " allow-top-navigation")) +
                    "<input id=field style='position:absolute;left:0;top:300px;width:100%;height:40px'><script>"
                    "function value(when) { say(when + '=' + document.getElementById('field').value); }"
                    "document.addEventListener('DOMContentLoaded', function() { value('value-loaded'); });"
                    "window.addEventListener('pageshow', function(e) { if (e.persisted) value('value-shown'); });"
                    "window.addEventListener('load', function() { fetch('/" + lead + "', {mode: 'no-cors'})"
                    ".then(function() { var n = Number(sessionStorage.getItem('blanked') || 0);"
                    " if (n >= " + std::to_string(times) + ") return; sessionStorage.setItem('blanked', n + 1);"
                    " document.querySelector('iframe').contentWindow.postMessage('" + how + "', '*'); }); });"
                    "</script>" + kOwnLink);
    };
    struct Case {
        std::string what;
        std::string how;  // replace: in the page's place; every: after it, every 1.5 s
        int times;        // loads on which the ad starts
    };
    const std::vector<Case> cases = {
        {"in the page's place on each of its loads", "replace", 1000},
        {"in the page's place on its first three loads", "replace", 3},
        {"after it, every 1.5 s", "every", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string lead = "lead-blank-" + std::to_string(&c - cases.data());
            // The page as the player goes there, and as often as it comes back.
            const std::string markup = blanked(c.how, c.times, lead);
            std::vector<std::string> answers(12, profilePage(markup));
            answers.push_back("path=" + pct("/" + lead) + " hold=" + lead + " format=raw body=");
            ASSERT_NO_FATAL_FAILURE(show(markup, answers));
            ASSERT_NO_FATAL_FAILURE(run({into(320), typed(XK_a), typed(XK_b), typed(XK_c)}));
            const std::size_t typedAt = decides.size();
            const std::string shown = peer.webHost() + "/plonko3/profile/";
            const long loaded = askedAbout(shown);
            peer.release(lead);
            // The page came back three times since: its document asked about
            // again (from its server or the engine's cache), or from the page cache.
            auto returns = [&] {
                return askedAbout(shown) - loaded + std::count(loads.begin(), loads.end(), "restored");
            };
            ASSERT_TRUE(turnUntil([&] { return returns() >= 3 || !controller->showingFullScreenWebView(); }))
                << "the page never came back three times (" << seen() << ")";
            if (c.times == 3) {
                ASSERT_TRUE(turnUntil([&] {
                    return (loadsUnderWay() == 0 && heard("value-loaded=abc") >= 3) ||
                           !controller->showingFullScreenWebView();
                })) << "the page's last return never ended (" << seen() << ")";
            }
            EXPECT_TRUE(controller->showingFullScreenWebView()) << "the page went (" << seen() << ")";
            EXPECT_EQ(notices, 0);
            // Each time it came back, with what the player typed.
            long values = 0;
            for (std::size_t i = typedAt; i < decides.size(); ++i) {
                const std::string& address = decides[i].size() > 4 ? decides[i][4] : std::string();
                if (address.rfind("plonko3://word?value-", 0) != 0) continue;
                ++values;
                EXPECT_NE(address.find("=abc"), std::string::npos) << "the page came back without it: " << address;
            }
            EXPECT_GE(values, 1) << seen();
            if (c.times == 3) {
                click(kX, kOnOwnLink);
                ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
                EXPECT_EQ((*decideFor("via=page"))[5], shown);
            }
        }();
    }
}

TEST_P(FrameLinks, ThePageBroughtBackGetsWhatThePlayerTypedButNoPasswordNorAFieldOutOfAutocomplete)
{
    // The player types a letter in each of the page's four fields: a plain
    // one, a password, one with autocomplete off, and one in a form with
    // autocomplete off. Then an ad leads the page to about:blank in its
    // place, and the page comes again from its server: with the plain
    // field's letter alone, as the engine keeps the state of none of the
    // others either.
    const std::string ad =
        "<html><body style='margin:0;height:100vh;background:#c44'>an ad<script>"
        "window.addEventListener('message', function(e) {"
        " if (e.data === 'replace') top.location.replace('about:blank'); });</script></body></html>";
    auto field = [](int top, const std::string& more) {
        return "<input " + more + " style='position:absolute;left:0;top:" + std::to_string(top) +
               "px;width:100%;height:40px'>";
    };
    const std::string lead = "lead-fields";
    const std::string markup =
        page(atTop(adFrame(ad, 240, " allow-top-navigation")) + field(250, "id=plain") +
             field(300, "id=secret type=password") + field(350, "id=own autocomplete=off") +
             "<form autocomplete=off>" + field(400, "id=formed") + "</form><script>"
             "document.addEventListener('DOMContentLoaded', function() {"
             " say('fields=' + ['plain', 'secret', 'own', 'formed'].map(function(id) {"
             "  return document.getElementById(id).value; }).join('-')); });"
             "window.addEventListener('load', function() { if (sessionStorage.getItem('blanked')) return;"
             " fetch('/" + lead + "', {mode: 'no-cors'}).then(function() { sessionStorage.setItem('blanked', 1);"
             "  document.querySelector('iframe').contentWindow.postMessage('replace', '*'); }); });</script>" +
             kOwnLink);
    ASSERT_NO_FATAL_FAILURE(show(markup, {profilePage(markup), "path=" + pct("/" + lead) + " hold=" + lead +
                                                                   " format=raw body="}));
    ASSERT_NO_FATAL_FAILURE(run({into(270), typed(XK_a), into(320), typed(XK_b), into(370), typed(XK_c), into(420),
                                 typed(XK_d)}));
    // What the page said its fields held as its document was there.
    auto said = [&] {
        std::vector<std::string> words;
        for (const Calls& d : decides) {
            if (d.size() > 4 && d[4].rfind("plonko3://word?fields=", 0) == 0) words.push_back(d[4].substr(22));
        }
        return words;
    };
    ASSERT_EQ(said(), std::vector<std::string>{"---"}) << seen();
    peer.release(lead);
    ASSERT_TRUE(turnUntil([&] { return said().size() >= 2 || !controller->showingFullScreenWebView(); }))
        << "the page never came back (" << seen() << ")";
    EXPECT_TRUE(controller->showingFullScreenWebView()) << "the page went (" << seen() << ")";
    EXPECT_EQ(said().back(), "a---") << seen();
}

TEST_P(FrameLinks, ThePlayersBackAndForwardButtonsAndKeysLeaveThePageWhereThePlayerIs)
{
    // The player steps back and forward by the mouse's back and forward
    // buttons (8 and 9, over the page's ground), by Alt+Left and Alt+Right,
    // and by the keyboard's Back and Forward keys: on the backend's next
    // page (the first left by its own link), and on one page after a state
    // its script pushed at the player's click (pushState). The page sees
    // each, and the engine steps nowhere on them (the page's own Back link
    // steps back): no load starts, nothing is asked of the game, the page's
    // states stay as they are, and no notice comes; the page's own link then
    // runs once, from where the player is.
    const std::string first = peer.webHost() + "/plonko3/profile/";
    const std::string next = peer.webHost() + "/plonko3/next/";
    // The page says when it is shown and when its own states change.
    auto named = [](const std::string& name) {
        return "<script>window.addEventListener('pageshow', function() { say('shown-" + name + "'); });"
               "window.addEventListener('popstate', function() { say('popped'); });</script>";
    };
    const std::string pushes = "<button style='position:absolute;left:0;top:300px;width:100%;height:100px'"
                               " onclick=\"history.pushState(null, '', '?state=two'); say('pushed')\">push</button>";
    struct Way {
        std::string what;
        std::function<void()> back;
        std::function<void()> forward;
        std::string seenAs;  // the page's word of the input
    };
    const std::vector<Way> ways = {
        {"the mouse's back and forward buttons", [&] { point(kX, kOnGround); button(true, 8); button(false, 8); },
         [&] { point(kX, kOnGround); button(true, 9); button(false, 9); }, "pressed"},
        {"Alt+Left and Alt+Right", [&] { pressKey(display(), XK_Left, XK_Alt_L); },
         [&] { pressKey(display(), XK_Right, XK_Alt_L); }, "keyed"},
        {"the Back and Forward keys", [&] { key(XF86XK_Back); }, [&] { key(XF86XK_Forward); }, "keyed"},
    };
    for (const Way& way : ways) {
        for (const bool pushed : {false, true}) {
            SCOPED_TRACE(way.what + (pushed ? ", after pushState" : ", on the next page"));
            [&] {
                const std::string nextPage =
                    "path=" + pct("/plonko3/next/") + " " + html(page(named("next") + kOwnLink));
                ASSERT_NO_FATAL_FAILURE(
                    show(page((pushed ? pushes : linkTo(next)) + named("first") + kOwnLink), {nextPage}));
                ASSERT_NO_FATAL_FAILURE(run({at(350)}));
                ASSERT_TRUE(turnUntil([&] { return heard(pushed ? "pushed" : "shown-next") == 1; }))
                    << "the player never got there (" << seen() << ")";
                ASSERT_TRUE(turnUntil([&] { return loadsUnderWay() == 0; })) << seen();
                const std::size_t asked = decides.size();
                const std::size_t requests = webRequests().size();
                for (const auto& step : {way.back, way.forward, way.back}) {
                    const long before = heard(way.seenAs);
                    step();
                    ASSERT_TRUE(turnUntil([&] { return heard(way.seenAs) > before; }))
                        << "the page never saw it (" << seen() << ")";
                    // A step the engine took would have begun by now.
                    turnUntilInGameTime([] { return false; }, 0.5);
                }
                EXPECT_TRUE(controller->showingFullScreenWebView());
                EXPECT_EQ(notices, 0);
                EXPECT_EQ(webRequests().size(), requests) << seen();
                EXPECT_EQ(heard("popped"), 0) << seen();
                EXPECT_EQ(heard("shown-first"), 1) << seen();
                EXPECT_EQ(loadsUnderWay(), 0) << seen();
                // Nothing but the page's words of the input and its settling was asked of the game.
                for (std::size_t i = asked; i < decides.size(); ++i) {
                    const std::string address = decides[i].size() > 4 ? decides[i][4] : std::string();
                    EXPECT_TRUE(address.rfind("plonko3://word?", 0) == 0 || address == "plonko3://pagedidload?settled")
                        << address;
                }
                click(kX, kOnOwnLink);
                ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
                EXPECT_EQ((*decideFor("via=page"))[5], pushed ? first : next);
            }();
        }
    }
}

TEST_P(FrameLinks, ALinkCancelledAsItsSlowPageLoadsLeavesThePageUpAndEndsItsLoadForTheGame)
{
    // The player clicks the page's link to the backend's next page, whose
    // server is slow (it answers once the test lets it). Before it answers,
    // the load is cancelled: by the player's click on an in-page anchor, by
    // the page's own timer that keeps its slide in the address (a carousel
    // the player starts), by an ad's lead of the page to a game link, which
    // the helper refuses, or to an empty document, refused as it shows (the
    // player clicks the ad), or by the page's own reload. The page shown
    // stays up (or comes back), its own link runs from it, and the load the
    // game was told of has ended: no time-out of the game's is left for it,
    // and the helper told as many ends as starts. The next page's answer, let
    // go then, is taken by no load. Without a cancel, the slow page loads as
    // it answers.
    const std::string first = peer.webHost() + "/plonko3/profile/";
    const std::string next = peer.webHost() + "/plonko3/next/";
    // The page's link to the next page (300 to 400 points); once it is
    // clicked, each step within the page is said (word?hashed).
    const std::string onward = "<a id=onward href='" + next + "' style='position:absolute;left:0;top:300px;"
                               "width:100%;height:100px;background:#cc4'>on</a><script>var going = false;"
                               "document.getElementById('onward').addEventListener('click', function() {"
                               " going = true; });"
                               "window.addEventListener('hashchange', function() { if (going) say('hashed'); });"
                               "</script>";
    // An anchor to the page's top (400 to 500 points), no script of its own.
    const std::string anchor = "<a href='#top' style='position:absolute;left:0;top:400px;width:100%;height:100px;"
                               "background:#4cc'>top</a>";
    // It starts as the player presses its play button (400 to 500 points).
    const std::string carousel = "<button id=play style='position:absolute;left:0;top:400px;width:100%;"
                                 "height:100px'>play</button><script>document.getElementById('play')"
                                 ".addEventListener('click', function() { var slide = 0; setInterval(function() {"
                                 " location.hash = 'slide' + (++slide % 3); }, 300); });</script>";
    // An ad whose link leads the page (on the player's click) to the address.
    auto ad = [](const std::string& address) {
        return atTop(adFrame("<html><body style='margin:0'><a target=_top href='" + address +
                                 "' style='display:block;height:100vh;background:#c44'>an ad</a><script>"
                                 "window.addEventListener('focus', function() {"
                                 " parent.postMessage('ad focused', '*'); });</script></body></html>",
                             240, " allow-top-navigation-by-user-activation"));
    };
    // The page's own reload (400 to 500 points), as a page's Refresh button does.
    const std::string reload = "<button style='position:absolute;left:0;top:400px;width:100%;height:100px'"
                               " onclick='location.reload()'>refresh</button>";
    enum Cancel { kAnchor, kCarousel, kAd, kBlank, kReload, kNone };
    struct Case {
        std::string what;
        std::string body;
        Cancel cancel;
    };
    const std::vector<Case> cases = {
        {"the player's click on an in-page anchor", anchor, kAnchor},
        {"the page's timer that keeps its slide in the address", carousel, kCarousel},
        {"an ad's lead of the page to a game link, refused", ad("plonko3://dismiss?via=ad"), kAd},
        {"an ad's lead of the page to an empty document, refused as it shows", ad("about:blank"), kBlank},
        {"the page's own reload", reload, kReload},
        {"nothing: the slow page loads", "", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [&] {
            const std::string hold = "next-" + std::to_string(&c - cases.data());
            ASSERT_NO_FATAL_FAILURE(show(page(c.body + onward + kOwnLink),
                                         {"path=" + pct("/plonko3/next/") + " hold=" + hold + " " + html(page(kOwnLink)),
                                          profilePage(page(c.body + onward + kOwnLink))}));
            ASSERT_NO_FATAL_FAILURE(run({at(350)}));
            ASSERT_TRUE(turnUntil([&] { return asked("/plonko3/next/") == 1; }))
                << "the next page was never asked for (" << seen() << ")";
            ASSERT_TRUE(turnUntil([&] { return std::count(loads.begin(), loads.end(), "started") == 2; }))
                << "its load was never told (" << seen() << ")";
            // The helper tells the load's end before anything of the page
            // that comes after the cancel (the engine's order).
            if (c.cancel == kAnchor || c.cancel == kCarousel) {
                ASSERT_NO_FATAL_FAILURE(run({at(kOnGround)}));
            }
            if (c.cancel == kAnchor || c.cancel == kCarousel) {
                ASSERT_TRUE(turnUntil([&] { return heard("hashed") > 0 || !controller->showingFullScreenWebView(); }))
                    << "no step within the page came (" << seen() << ")";
            }
            if (c.cancel == kAd) {
                ASSERT_NO_FATAL_FAILURE(run({onAd(kInAd)}));
                ASSERT_NO_FATAL_FAILURE(expectRefused({"ad"}));
            }
            // The page back from the page cache, or again from its server.
            if (c.cancel == kBlank || c.cancel == kReload) {
                if (c.cancel == kBlank) {
                    ASSERT_NO_FATAL_FAILURE(run({onAd(kInAd)}));
                } else {
                    ASSERT_NO_FATAL_FAILURE(run({at(kOnGround)}));
                }
                ASSERT_TRUE(turnUntil([&] {
                    return std::count(loads.begin(), loads.end(), "restored") > 0 ||
                           askedAbout("plonko3://pagedidload") == 2 || !controller->showingFullScreenWebView();
                })) << "the page never came back (" << seen() << ")";
            }
            peer.release(hold);
            const std::string from = c.cancel == kNone ? next : first;
            if (c.cancel == kNone) {
                ASSERT_TRUE(turnUntil([&] {
                    return askedAbout("plonko3://pagedidload") == 2 || !controller->showingFullScreenWebView();
                })) << "the next page never showed (" << seen() << ")";
            }
            ASSERT_TRUE(turnUntil([&] { return loadsUnderWay() == 0 || !controller->showingFullScreenWebView(); }))
                << "the load's end was never told (" << seen() << ")";
            ASSERT_TRUE(controller->showingFullScreenWebView()) << "the page went (" << seen() << ")";
            EXPECT_EQ(controller->getWebViewHost().getFullScreenWebView()->getPendingTimeouts(), 0u)
                << "the game's time-out still runs for the load (" << seen() << ")";
            EXPECT_EQ(notices, 0);
            click(kX, kOnOwnLink);
            ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
            EXPECT_EQ((*decideFor("via=page"))[5], from);
            EXPECT_EQ(asked("/plonko3/next/"), 1);
        }();
    }
}

TEST_P(FrameLinks, AnAdLeadingThePageToASiteWhoseCertificateFailsAtTheEnginesFirstMeetingLeavesThePageUp)
{
    // Alone in its test, so that no case before has shown the engine the
    // other site's certificate: an ad that may lead the page goes there once
    // the test lets it. The page's time-out is short from then: past twice
    // that, the backend's page is up, with no notice, and its own link runs.
    const std::string site = peer.otherHost() + "/ad-site";
    ASSERT_NO_FATAL_FAILURE(show(page(atTop(adFrame(adDocument("ad", "fetch('/lead', {mode: 'no-cors'}).then("
                                                                     "function() { top.location.href = '" + site +
                                                                     "'; });"),
                                                    240, " allow-top-navigation")) +
                                      kOwnLink),
                                 {kHeldLead}));
    controller->getWebViewHost().getFullScreenWebView()->setLoadTimeout(2.0);
    peer.certificate("other-name");
    peer.release("lead");
    ASSERT_TRUE(waitForDecide(site, "navigation")) << seen();
    turnUntilInGameTime([&] { return !controller->showingFullScreenWebView() || notices > 0; }, 4.0);
    EXPECT_TRUE(controller->showingFullScreenWebView()) << "the backend's page went";
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(decideFor(site, "document"), nullptr) << "the site's document was shown";
    click(kX, kOnOwnLink);
    ASSERT_NO_FATAL_FAILURE(expectThePagesLinkRun("page"));
}

} // namespace
} // namespace DesktopFrameLinkTests
} // namespace desktop
