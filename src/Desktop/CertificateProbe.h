#pragma once

#include <string>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

class DesktopApp;

// Learns the certificate of a backend page's server before the web engine
// asks for the page, and allows it when the backend's authority vouches for
// it (DesktopApp::allowTrusted), so that the engine finds it allowed on its
// first connection. The engine opens a connection of its own to a page's
// server as it is told to load the page, and the page's request may take
// that connection over while it is still being opened: when the engine
// refuses the certificate there, the request ends "cancelled" and the
// certificate is never reported, however often the page is asked for.
class CertificateProbe {
public:
    // How long a probe may take, however its server answers meanwhile; a
    // server that has not finished its handshake by then is left to the
    // engine. Well inside the game's time-out for a page (30 s from the
    // page's start, which the page window reports as the probe begins), so
    // that the engine still has its time.
    static constexpr guint kSeconds = 10;

    // Tells the view to load url: at once when the authority has nothing to
    // say of its server (not a backend page, or no authority given); else
    // once the server has been asked for its certificate in the background,
    // whatever came of it, within kSeconds, unless cancellable has been
    // cancelled by then. True when the load waits for the probe.
    static bool load(DesktopApp& app, WebKitWebView* web, const std::string& url, GCancellable* cancellable);
};
