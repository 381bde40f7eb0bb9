#include "Desktop/CookieLoader.h"

#include "Desktop/DesktopApp.h"

CookieLoader::CookieLoader(DesktopApp& app, const std::string& url) : mApp(app)
{
    mWeb = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_object_ref_sink(mWeb);
    g_signal_connect(mWeb, "load-changed", G_CALLBACK(_onLoadChanged), this);
    g_signal_connect(mWeb, "load-failed", G_CALLBACK(_onLoadFailed), this);
    g_signal_connect(mWeb, "load-failed-with-tls-errors", G_CALLBACK(_onTlsErrors), this);
    webkit_web_view_load_uri(mWeb, url.c_str());
}

CookieLoader::~CookieLoader()
{
    g_signal_handlers_disconnect_by_data(mWeb, this);
    webkit_web_view_stop_loading(mWeb);
    g_object_unref(mWeb);
}

void CookieLoader::_onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* loader = static_cast<CookieLoader*>(self);
    if (event == WEBKIT_LOAD_STARTED && loader->mReloading) {
        loader->mReloading = false;
        loader->mFailed = false;
    }
    if (event == WEBKIT_LOAD_FINISHED && !loader->mReloading) loader->_finish(!loader->mFailed);
}

gboolean CookieLoader::_onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self)
{
    static_cast<CookieLoader*>(self)->mFailed = true;
    return FALSE;
}

void CookieLoader::_finish(bool ok)
{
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
    me->mReloading = true;
    struct Reload {
        WebKitWebView* web;
        std::string uri;
    };
    g_object_ref(web);
    g_idle_add(
        [](gpointer data) {
            auto* reload = static_cast<Reload*>(data);
            webkit_web_view_load_uri(reload->web, reload->uri.c_str());
            g_object_unref(reload->web);
            delete reload;
            return G_SOURCE_REMOVE;
        },
        new Reload{web, uri});
    return TRUE;
}
