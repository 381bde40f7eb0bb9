// The life of a page in the desktop helper's window without the web engine:
// sequences of the engine's load, policy and history signals and the game's
// answers, as WebKitGTK gives them for each way a load goes (seen in a bare
// view of the same engine: a cancelled load fails "cancelled" before the next
// one starts, and its end is followed by the engine's finished), and what the
// game hears and the window does. Besides each case's own outcome, the game's
// side is kept by an account of its own: every start has exactly one end
// (finished, stopped or failed), restored comes right after a finish, and a
// failure without a start can only be the page's last word.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Desktop/PageLife.h"

namespace desktop {
namespace DesktopPageLifeTests {
namespace {

using Words = std::vector<std::string>;

std::string wordOf(PageLife::Out out)
{
    switch (out) {
    case PageLife::Out::Started: return "started";
    case PageLife::Out::Finished: return "finished";
    case PageLife::Out::Restored: return "restored";
    case PageLife::Out::Stopped: return "stopped";
    case PageLife::Out::Failed: return "failed";
    case PageLife::Out::Retry: return "retry";
    case PageLife::Out::BringBackShown: return "bring-back-shown";
    case PageLife::Out::BringBackBefore: return "bring-back-before";
    case PageLife::Out::Refused: return "refused";
    case PageLife::Out::Returned: return "returned";
    case PageLife::Out::Unheard: return "unheard";
    }
    return "?";
}

// One signal a line: "game URI", "probe", "start", "request URI asked|unasked",
// "response", "answer yes|no", "step URI" (the game let a step in), "bring
// URI" (the window's own step back to a refused document's page), "commit
// URI", "commit-empty URI [replaced]" (an empty or inline document nobody
// asked for), "finish", "fail quiet|cut|certificate|other URI", "process".
void play(PageLife& life, const std::string& signal)
{
    std::istringstream in(signal);
    std::string verb;
    std::string a;
    std::string b;
    in >> verb >> a >> b;
    if (verb == "game") life.gameLoads(a);
    else if (verb == "probe") life.startedNow();
    else if (verb == "start") life.engineStarted();
    else if (verb == "request") life.mainRequest(a, b == "asked");
    else if (verb == "response") life.documentAsked();
    else if (verb == "answer") life.documentAnswered(a == "yes");
    else if (verb == "step" || verb == "bring") life.historyStepAllowed(a, verb == "bring");
    else if (verb == "commit") life.committed(a, false, false);
    else if (verb == "commit-empty") life.committed(a, true, b == "replaced");
    else if (verb == "finish") life.finished();
    else if (verb == "fail")
        life.failed(a == "quiet" ? PageLife::Failure::Quiet
                    : a == "cut" ? PageLife::Failure::CutShort
                    : a == "certificate" ? PageLife::Failure::Certificate
                                         : PageLife::Failure::Other,
                    b);
    else if (verb == "process") life.processEnded();
    else ADD_FAILURE() << "no such signal: " << signal;
}

// The game's account of what it heard: the loads it heard start and did not
// hear end; a break of its rules is a failure of the test.
int openLoads(const Words& heard)
{
    int open = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::string& w = heard[i];
        if (w == "started") {
            ++open;
        } else if (w == "finished" || w == "stopped") {
            EXPECT_GT(open, 0) << w << " with no load started, at " << i;
            --open;
        } else if (w == "failed") {
            if (open > 0) --open;
            else EXPECT_EQ(i + 1, heard.size()) << "a failure with no load started that is not the last word";
        } else if (w == "restored") {
            EXPECT_TRUE(i > 0 && heard[i - 1] == "finished") << "restored not right after a finish";
        }
    }
    return open;
}

// The first page of the game's, loaded and shown: a backend page, whose
// start is told as its certificate is asked for.
const Words kFirstPage = {"game https://b/one", "probe", "start", "request https://b/one asked", "response",
                          "answer yes", "commit https://b/one", "finish"};

// The player's link to the backend's next page, under way.
const Words kNextGoing = {"start", "request https://b/two asked"};

TEST(PageLife, EachLoadTheGameHearsOfEndsOnceAndAPageNobodyAskedForIsShownOnlyAsTheGameAllows)
{
    struct Case {
        const char* what;
        Words before;   // signals whose words are not this case's
        Words signals;
        Words out;      // what the game hears and the window does, in order
        int going = 0;  // loads the game heard of still under way at the end
    };
    const std::vector<Case> cases = {
        {"the game's page loads", {}, kFirstPage, {"started", "finished"}},
        {"the game's page at a site the probe does not ask about starts as its request begins", {},
         {"game https://o/one", "start", "request https://o/one asked", "response", "answer yes", "commit https://o/one",
          "finish"},
         {"started", "finished"}},
        {"the first page's request, under a link of the engine's spelling, starts as it begins", {},
         {"game https://o", "start", "request https://o/ unasked", "response", "answer yes", "commit https://o/",
          "finish"},
         {"started", "finished"}},
        {"the player's link loads the next page", kFirstPage,
         {"start", "request https://b/two asked", "response", "answer yes", "commit https://b/two", "finish"},
         {"started", "finished"}},
        // A step within the page (the player's anchor, the page's hash timer)
        // or a link the window refuses (a game link, an ad's lead to one).
        {"a link under way cancelled by a step within the page or a refused link", kFirstPage,
         {"start", "request https://b/two asked", "fail quiet https://b/two", "finish"}, {"started", "stopped"}},
        {"a link under way cancelled by the player's next link", kFirstPage,
         {"start", "request https://b/two asked", "fail quiet https://b/two", "finish", "start",
          "request https://b/three asked", "response", "answer yes", "commit https://b/three", "finish"},
         {"started", "stopped", "started", "finished"}},
        {"a link under way cancelled by an ad's lead to its site, whose document the game refuses", kFirstPage,
         {"start", "request https://b/two asked", "fail quiet https://b/two", "finish", "start",
          "request https://ad/ unasked", "response", "answer no", "fail quiet https://ad/", "finish"},
         {"started", "stopped"}},
        {"an ad's lead to the backend's page, which the game lets in", kFirstPage,
         {"start", "request https://b/ad unasked", "response", "answer yes", "commit https://b/ad", "finish"},
         {"started", "finished"}},
        {"an answer about a document that comes after its load was cancelled", kFirstPage,
         {"start", "request https://ad/ unasked", "response", "fail quiet https://ad/", "finish", "answer yes"}, {}},
        {"the page's own document, which the game refuses (a download)", kFirstPage,
         {"start", "request https://b/file asked", "response", "answer no", "fail quiet https://b/file", "finish"},
         {"started", "stopped"}},
        {"the first page's document refused: nothing is shown", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "response", "answer no",
          "fail quiet https://b/one", "finish"},
         {"started", "failed"}},
        {"a page that fails to load", kFirstPage,
         {"start", "request https://b/two asked", "fail other https://b/two", "finish"}, {"started", "failed"}},
        {"a document nobody asked for that fails to load", kFirstPage,
         {"start", "request https://ad/ unasked", "fail other https://ad/", "finish"}, {"unheard"}},
        // The page's own load, whose document shows, stopped as another begins.
        {"a page that is still loading, stopped by an ad's lead the game refuses", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "response", "answer yes",
          "commit https://b/one", "fail quiet https://b/one", "finish", "start", "request https://ad/ unasked",
          "response", "answer no", "fail quiet https://ad/", "finish"},
         {"started", "stopped"}},
        {"a load the engine cuts short, asked for once more", kFirstPage,
         {"start", "request https://b/two asked", "fail cut https://b/two", "finish", "start",
          "request https://b/two asked", "response", "answer yes", "commit https://b/two", "finish"},
         {"started", "retry", "finished"}},
        {"a load the engine cuts short twice", kFirstPage,
         {"start", "request https://b/two asked", "fail cut https://b/two", "start", "request https://b/two asked",
          "fail cut https://b/two"},
         {"started", "retry", "failed"}},
        {"the game's load whose certificate the window lets through after all", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "fail certificate https://b/one",
          "finish", "start", "request https://b/one asked", "response", "answer yes", "commit https://b/one",
          "finish"},
         {"started", "retry", "finished"}},
        {"a link that the game asks for while another is under way", kFirstPage,
         {"start", "request https://b/two asked", "game https://b/three", "probe", "fail quiet https://b/two", "finish",
          "start", "request https://b/three asked", "response", "answer yes", "commit https://b/three", "finish"},
         {"started", "stopped", "started", "finished"}},
        {"a link the game's next load replaced shows before that load begins", kFirstPage,
         {"start", "request https://b/two asked", "game https://b/three", "probe", "response", "answer yes",
          "commit https://b/two", "finish", "start", "request https://b/three asked", "response", "answer yes",
          "commit https://b/three", "finish"},
         {"started", "stopped", "started", "finished"}},
        {"the game's first load replaced by its next before anything shows", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "game https://b/two", "probe",
          "fail quiet https://b/one", "finish", "start", "request https://b/two asked", "response", "answer yes",
          "commit https://b/two", "finish"},
         {"started", "stopped", "started", "finished"}},
        {"a load the engine cuts short while the game asks for another", kFirstPage,
         {"start", "request https://b/two asked", "game https://b/three", "probe", "fail cut https://b/two", "start",
          "request https://b/three asked", "response", "answer yes", "commit https://b/three", "finish"},
         {"started", "stopped", "started", "finished"}},
        {"a step back the game lets in, from the engine's page cache", kFirstPage,
         {"step https://b/zero", "start", "commit https://b/zero", "finish"}, {"started", "finished", "restored"}},
        {"a step back the game lets in, from its server", kFirstPage,
         {"step https://b/zero", "start", "request https://b/zero unasked", "response", "answer yes",
          "commit https://b/zero", "finish"},
         {"started", "finished"}},
        {"a step within the page the game let in, then a link", kFirstPage,
         {"step https://b/one#top", "start", "request https://b/two asked", "response", "answer yes",
          "commit https://b/two", "finish"},
         {"started", "finished"}},
        {"an empty document the page asked for", kFirstPage, {"start", "commit about:blank", "finish"},
         {"started", "finished"}},
        // An ad's link to the top, which comes after the page.
        {"an empty document nobody asked for, after the page: it comes back from the page cache", kFirstPage,
         {"start", "commit-empty about:blank", "finish", "bring https://b/one", "start", "commit https://b/one",
          "finish"},
         {"refused", "bring-back-before", "started", "returned", "finished", "restored"}},
        // location.replace, or a lead as the page loads: the page's own item.
        {"an empty document nobody asked for in the page's place: it comes again from its server", kFirstPage,
         {"start", "commit-empty about:blank replaced", "finish", "bring https://b/one", "start",
          "request https://b/one asked", "response", "answer yes", "commit https://b/one", "finish"},
         {"refused", "bring-back-shown", "started", "returned", "finished"}},
        {"an empty document in the place of a page that is still loading", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "response", "answer yes",
          "commit https://b/one", "fail quiet https://b/one", "finish", "start", "commit-empty about:blank replaced",
          "finish", "bring https://b/one", "start", "request https://b/one asked", "response", "answer yes",
          "commit https://b/one", "finish"},
         {"started", "stopped", "refused", "bring-back-shown", "started", "returned", "finished"}},
        {"an empty document in the place of a link under way", kFirstPage,
         {"start", "request https://b/two asked", "fail quiet https://b/two", "finish", "start",
          "commit-empty about:blank", "finish", "bring https://b/one", "start", "commit https://b/one", "finish"},
         {"started", "stopped", "refused", "bring-back-before", "started", "returned", "finished", "restored"}},
        // An ad that does it on each of the page's loads, as the page comes back.
        {"an empty document that takes the place of the page again and again", kFirstPage,
         {"start", "commit-empty about:blank replaced", "finish", "bring https://b/one", "start",
          "request https://b/one asked", "response", "answer yes", "commit https://b/one", "start",
          "commit-empty about:blank replaced", "finish", "bring https://b/one", "start", "request https://b/one asked",
          "response", "answer yes", "commit https://b/one", "start", "commit-empty about:blank replaced", "finish",
          "bring https://b/one", "start", "request https://b/one asked", "response", "answer yes",
          "commit https://b/one", "finish"},
         {"refused", "bring-back-shown", "started", "returned", "stopped", "refused", "bring-back-shown", "started",
          "returned", "stopped", "refused", "bring-back-shown", "started", "returned", "finished"}},
        // An ad that does it by a timer, each time the page comes back from the page cache.
        {"an empty document after the page again and again, the page back from the cache each time", kFirstPage,
         {"start", "commit-empty about:blank", "finish", "bring https://b/one", "start", "commit https://b/one",
          "finish", "start", "commit-empty about:blank", "finish", "bring https://b/one", "start",
          "commit https://b/one", "finish", "start", "commit-empty about:blank", "finish", "bring https://b/one",
          "start", "commit https://b/one", "finish"},
         {"refused", "bring-back-before", "started", "returned", "finished", "restored", "refused",
          "bring-back-before", "started", "returned", "finished", "restored", "refused", "bring-back-before",
          "started", "returned", "finished", "restored"}},
        {"a page brought back, then another page, then an empty document again", kFirstPage,
         {"start", "commit-empty about:blank", "finish", "bring https://b/one", "start", "commit https://b/one",
          "finish", "start", "request https://b/two asked", "response", "answer yes", "commit https://b/two", "finish",
          "start", "commit-empty about:blank", "finish", "bring https://b/two", "start", "commit https://b/two",
          "finish", "start", "commit-empty about:blank", "finish"},
         {"refused", "bring-back-before", "started", "returned", "finished", "restored", "started", "finished",
          "refused", "bring-back-before", "started", "returned", "finished", "restored", "refused",
          "bring-back-before"}},
        {"an empty document whose page's way back is cancelled", kFirstPage,
         {"start", "commit-empty about:blank replaced", "finish", "bring https://b/one", "start",
          "request https://b/one asked", "fail quiet https://b/one", "finish"},
         {"refused", "bring-back-shown", "started", "failed"}},
        {"an empty document whose page's way back from the cache is cancelled", kFirstPage,
         {"start", "commit-empty about:blank", "finish", "bring https://b/one", "start", "fail quiet https://b/one"},
         {"refused", "bring-back-before", "failed"}},
        {"an empty document as the first page: no page of the game's is there to bring back", {},
         {"game https://b/one", "probe", "start", "request https://b/one asked", "commit-empty about:blank",
          "finish"},
         {"started", "finished"}},
        {"the engine's process ends as a link loads", kFirstPage, {"start", "request https://b/two asked", "process"},
         {"started", "failed"}},
        {"a link still under way", kFirstPage, {"start", "request https://b/two asked", "response", "answer yes"},
         {"started"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words out;
        PageLife life([&](PageLife::Out o) { out.push_back(wordOf(o)); });
        for (const std::string& signal : c.before) play(life, signal);
        out.clear();
        for (const std::string& signal : c.signals) play(life, signal);
        EXPECT_EQ(out, c.out);
        // The game's own account, from the first page on.
        Words heard;
        PageLife again([&](PageLife::Out o) {
            const std::string w = wordOf(o);
            if (w == "started" || w == "finished" || w == "restored" || w == "stopped" || w == "failed")
                heard.push_back(w);
        });
        for (const std::string& signal : c.before) play(again, signal);
        for (const std::string& signal : c.signals) play(again, signal);
        EXPECT_EQ(openLoads(heard), c.going);
    }
}

} // namespace
} // namespace DesktopPageLifeTests
} // namespace desktop
