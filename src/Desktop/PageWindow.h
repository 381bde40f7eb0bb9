#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

class DesktopApp;

// One page in an undecorated window laid over the game's window and
// transient for it (above the game, not above other programs). The window
// shows once its page has content (the load committed); a local page also
// when its load fails. Every navigation, and every document a frame inside
// the page is about to show, is asked of the game with what WebKit says of it
// (the decision is kept until it answers); load start, finish and failure are
// reported. A local page ("simple") has a Done button above the page. Done,
// Escape and the window manager's close all close the window and tell the game.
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
    static gboolean _onLoadFailed(WebKitWebView* web, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
    static void _onDone(GtkButton* button, gpointer self);
    static gboolean _onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean _onKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void _onRealize(GtkWidget* widget, gpointer self);
    static gboolean _onTestDone(gpointer self);
    void _show();
    void _armTestDone();

    DesktopApp& mApp;
    std::string mView;
    GtkWidget* mWindow = nullptr;
    WebKitWebView* mWeb = nullptr;
    GtkWidget* mDone = nullptr;
    guint mTestSource = 0;
    std::map<std::uint64_t, WebKitPolicyDecision*> mDecisions;
    std::uint64_t mNextDecision = 1;
    bool mFailed = false;
    // The document the main frame shows (committed); empty before the first.
    std::string mPage;
};
