#pragma once

#include <functional>
#include <string>

// The life of the page a window shows, by the web engine's own word: what
// the window shows, and which load of its main frame the game has heard of.
// The window hands it the engine's load, policy and history signals and the
// game's answers; it says what the game hears and what the window does
// about it. No engine here: the window alone speaks to WebKit.
//
// Every load the game is told started ends once: it finished; it failed (the
// game closes the page with its notice); or it stopped while a page of the
// game's is still shown (the game's time-out for it ends, with no notice).
// A load stops when the engine cancels it: a step within the page, a
// navigation the window or the game refuses, the player's next link, or a
// load of the game's own. A load the game never heard of ends unheard: one
// nobody asked for starts for the game only once its document may show.
//
// An empty or inline document nobody asked for (about:blank, about:srcdoc),
// which the engine shows with no question, is refused as it shows: the page
// it took the place of comes back through the history, by its own item
// (where the document replaced it) or the item before (where the document
// came after it): from the engine's page cache, or again from its server as
// a load the game hears of, as often as it is taken away (an ad that does so
// each time the page loads takes nothing away: the page is no failure). What
// the player typed in the page goes back into it as it shows again (the page
// cache keeps it; a page loaded again gets it from the window).
class PageLife {
public:
    enum class Out {
        Started,   // the game hears: a load started (its time-out runs)
        Finished,  // the load finished
        Restored,  // after Finished: the page came back from the page cache as it was
        Stopped,   // the load stopped; the page shown stays
        Failed,    // the load failed, or nothing of the game's can be shown any more
        Retry,     // the window asks for the load's link once more; the game hears nothing
        BringBackShown,   // the window goes to the history's current item: the page the refused document replaced
        BringBackBefore,  // the window goes to the item before: the refused document came after the page
        Refused,   // an empty or inline document nobody asked for shows: it is refused
        Returned,  // the page it took the place of shows again: what the player typed in it goes back
        Unheard,   // a load the game never heard of failed; the page shown stays
    };
    enum class Failure {
        Quiet,        // cancelled by another navigation, or refused by an answer
        CutShort,     // cut short by the engine itself: asked for once more
        Certificate,  // a certificate the window let through after all: asked for again
        Other,        // anything else: a failure of the page
    };
    explicit PageLife(std::function<void(Out)> out) : mOut(std::move(out)) {}

    // The game asks for the page at the link: a load of the game's own,
    // which replaces the one under way (its end told as stopped).
    void gameLoads(const std::string& uri);
    // The game's load waits for its server's certificate: its start is told now.
    void startedNow();
    // The engine starts a load of the main frame.
    void engineStarted();
    // Its first request, to the link: asked for by the page's top document
    // or the game (a load nobody asked for is told once its document may
    // show), and the first page's as it begins, asked for or not.
    void mainRequest(const std::string& uri, bool asked);
    // Its server answered: the game is asked about its document.
    void documentAsked();
    void documentAnswered(bool allowed);
    // A step back or forward through the history to the link may go on: the
    // game let it in, or it brings back a refused document's page.
    void historyStepAllowed(const std::string& uri, bool bringsBack);
    // The main frame shows a document at the link (the load's, or a step's):
    // emptyUnasked when it is empty or inline and nobody asked for it;
    // replacedItem when it took the place of the history's item of the page
    // shown before (the current item is not the document's own).
    void committed(const std::string& uri, bool emptyUnasked, bool replacedItem);
    void finished();
    // The load of the link failed.
    void failed(Failure failure, const std::string& uri);
    // The engine's process for the page ended: nothing more comes of it.
    void processEnded();

    // A refused document shows until its page comes back.
    bool showsRefused() const { return mShown == Shown::Refused; }
    // A page the game allowed is shown (the first one may still be loading).
    bool showsPage() const { return mShown == Shown::Page; }

private:
    enum class Shown { Nothing, Page, Refused };
    enum class Phase { None, Provisional, Committed };
    struct Load {
        Phase phase = Phase::None;
        // The game was told it started, and not yet that it ended.
        bool heard = false;
        // Its end was told as a load of the game's replaced it: nothing more of it is.
        bool ended = false;
        // Its server answered (it did not come from the page cache).
        bool responded = false;
        bool retried = false;
        // The step through the history it may be, and whether that brings a page back.
        std::string historyStep;
        bool bringsBack = false;
        bool restored = false;
        // An empty or inline document nobody asked for: no page's load.
        bool refused = false;
    };
    // What the engine's next load of the link is: the game's (whose start
    // may have been told already), or the same link asked for again.
    struct Next {
        std::string uri;
        bool game = false;
        bool heard = false;
        bool retried = false;
    };

    void _tell(Out out) { mOut(out); }
    // Marks the load under way heard, telling its start.
    void _hear(Load& load);

    std::function<void(Out)> mOut;
    Shown mShown = Shown::Nothing;
    Load mLoad;
    Next mNext;
    std::string mHistoryStep;
    bool mHistoryBringsBack = false;
};
