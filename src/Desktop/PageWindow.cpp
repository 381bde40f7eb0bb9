#include "Desktop/PageWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gdk/gdkx.h>

#include "Desktop/CertificateProbe.h"
#include "Desktop/DesktopApp.h"
#include "Desktop/FrameLinkGuard.h"
#include "Desktop/LoadFailure.h"
#include "Desktop/PageFields.h"

namespace {

bool isQuietError(const GError* error)
{
    // A load replaced by another, or refused by the game's answer, is no failure of the page.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// The script world of the helper's own questions to a page, apart from the page's scripts.
const char* const kHelperWorld = "plonko3-helper";
// Settles once the engine has rendered the page as it is now: a rendering
// update after the one that ran the first callback.
const char* const kTwoRenderings =
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

enum class Painting { Nothing, Flat, Content };

// What the view painted into an image of its own: nothing (a pixel left
// transparent: the engine paints every pixel of a page, so a picture with a
// hole is one it has not finished), one flat colour (an empty document, or
// a page of one colour; its pixel in *colour), or a page.
Painting judgePainting(cairo_surface_t* image, std::uint32_t* colour = nullptr)
{
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    if (data == nullptr || width <= 0 || height <= 0 || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return Painting::Nothing;
    std::uint32_t first = 0;
    std::memcpy(&first, data, sizeof first);
    bool content = false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + static_cast<std::size_t>(x) * sizeof pixel, sizeof pixel);
            if ((pixel >> 24) != 0xff) return Painting::Nothing;
            if (pixel != first) content = true;
        }
    }
    if (colour != nullptr) *colour = first;
    return content ? Painting::Content : Painting::Flat;
}

// Documents asked for at once, beyond which the oldest go (a page's window loads one at a time).
const std::size_t kMaxAskedDocuments = 8;

// How long a rendered page waits for the view's picture to match the engine's snapshot.
const guint kLateShowMs = 3000;

// Two renderings of one flat colour agree within a rounding step a channel.
bool sameColour(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xff);
        const int cb = static_cast<int>((b >> shift) & 0xff);
        if (ca - cb > 2 || cb - ca > 2) return false;
    }
    return true;
}

// A button's worth of text, whatever the game sends.
const glong kMaxLabelCharacters = 40;

std::string buttonLabel(const std::string& label)
{
    if (label.empty() || !g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return "Done";
    if (g_utf8_strlen(label.data(), static_cast<gssize>(label.size())) <= kMaxLabelCharacters) return label;
    const char* end = g_utf8_offset_to_pointer(label.data(), kMaxLabelCharacters);
    return std::string(label.data(), static_cast<std::size_t>(end - label.data()));
}

} // namespace

PageWindow::PageWindow(DesktopApp& app, std::string view, bool withDone) : mApp(app), mView(std::move(view))
{
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(mWindow), TRUE);
    gtk_window_set_title(GTK_WINDOW(mWindow), "Plonko 3");
    // Beneath everything and without the keyboard until the page is painted
    // (_show): the game's window keeps it, and its busy wheel stays in sight.
    gtk_window_set_keep_below(GTK_WINDOW(mWindow), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(mWindow), FALSE);
    mWeb = WEBKIT_WEB_VIEW(webkit_web_view_new());
    mGuard = std::make_unique<FrameLinkGuard>(mWeb, [this](const std::string& uri) { _pageSent(uri); });
    mFields = std::make_unique<PageFields>(mWeb);
    g_signal_connect(mWeb, "decide-policy", G_CALLBACK(_onDecidePolicy), this);
    g_signal_connect(mWeb, "resource-load-started", G_CALLBACK(_onResourceLoadStarted), this);
    g_signal_connect(mWeb, "load-changed", G_CALLBACK(_onLoadChanged), this);
    g_signal_connect(mWeb, "load-failed", G_CALLBACK(_onLoadFailed), this);
    g_signal_connect(mWeb, "load-failed-with-tls-errors", G_CALLBACK(_onTlsErrors), this);
    g_signal_connect(mWeb, "web-process-terminated", G_CALLBACK(_onProcessEnded), this);
    g_signal_connect(mWindow, "delete-event", G_CALLBACK(_onDelete), this);
    g_signal_connect(mWindow, "key-press-event", G_CALLBACK(_onKey), this);
    g_signal_connect(mWindow, "map", G_CALLBACK(_onMap), this);
    g_signal_connect(mWeb, "draw", G_CALLBACK(_onWebDraw), this);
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
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(mWindow)));
}

PageWindow::~PageWindow()
{
    g_clear_handle_id(&mShowSource, g_source_remove);
    g_clear_handle_id(&mLateShowSource, g_source_remove);
    g_clear_handle_id(&mReloadSource, g_source_remove);
    g_clear_handle_id(&mBringBackSource, g_source_remove);
    _dropProbe();
    // Their answers still come, cancelled, and find nothing of this window.
    for (GCancellable* wait : {mPaintWait, mEngineWait}) {
        if (wait == nullptr) continue;
        g_cancellable_cancel(wait);
        g_object_unref(wait);
    }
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
    g_clear_handle_id(&mReloadSource, g_source_remove);
    g_clear_handle_id(&mBringBackSource, g_source_remove);
    mBringingBack.clear();
    if (url.empty()) {
        _dropProbe();
        _show();
        return;
    }
    // Mapped beneath the game's window (_onMap): the engine paints only into a mapped window.
    gtk_widget_show(mWindow);
    // The game's own load: asked for.
    _askedFor(url);
    mLife.gameLoads(url);
    _ask(url, true);
}

void PageWindow::_ask(const std::string& url, bool gameLoad)
{
    _dropProbe();
    mProbe = g_cancellable_new();
    // A backend page's certificate is made known to the engine first. The
    // game's load starts with that, for the game too: its time-out for the
    // page runs from here, so that a server that holds the probe up holds
    // the player no longer than one that holds the engine up.
    if (CertificateProbe::load(mApp, mWeb, url, mProbe) && gameLoad) mLife.startedNow();
}

void PageWindow::_tell(std::vector<std::string> line)
{
    if (mEngineRunning) {
        mApp.send(line);
        return;
    }
    // The view's engine process is started as the probe goes on, not after
    // it: its start is the machine's work, not the page's, and the game's
    // time-out for the page runs from the page's start only (as it does not
    // run while this helper starts). What comes meanwhile is told after it.
    mHeldLines.push_back(std::move(line));
    if (mEngineWait != nullptr) return;
    mEngineWait = g_cancellable_new();
    webkit_web_view_evaluate_javascript(mWeb, "0", -1, kHelperWorld, nullptr, mEngineWait, _onEngineRunning, this);
}

void PageWindow::_onEngineRunning(GObject* web, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(web), result, &error);
    if (value != nullptr) g_object_unref(value);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error != nullptr) g_error_free(error);
    // Cancelled: the window is gone.
    if (cancelled) return;
    auto* page = static_cast<PageWindow*>(self);
    g_clear_object(&page->mEngineWait);
    // Whatever the answer, the engine has had its go: a process that could not start is the load's to report.
    page->mEngineRunning = true;
    for (const std::vector<std::string>& line : page->mHeldLines) page->mApp.send(line);
    page->mHeldLines.clear();
}

void PageWindow::_dropProbe()
{
    if (mProbe == nullptr) return;
    g_cancellable_cancel(mProbe);
    g_clear_object(&mProbe);
}

void PageWindow::_show()
{
    if (mShown) return;
    mShown = true;
    g_clear_handle_id(&mLateShowSource, g_source_remove);
    if (mPaintWait != nullptr) g_cancellable_cancel(mPaintWait);
    gtk_window_set_keep_below(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(mWindow), TRUE);
    gtk_widget_show(mWindow);
    _belongToGame();
    // Raised over the game's window; Escape reaches the page only when it has the keyboard.
    gtk_window_present(GTK_WINDOW(mWindow));
}

gboolean PageWindow::_onShowNow(gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mShowSource = 0;
    page->_show();
    return G_SOURCE_REMOVE;
}

void PageWindow::_onMap(GtkWidget* widget, gpointer self)
{
    // Without a window manager the keep-below hint does nothing: the window
    // goes beneath the others itself.
    if (!static_cast<PageWindow*>(self)->mShown) gdk_window_lower(gtk_widget_get_window(widget));
}

gboolean PageWindow::_onWebDraw(GtkWidget* widget, cairo_t* cr, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (page->mDrawingOwnPicture) return FALSE;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    GdkRectangle clip;
    const bool whole = gdk_cairo_get_clip_rectangle(cr, &clip) && clip.x <= 0 && clip.y <= 0 &&
                       clip.x + clip.width >= width && clip.y + clip.height >= height;
    if (page->mShown && whole) return FALSE;
    // The engine's frames in shared memory (no GPU, as under Xvfb) are drawn
    // upside down, with the area to draw turned over too: a part of the view
    // uncovered by another window would get the picture of its mirror image's
    // area only, leaving grey holes. The engine draws the whole view into a
    // picture of its own, and the part asked for is taken from that. While
    // the page is hidden, that picture also says whether it has been painted.
    GdkWindow* window = gtk_widget_get_window(widget);
    const int scale = gdk_window_get_scale_factor(window);
    cairo_surface_t* picture =
        gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, width * scale, height * scale, scale);
    cairo_t* own = cairo_create(picture);
    page->mDrawingOwnPicture = true;
    gtk_widget_draw(widget, own);
    page->mDrawingOwnPicture = false;
    cairo_destroy(own);
    cairo_surface_flush(picture);
    if (!page->mShown && page->mCommitted && page->mShowSource == 0) {
        std::uint32_t colour = 0;
        const Painting painted = judgePainting(picture, &colour);
        // A flat picture shows the page only once the engine's own snapshot
        // of the rendered page is that colour: until the view's copy of the
        // page catches up, it may still hold the empty document before it.
        const bool flatPage = painted == Painting::Flat && page->mPageRendered &&
                              (!page->mRenderedKnown || (page->mRenderedFlat && sameColour(colour, page->mRenderedColour)));
        if (painted == Painting::Content || flatPage) page->mShowSource = g_idle_add(_onShowNow, page);
    }
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    return TRUE;
}

void PageWindow::_awaitRendering()
{
    if (mShown) return;
    if (mPaintWait != nullptr) {
        g_cancellable_cancel(mPaintWait);
        g_object_unref(mPaintWait);
    }
    mPaintWait = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(mWeb, kTwoRenderings, -1, nullptr, kHelperWorld, nullptr,
                                                   mPaintWait, _onPainted, this);
}

void PageWindow::_onPainted(GObject* web, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) {
        // Cancelled (the window may be gone, or a newer load waits), or the
        // document went with a navigation, whose own load asks again.
        g_error_free(error);
        return;
    }
    auto* page = static_cast<PageWindow*>(self);
    // What the rendered page looks like, painted by the engine itself.
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(web), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 page->mPaintWait, _onSnapshot, page);
}

void PageWindow::_onSnapshot(GObject* web, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    cairo_surface_t* snapshot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(web), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    auto* page = static_cast<PageWindow*>(self);
    page->mPageRendered = true;
    // Without a snapshot, a flat picture is taken as the rendered page.
    page->mRenderedKnown = snapshot != nullptr;
    if (snapshot != nullptr) {
        page->mRenderedFlat = judgePainting(snapshot, &page->mRenderedColour) == Painting::Flat;
        cairo_surface_destroy(snapshot);
    }
    if (error != nullptr) g_error_free(error);
    // A page of one colour may send no frame more: one more draw shows what the view has.
    gtk_widget_queue_draw(GTK_WIDGET(page->mWeb));
    // Should the view's picture never come to match the snapshot, the
    // rendered page is shown all the same, a little later.
    if (page->mLateShowSource == 0) page->mLateShowSource = g_timeout_add(kLateShowMs, _onLateShow, page);
}

gboolean PageWindow::_onLateShow(gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mLateShowSource = 0;
    page->_show();
    return G_SOURCE_REMOVE;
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
    // A main document nobody asked for starts for the game once it may show.
    if (number == mMainDocumentDecision) {
        mMainDocumentDecision = 0;
        mLife.documentAnswered(allow);
    }
    if (number == mHistoryDecision) {
        mHistoryDecision = 0;
        if (allow) mLife.historyStepAllowed(mHistoryQuestion, false);
    }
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

void PageWindow::_belongToGame()
{
    const unsigned long xid = mApp.placement().xid;
    GdkDisplay* display = gtk_widget_get_display(mWindow);
    if (xid == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    // The game's window may be gone already: X errors here are trapped, not fatal.
    gdk_x11_display_error_trap_push(display);
    GdkWindow* game = gdk_x11_window_foreign_new_for_display(display, xid);
    if (game != nullptr) {
        gdk_window_set_transient_for(gtk_widget_get_window(mWindow), game);
        // Modal for the game's window (a hint, no grab): a click on the
        // game's title bar leaves the keyboard with the page, so Escape still closes it.
        gdk_window_set_modal_hint(gtk_widget_get_window(mWindow), TRUE);
        g_object_unref(game);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean PageWindow::_onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A document is the game's to allow before any of it runs: WebKit
        // does not say which frame asks for a navigation, so what may run in
        // frames, and what the page's window shows, is decided here. The
        // game hears whether the main frame's load (its first request, before
        // any redirect) was asked for by the top document or the game itself.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const gchar* requested = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        const std::string uri = requested != nullptr ? requested : "";
        const std::uint64_t number = page->mNextDecision++;
        page->mDecisions[number] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            page->mMainDocumentDecision = number;
            page->mLife.documentAsked();
            page->mApp.send({"decide", page->mView, std::to_string(number), "document", uri, page->mPage,
                             uri == page->mMainRequest ? "direct" : "redirect",
                             page->mMainAsked ? "asked" : "unasked"});
        } else {
            page->mApp.send({"decide", page->mView, std::to_string(number), "frame", uri, page->mPage});
        }
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // A copy: the request makes its text anew each time it is asked for it.
    const gchar* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = requested != nullptr ? requested : "";
    if (!newWindow && page->_stepsThroughHistory(action, uri)) {
        // A step back or forward of the main frame is a load like any other,
        // of a document nobody asked for, which the engine may bring back
        // from its page cache without another question: the game decides on
        // its document now. The page a refused document took the place of
        // comes back as it was shown, asked for.
        if (uri == page->mBringingBack) {
            page->mBringingBack.clear();
            page->mLife.historyStepAllowed(uri, true);
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        const std::uint64_t number = page->mNextDecision++;
        page->mDecisions[number] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
        page->mHistoryDecision = number;
        page->mHistoryQuestion = uri;
        page->mApp.send({"decide", page->mView, std::to_string(number), "document", uri, page->mPage, "direct",
                         "unasked"});
        return TRUE;
    }
    const FrameLinkGuard::Verdict verdict = page->mGuard->judge(action);
    if (verdict == FrameLinkGuard::Verdict::Sent) {
        // The top document's form, as the engine sends it: the game takes the link, not the engine.
        webkit_policy_decision_ignore(decision);
        page->_pageSent(uri);
        return TRUE;
    }
    // A link that is no document, or a new window, the top document did not
    // ask for (a frame's): the game is not asked, only told.
    if (verdict == FrameLinkGuard::Verdict::Refused || (newWindow && verdict != FrameLinkGuard::Verdict::Asked)) {
        webkit_policy_decision_ignore(decision);
        page->mApp.send({"refused", page->mView, uri, page->mPage});
        return TRUE;
    }
    const bool redirected = webkit_navigation_action_is_redirect(action);
    if (verdict == FrameLinkGuard::Verdict::Asked && FrameLinkGuard::isDocumentLink(uri.c_str())) page->_askedFor(uri);
    const char* redirect = redirected ? "redirect" : "direct";
    const char* asked = verdict == FrameLinkGuard::Verdict::Asked ? "asked" : "unasked";
    const std::uint64_t number = page->mNextDecision++;
    if (newWindow) {
        // No second window: a page that asks for one gets the link in this one, if the game agrees.
        webkit_policy_decision_ignore(decision);
        page->mApp.send({"decide", page->mView, std::to_string(number), "new-window", uri, page->mPage, redirect,
                         asked});
        return TRUE;
    }
    page->mDecisions[number] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    page->mApp.send({"decide", page->mView, std::to_string(number), "navigation", uri, page->mPage, redirect, asked});
    return TRUE;
}

void PageWindow::_pageSent(const std::string& uri)
{
    // No navigation of the engine's waits on the answer: the game takes the link, or leaves it.
    mApp.send({"decide", mView, std::to_string(mNextDecision++), "navigation", uri, mPage, "direct", "asked"});
}

void PageWindow::_askedFor(const std::string& uri)
{
    mAskedDocuments.push_back(uri);
    if (mAskedDocuments.size() > kMaxAskedDocuments) mAskedDocuments.erase(mAskedDocuments.begin());
}

void PageWindow::_onResourceLoadStarted(WebKitWebView* web, WebKitWebResource* resource, WebKitURIRequest* request,
                                        gpointer self)
{
    if (resource != webkit_web_view_get_main_resource(web)) return;
    // The main frame's load begins: asked for if its first request was.
    auto* page = static_cast<PageWindow*>(self);
    const gchar* uri = webkit_uri_request_get_uri(request);
    page->mMainRequest = uri != nullptr ? uri : "";
    auto& asked = page->mAskedDocuments;
    page->mMainAsked = std::find(asked.begin(), asked.end(), page->mMainRequest) != asked.end();
    // What was asked for and did not become this load went elsewhere (a frame) or was replaced.
    asked.clear();
    page->mLife.mainRequest(page->mMainRequest, page->mMainAsked);
}

void PageWindow::_onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        if (!page->mShown) {
            // What the view painted before is not this load's page.
            page->mCommitted = false;
            page->mPageRendered = false;
            page->mRenderedKnown = false;
            g_clear_handle_id(&page->mLateShowSource, g_source_remove);
        }
        // An answer still to come about an earlier load's document is not this one's.
        page->mMainDocumentDecision = 0;
        page->mLife.engineStarted();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        // From now on this document asks for what the page loads (the view's
        // link moves ahead of it to a load's target, and a redirect's).
        const gchar* shown = webkit_web_view_get_uri(web);
        const std::string uri = shown != nullptr ? shown : "";
        page->mCommitted = true;
        page->mGuard->documentCommitted();
        // The engine shows an empty or inline document (about:blank,
        // about:srcdoc) at once, with no question about it: one nobody asked
        // for is refused, as the game refuses such a document of another site.
        const bool empty = g_strcmp0(g_uri_peek_scheme(uri.c_str()), "about") == 0;
        bool asked = false;
        if (empty) {
            // Its ask is used up: no load of it has begun that would.
            auto& documents = page->mAskedDocuments;
            const auto ask = std::find(documents.begin(), documents.end(), uri);
            asked = ask != documents.end();
            if (asked) documents.erase(ask);
        }
        // A document that replaced the history's item (a location.replace,
        // or a lead as the page loads) leaves the item with the link of the
        // page it took the place of.
        WebKitBackForwardListItem* item =
            webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(web));
        const bool replaced = item != nullptr && uri != webkit_back_forward_list_item_get_uri(item);
        page->mLife.committed(uri, empty && !asked, replaced);
        if (!page->mLife.showsRefused()) page->mPage = uri;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        page->mLife.finished();
        page->mFields->loadEnded();
    }
}

void PageWindow::_loadFailed(PageLife::Failure failure, const char* uri, const GError* error)
{
    mFailingUri = uri != nullptr ? uri : "";
    mFailingError = error;
    mFailure = error != nullptr ? error->message : "failed";
    mLife.failed(failure, mFailingUri);
    mFailingError = nullptr;
}

gboolean PageWindow::_onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    // A local page that cannot load is an empty page with its Done button; a
    // full page's failure closes it from the game.
    if (page->mDone != nullptr) page->_show();
    const PageLife::Failure failure = LoadFailure::cutShortByEngine(error) ? PageLife::Failure::CutShort
                                      : isQuietError(error)                ? PageLife::Failure::Quiet
                                                                           : PageLife::Failure::Other;
    page->_loadFailed(failure, uri, error);
    page->mFields->loadEnded();
    // The game tells the player itself: no error page of the engine's.
    return failure == PageLife::Failure::Quiet ? FALSE : TRUE;
}

void PageWindow::_onLife(PageLife::Out out)
{
    switch (out) {
    case PageLife::Out::Started:
        _tell({"started", mView});
        break;
    case PageLife::Out::Finished:
        _tell({"finished", mView});
        _awaitRendering();
        break;
    case PageLife::Out::Restored:
        _tell({"restored", mView});
        break;
    case PageLife::Out::Stopped:
        _tell({"stopped", mView});
        break;
    case PageLife::Out::Failed:
        if (mFailingError != nullptr) LoadFailure::log("a page failed to load", mFailingError);
        _tell({"failed", mView, mFailure});
        break;
    case PageLife::Out::Retry:
        if (mFailingError != nullptr && LoadFailure::cutShortByEngine(mFailingError))
            LoadFailure::log("the engine cut a page's load short; it is asked for again", mFailingError);
        _reloadLater(mFailingUri);
        break;
    case PageLife::Out::BringBackShown:
    case PageLife::Out::BringBackBefore:
        mBringBackShown = out == PageLife::Out::BringBackShown;
        // Not from inside the engine's own signal: the refused document's load ends first.
        if (mBringBackSource == 0) mBringBackSource = g_idle_add(_onBringBack, this);
        break;
    case PageLife::Out::Refused:
        std::fprintf(stderr, "plonko3-desktop: a document nobody asked for (%s) is refused; the page stays\n",
                     webkit_web_view_get_uri(mWeb));
        break;
    case PageLife::Out::Returned:
        mFields->returned();
        break;
    case PageLife::Out::Unheard:
        LoadFailure::log("a document nobody asked for failed to load; the page stays", mFailingError);
        break;
    }
}

void PageWindow::_onProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "used too much memory"
                                                                           : "was ended";
    std::fprintf(stderr, "plonko3-desktop: the engine's process for a page %s\n", why);
    // Nothing more comes of this page: the game closes it and tells the player.
    if (page->mDone != nullptr) {
        page->_show();
        return;
    }
    page->mFailure = std::string("the page's process ") + why;
    page->mLife.processEnded();
}

void PageWindow::_reloadLater(const std::string& uri)
{
    // Not from inside the engine's own signal: the failed load ends first.
    g_clear_handle_id(&mReloadSource, g_source_remove);
    mReloadUri = uri;
    // Asked for again as it was the first time.
    mReloadAsked = mMainAsked;
    mReloadSource = g_idle_add(_onReload, this);
}

gboolean PageWindow::_onReload(gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mReloadSource = 0;
    if (page->mReloadAsked) page->_askedFor(page->mReloadUri);
    page->_ask(page->mReloadUri, false);
    return G_SOURCE_REMOVE;
}

bool PageWindow::_stepsThroughHistory(WebKitNavigationAction* action, const std::string& uri) const
{
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) return false;
    // The engine moves the history to the step's item before it asks: a
    // frame's step asks for the frame's document, not the item's.
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(mWeb));
    return item != nullptr && uri == webkit_back_forward_list_item_get_uri(item);
}

gboolean PageWindow::_onBringBack(gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    page->mBringBackSource = 0;
    if (!page->mLife.showsRefused()) return G_SOURCE_REMOVE;
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(page->mWeb);
    WebKitBackForwardListItem* item = page->mBringBackShown ? webkit_back_forward_list_get_current_item(list)
                                                            : webkit_back_forward_list_get_back_item(list);
    if (item == nullptr) item = webkit_back_forward_list_get_current_item(list);
    if (item == nullptr) return G_SOURCE_REMOVE;
    // Asked for, as it was shown: were it not in the page cache, its server answers again.
    page->mBringingBack = webkit_back_forward_list_item_get_uri(item);
    page->_askedFor(page->mBringingBack);
    // With what the player typed in it, should it come again from its server.
    page->mFields->bringingBack(page->mBringingBack);
    webkit_web_view_go_to_back_forward_list_item(page->mWeb, item);
    return G_SOURCE_REMOVE;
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

gboolean PageWindow::_onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self)
{
    auto* page = static_cast<PageWindow*>(self);
    if (!page->mApp.allowTrusted(uri, certificate, errors)) return FALSE;
    // The failed load's end is not reported: the page is asked for again.
    page->_loadFailed(PageLife::Failure::Certificate, uri, nullptr);
    return TRUE;
}
