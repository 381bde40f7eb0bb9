#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Desktop/PageLife.h"

class DesktopApp;
class FrameLinkGuard;
class PageFields;

// One page in an undecorated window laid over the game's window and transient
// for it (above the game, not above other programs). The web engine paints
// only into a mapped window, so the window is mapped at once but kept beneath
// the game's window, without the keyboard, until the view has painted its
// page: a picture of the committed page that is not one flat colour, or (a
// page of one colour) what it paints once the loaded page has been rendered
// and the engine's own snapshot of it has that colour (the view may still
// hold the empty document before it), or a few seconds after the rendering
// whatever it holds. An empty page shows at once, and so does a local page
// whose load fails. Every navigation, and every document the page's main
// frame or a frame inside it is about to show, is asked of the game with what
// WebKit says of it (the decision is kept until it answers); the main
// frame's, with whether its load was asked for by the page's top document or
// the game. The engine's own navigation to a link that is no document, and a
// new window the page's top document did not mark, are refused unasked
// (FrameLinkGuard); the links the top document sends itself, and those of
// the forms it marked as the engine sends them, are asked of the game. A step back or forward through the page's history is a load nobody
// asked for, whose document is asked of the game as the step begins. What the
// page's loads come to, and what the game hears of them, is PageLife's to
// say: the start of a load nobody asked for once the game lets its document
// show, one end for each start (finished, failed, or stopped while the page
// shown stays), a page the engine brings back from its page cache as restored
// once its load finishes, and an empty or inline document nobody asked for
// (about:blank, about:srcdoc), which the engine shows with no question,
// refused as it shows while the page it took the place of comes back, with
// what the player typed in it (PageFields), as often as that happens. A local
// page ("simple") has a Done button above the page. Done, Escape and the
// window manager's close all close the window and tell the game.
class PageWindow {
public:
    PageWindow(DesktopApp& app, std::string view, bool withDone);
    ~PageWindow();

    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // An empty link: an empty page, shown at once.
    void load(const std::string& url);
    // The game's answer to a navigation it was asked about.
    void decide(std::uint64_t number, bool allow);
    // Follows the game's window.
    void place();
    // The Done button's label, from the game: plain text, cut to a short
    // length; empty or not UTF-8, the button says "Done".
    void setDoneLabel(const std::string& label);

private:
    static gboolean _onDecidePolicy(WebKitWebView* web, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self);
    static gboolean _onTlsErrors(WebKitWebView* web, gchar* uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self);
    static void _onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self);
    static void _onResourceLoadStarted(WebKitWebView* web, WebKitWebResource* resource, WebKitURIRequest* request,
                                       gpointer self);
    static gboolean _onLoadFailed(WebKitWebView* web, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
    static void _onProcessEnded(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean _onReload(gpointer self);
    static gboolean _onBringBack(gpointer self);
    static void _onDone(GtkButton* button, gpointer self);
    static gboolean _onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean _onKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void _onMap(GtkWidget* widget, gpointer self);
    static gboolean _onWebDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void _onPainted(GObject* web, GAsyncResult* result, gpointer self);
    static void _onSnapshot(GObject* web, GAsyncResult* result, gpointer self);
    static void _onEngineRunning(GObject* web, GAsyncResult* result, gpointer self);
    static gboolean _onShowNow(gpointer self);
    static gboolean _onLateShow(gpointer self);
    // The top document sent a link that is no document: the game is asked about it.
    void _pageSent(const std::string& uri);
    // The top document or the game asked for the document at the link.
    void _askedFor(const std::string& uri);
    // What the page's life says: told to the game, or done.
    void _onLife(PageLife::Out out);
    // The main frame's load of the link failed.
    void _loadFailed(PageLife::Failure failure, const char* uri, const GError* error);
    // Loads the link again once the engine's signal has returned.
    void _reloadLater(const std::string& uri);
    // The navigation is a step back or forward of the main frame through its history.
    bool _stepsThroughHistory(WebKitNavigationAction* action, const std::string& uri) const;
    // Asks the engine for the link, a backend page once its certificate is
    // known; the game's own load's start is told as the probe begins.
    void _ask(const std::string& url, bool gameLoad);
    void _dropProbe();
    // Tells the game of the page's loads, once the view's engine process runs.
    void _tell(std::vector<std::string> line);
    // Shows the window over the game's and gives it the keyboard.
    void _show();
    void _belongToGame();
    // The page loaded: waits for the engine to render it.
    void _awaitRendering();

    DesktopApp& mApp;
    std::string mView;
    GtkWidget* mWindow = nullptr;
    WebKitWebView* mWeb = nullptr;
    std::unique_ptr<FrameLinkGuard> mGuard;
    std::unique_ptr<PageFields> mFields;
    GtkWidget* mDone = nullptr;
    // Shown to the player (above the game's window), not only mapped.
    bool mShown = false;
    // The view draws into a picture of its own (see _onWebDraw).
    bool mDrawingOwnPicture = false;
    // The page's document committed: its pictures count as its content.
    bool mCommitted = false;
    // The loaded page has been rendered: its next painted picture shows it.
    bool mPageRendered = false;
    // The engine's snapshot of the rendered page: whether it is one flat
    // colour, and which (a pixel as the view's picture holds it).
    bool mRenderedKnown = false;
    bool mRenderedFlat = false;
    std::uint32_t mRenderedColour = 0;
    guint mShowSource = 0;
    guint mLateShowSource = 0;
    GCancellable* mPaintWait = nullptr;
    std::map<std::uint64_t, WebKitPolicyDecision*> mDecisions;
    std::uint64_t mNextDecision = 1;
    PageLife mLife{[this](PageLife::Out out) { _onLife(out); }};
    // The failure being handed to the page's life: its link and what the game is told of it.
    std::string mFailingUri;
    const GError* mFailingError = nullptr;
    std::string mFailure;
    guint mReloadSource = 0;
    std::string mReloadUri;
    bool mReloadAsked = false;
    // The certificate probe before a load (cancelled when a newer load or the window's end comes first).
    GCancellable* mProbe = nullptr;
    // The question about the main frame's document under way; 0 when none.
    std::uint64_t mMainDocumentDecision = 0;
    // The view's engine process has answered; until then (mEngineWait)
    // what the game is to hear of the page's loads waits for it.
    bool mEngineRunning = false;
    GCancellable* mEngineWait = nullptr;
    std::vector<std::vector<std::string>> mHeldLines;
    // The document the main frame shows (committed), one the game allowed;
    // empty before the first.
    std::string mPage;
    // Documents asked for (by the top document's mark, or the game's own
    // load) whose load has not begun, oldest first.
    std::vector<std::string> mAskedDocuments;
    // The main frame's load under way: its first request, and whether that was asked for.
    std::string mMainRequest;
    bool mMainAsked = false;
    // The question about a step through the history under way (0 when
    // none) and the step's link.
    std::uint64_t mHistoryDecision = 0;
    std::string mHistoryQuestion;
    // A refused document's page comes back by the history's current item
    // (else the item before); the link of the step once it is asked for.
    bool mBringBackShown = false;
    std::string mBringingBack;
    guint mBringBackSource = 0;
};
