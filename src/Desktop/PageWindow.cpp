#include "Desktop/PageWindow.h"

#include <cstdlib>

#include <gdk/gdkx.h>

#include "Desktop/DesktopApp.h"
#include "Desktop/FrameLinkGuard.h"

namespace {

bool isQuietError(const GError* error)
{
    // A load replaced by another, or refused by the game's answer, is no failure of the page.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// The tests press Done for real: once a simple page has loaded (or shows
// empty), its button's text and the helper's windows shown are reported and
// the button clicked.
const char* const kTestSwitch = "PLONKO3_DESKTOP_TEST_DONE";

// A button's worth of text, whatever the game sends.
const glong kMaxLabelCharacters = 40;

std::string buttonLabel(const std::string& label)
{
    if (label.empty() || !g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return "Done";
    if (g_utf8_strlen(label.data(), static_cast<gssize>(label.size())) <= kMaxLabelCharacters) return label;
    const char* end = g_utf8_offset_to_pointer(label.data(), kMaxLabelCharacters);
    return std::string(label.data(), static_cast<std::size_t>(end - label.data()));
}

int shownWindows()
{
    int shown = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (gtk_widget_get_visible(window) && gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_TOPLEVEL)
            ++shown;
    }
    g_list_free(windows);
    return shown;
}

} // namespace

PageWindow::PageWindow(DesktopApp& app, std::string view, bool withDone) : mApp(app), mView(std::move(view))
{
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(mWindow), TRUE);
    gtk_window_set_title(GTK_WINDOW(mWindow), "Plonko 3");
    mWeb = WEBKIT_WEB_VIEW(webkit_web_view_new());
    FrameLinkGuard::protect(mWeb);
    g_signal_connect(mWeb, "decide-policy", G_CALLBACK(_onDecidePolicy), this);
    g_signal_connect(mWeb, "load-changed", G_CALLBACK(_onLoadChanged), this);
    g_signal_connect(mWeb, "load-failed", G_CALLBACK(_onLoadFailed), this);
    g_signal_connect(mWeb, "load-failed-with-tls-errors", G_CALLBACK(_onTlsErrors), this);
    g_signal_connect(mWindow, "delete-event", G_CALLBACK(_onDelete), this);
    g_signal_connect(mWindow, "key-press-event", G_CALLBACK(_onKey), this);
    g_signal_connect(mWindow, "realize", G_CALLBACK(_onRealize), this);
    if (withDone) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        // A plain label (no markup, no mnemonic): the text is the game's.
        mDone = gtk_button_new_with_label(buttonLabel(std::string()).c_str());
        g_signal_connect(mDone, "clicked", G_CALLBACK(_onDone), this);
        gtk_box_pack_end(GTK_BOX(bar), mDone, FALSE, FALSE, 4);
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 4);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(mWeb), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(mWindow), box);
    } else {
        gtk_container_add(GTK_CONTAINER(mWindow), GTK_WIDGET(mWeb));
    }
    place();
    // The window itself shows once its page has content: until then the
    // game's busy indicator is what the player sees, not a blank page.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(mWindow)));
}

PageWindow::~PageWindow()
{
    if (mTestSource != 0) g_source_remove(mTestSource);
    g_signal_handlers_disconnect_by_data(mWeb, this);
    g_signal_handlers_disconnect_by_data(mWindow, this);
    for (auto& [number, decision] : mDecisions) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    mDecisions.clear();
    webkit_web_view_stop_loading(mWeb);
    gtk_widget_destroy(mWindow);
}

void PageWindow::load(const std::string& url)
{
    mFailed = false;
    if (url.empty()) {
        _show();
        _armTestDone();
        return;
    }
    webkit_web_view_load_uri(mWeb, url.c_str());
}

void PageWindow::_show()
{
    if (gtk_widget_get_visible(mWindow)) return;
    gtk_widget_show(mWindow);
    // Escape reaches the page only when it has the keyboard.
    gtk_window_present(GTK_WINDOW(mWindow));
}

void PageWindow::setDoneLabel(const std::string& label)
{
    if (mDone != nullptr) gtk_button_set_label(GTK_BUTTON(mDone), buttonLabel(label).c_str());
}

void PageWindow::decide(std::uint64_t number, bool allow)
{
    auto it = mDecisions.find(number);
    if (it == mDecisions.end()) return;
    WebKitPolicyDecision* decision = it->second;
    mDecisions.erase(it);
    // A frame's document the engine cannot show is not shown, whatever the answer.
    if (allow && WEBKIT_IS_RESPONSE_POLICY_DECISION(decision) &&
        !webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        allow = false;
    if (allow) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
}

void PageWindow::place()
{
    const DesktopApp::Placement& p = mApp.placement();
    gtk_window_move(GTK_WINDOW(mWindow), p.x, p.y);
    gtk_window_resize(GTK_WINDOW(mWindow), p.width > 0 ? p.width : 1, p.height > 0 ? p.height : 1);
}

void PageWindow::_onRealize(GtkWidget* widget, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    const unsigned long xid = page->mApp.placement().xid;
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (xid == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    // The game's window may be gone already: X errors here are trapped, not fatal.
    gdk_x11_display_error_trap_push(display);
    GdkWindow* game = gdk_x11_window_foreign_new_for_display(display, xid);
    if (game != nullptr) {
        gdk_window_set_transient_for(gtk_widget_get_window(widget), game);
        // Modal for the game's window (a hint, no grab): a click on the
        // game's title bar leaves the keyboard with the page, so Escape still closes it.
        gdk_window_set_modal_hint(gtk_widget_get_window(widget), TRUE);
        g_object_unref(game);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean PageWindow::_onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A frame's document is the game's to allow before any of it runs:
        // WebKit does not say which frame asks for a navigation, so what may
        // run in frames is decided here. The main frame's documents were
        // asked for as navigations already.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        const std::uint64_t number = page->mNextDecision++;
        page->mDecisions[number] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        page->mApp.send(
            {"decide", page->mView, std::to_string(number), "frame", uri != nullptr ? uri : "", page->mPage});
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* redirect = webkit_navigation_action_is_redirect(action) ? "redirect" : "direct";
    const std::uint64_t number = page->mNextDecision++;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window: a page that asks for one gets the link in this one, if the game agrees.
        webkit_policy_decision_ignore(decision);
        page->mApp.send({"decide", page->mView, std::to_string(number), "new-window", uri != nullptr ? uri : "",
                         page->mPage, redirect});
        return TRUE;
    }
    page->mDecisions[number] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    page->mApp.send({"decide", page->mView, std::to_string(number), "navigation", uri != nullptr ? uri : "",
                     page->mPage, redirect});
    return TRUE;
}

void PageWindow::_onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        page->mFailed = false;
        page->mApp.send({"started", page->mView});
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        // From now on this document asks for what the page loads (the view's
        // link moves ahead of it to a load's target, and a redirect's).
        const gchar* uri = webkit_web_view_get_uri(web);
        page->mPage = uri != nullptr ? uri : "";
        page->_show();
    } else if (event == WEBKIT_LOAD_FINISHED && !page->mFailed) {
        page->mApp.send({"finished", page->mView});
        page->_armTestDone();
    }
}

void PageWindow::_armTestDone()
{
    if (mDone != nullptr && mTestSource == 0 && std::getenv(kTestSwitch) != nullptr)
        mTestSource = g_timeout_add(200, _onTestDone, this);
}

gboolean PageWindow::_onTestDone(gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mTestSource = 0;
    // The text the label shows, after any markup or mnemonic it took.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(page->mDone));
    const char* label = GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : nullptr;
    page->mApp.send({"test-done", page->mView, label != nullptr ? label : "", std::to_string(shownWindows())});
    gtk_button_clicked(GTK_BUTTON(page->mDone));
    return G_SOURCE_REMOVE;
}

gboolean PageWindow::_onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mFailed = true;
    // A local page that cannot load is an empty page with its Done button; a
    // full page's failure closes it from the game.
    if (page->mDone != nullptr) page->_show();
    if (isQuietError(error)) return FALSE;
    page->mApp.send({"failed", page->mView, error != nullptr ? error->message : "failed"});
    // The game tells the player itself: no error page of the engine's.
    return TRUE;
}

void PageWindow::_onDone(GtkButton*, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mApp.pageClosed(page->mView);
}

gboolean PageWindow::_onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mApp.pageClosed(page->mView);
    return TRUE;
}

gboolean PageWindow::_onKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Escape leaves any page as closing its window does, even one that offers no way out.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    auto* page = static_cast<PageWindow*>(self);
    page->mApp.pageClosed(page->mView);
    return TRUE;
}

gboolean PageWindow::_onTlsErrors(WebKitWebView* web, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self)
{
    auto* me = static_cast<PageWindow*>(self);
    if (!me->mApp.allowTrusted(uri, certificate, errors)) return FALSE;
    me->mFailed = false;
    webkit_web_view_load_uri(web, uri);
    return TRUE;
}
