#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

class DesktopApp;

// One page in an undecorated window laid over the game's window, kept above
// it and transient for it. Every navigation, and every document a frame
// inside the page is about to show, is asked of the game with what WebKit
// says of it (the decision is kept until it answers); load start, finish and
// failure are reported. A local page ("simple") has a Done button above the page: it
// closes the window and tells the game.
class PageWindow {
public:
    PageWindow(DesktopApp& app, std::string view, bool withDone);
    ~PageWindow();

    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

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
    static void _onRealize(GtkWidget* widget, gpointer self);
    static gboolean _onTestDone(gpointer self);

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
