#pragma once

#include <string>

#include <webkit2/webkit2.h>

class DesktopApp;

// Loads a page in a web view that is never shown, so that the cookie its
// answer sets lands in the cookie store; the view goes once the load ends.
class CookieLoader {
public:
    CookieLoader(DesktopApp& app, const std::string& url);
    ~CookieLoader();

    CookieLoader(const CookieLoader&) = delete;
    CookieLoader& operator=(const CookieLoader&) = delete;

private:
    static gboolean _onTlsErrors(WebKitWebView* web, gchar* uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self);
    static void _onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self);
    static gboolean _onLoadFailed(WebKitWebView* web, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
    static void _onProcessEnded(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer self);
    void _finish(bool ok);
    // Loads the link again once the engine's signal has returned.
    void _reloadLater(WebKitWebView* web, const char* uri);

    DesktopApp& mApp;
    WebKitWebView* mWeb = nullptr;
    // The certificate probe before the load; cancelled should the loader go first.
    GCancellable* mProbe = nullptr;
    bool mDone = false;
    bool mFailed = false;
    // A trusted certificate's page is loaded again: the failed load's end is not the end.
    bool mReloading = false;
    // The engine cut the load short once and it was asked for again.
    bool mRetried = false;
};
