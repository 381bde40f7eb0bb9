/*
 * Fetches one page in a view of its own and tells the game "cookie-loaded" with "ok" or "failed".
 * The constructor connects the view's signals and starts the load through CertificateProbe. A
 * failure the handlers can mend leads to _reloadLater; the other ends go to _finish, which reports
 * once and has DesktopApp destroy the loader. mReloading tells the end of a failed load from the
 * end of the one that replaces it.
 */
#include "Desktop/CookieLoader.h"

#include <cstdio>

#include "Desktop/CertificateProbe.h"
#include "Desktop/DesktopApp.h"
#include "Desktop/LoadFailure.h"

CookieLoader::CookieLoader(DesktopApp& app, const std::string& url) : mApp(app)
{
    mWeb = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // A new view has only a floating reference and is put in no container here, so the loader
    // takes it over and the destructor drops it.
    g_object_ref_sink(mWeb);
    g_signal_connect(mWeb, "load-changed", G_CALLBACK(_onLoadChanged), this);
    g_signal_connect(mWeb, "load-failed", G_CALLBACK(_onLoadFailed), this);
    g_signal_connect(mWeb, "load-failed-with-tls-errors", G_CALLBACK(_onTlsErrors), this);
    g_signal_connect(mWeb, "web-process-terminated", G_CALLBACK(_onProcessEnded), this);
    // A backend page's certificate is made known to the engine first.
    mProbe = g_cancellable_new();
    CertificateProbe::load(app, mWeb, url, mProbe);
}

CookieLoader::~CookieLoader()
{
    g_cancellable_cancel(mProbe);
    g_object_unref(mProbe);
    // Disconnected before the load is stopped: stopping a load in progress makes the view report a
    // failure, which must not reach a loader being destroyed.
    g_signal_handlers_disconnect_by_data(mWeb, this);
    webkit_web_view_stop_loading(mWeb);
    g_object_unref(mWeb);
}

void CookieLoader::_onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* loader = static_cast<CookieLoader*>(self);
    // A failed load still ends with FINISHED. While a reload is pending that end is skipped, and
    // the new load's STARTED clears both flags, so that its own FINISHED decides the report.
    if (event == WEBKIT_LOAD_STARTED && loader->mReloading) {
        loader->mReloading = false;
        loader->mFailed = false;
    }
    if (event == WEBKIT_LOAD_FINISHED && !loader->mReloading) loader->_finish(!loader->mFailed);
}

gboolean CookieLoader::_onLoadFailed(WebKitWebView* web, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto* loader = static_cast<CookieLoader*>(self);
    // mRetried is never reset, so a second cut counts as a failure.
    if (LoadFailure::cutShortByEngine(error) && !loader->mRetried && uri != nullptr) {
        loader->mRetried = true;
        LoadFailure::log("the engine cut the identity page's load short; it is asked for again", error);
        loader->_reloadLater(web, uri);
        return TRUE;
    }
    // Only noted here: the FINISHED that follows sends the report.
    loader->mFailed = true;
    LoadFailure::log("the identity page failed to load", error);
    return FALSE;
}

void CookieLoader::_onProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
    // No load ends after this: the game hears that this one failed.
    std::fprintf(stderr, "plonko3-desktop: the engine's process for the identity page ended\n");
    static_cast<CookieLoader*>(self)->_finish(false);
}

void CookieLoader::_finish(bool ok)
{
    // The view can signal again before the idle destroys the loader, for instance when its process
    // ends after the load did.
    if (mDone) return;
    mDone = true;
    mApp.send({"cookie-loaded", ok ? "ok" : "failed"});
    mApp.cookieLoaderDone(this);
}

gboolean CookieLoader::_onTlsErrors(WebKitWebView* web, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self)
{
    auto* me = static_cast<CookieLoader*>(self);
    if (!me->mApp.allowTrusted(uri, certificate, errors)) return FALSE;
    me->_reloadLater(web, uri);
    return TRUE;
}

void CookieLoader::_reloadLater(WebKitWebView* web, const char* uri)
{
    // Not from inside the engine's own signal: the failed load ends first.
    mReloading = true;
    struct Reload {
        DesktopApp& app;
        WebKitWebView* web;
        std::string uri;
        // The loader's: cancelled should the loader go first.
        GCancellable* probe;
    };
    // The job holds its own references and its own copy of the address, since the loader and the
    // signal's string may be gone before the idle runs.
    g_idle_add(
        [](gpointer data) {
            auto* reload = static_cast<Reload*>(data);
            CertificateProbe::load(reload->app, reload->web, reload->uri, reload->probe);
            g_object_unref(reload->web);
            g_object_unref(reload->probe);
            delete reload;
            return G_SOURCE_REMOVE;
        },
        new Reload{mApp, WEBKIT_WEB_VIEW(g_object_ref(web)), uri, G_CANCELLABLE(g_object_ref(mProbe))});
}
