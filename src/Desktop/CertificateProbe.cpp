#include "Desktop/CertificateProbe.h"

#include "Desktop/DesktopApp.h"

namespace {

// Long enough for a loaded machine, short next to the game's own time-out for a page.
const guint kProbeSeconds = 10;

struct Probe {
    DesktopApp& app;
    WebKitWebView* web;
    std::string url;
    GCancellable* cancellable;
};

gboolean onAcceptCertificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                             gpointer data)
{
    auto* probe = static_cast<Probe*>(data);
    // A refusal is the engine's to report, when it meets the certificate itself.
    return probe->app.allowTrusted(probe->url.c_str(), certificate, errors, false) ? TRUE : FALSE;
}

void onEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection, gpointer data)
{
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && G_IS_TLS_CONNECTION(connection))
        g_signal_connect(connection, "accept-certificate", G_CALLBACK(onAcceptCertificate), data);
}

void onConnected(GObject* client, GAsyncResult* result, gpointer data)
{
    auto* probe = static_cast<Probe*>(data);
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(client), result, &error);
    // Only the certificate was wanted: the connection goes unused.
    if (connection != nullptr) g_object_unref(connection);
    if (error != nullptr) g_error_free(error);
    if (!g_cancellable_is_cancelled(probe->cancellable)) webkit_web_view_load_uri(probe->web, probe->url.c_str());
    g_object_unref(probe->web);
    g_object_unref(probe->cancellable);
    delete probe;
}

} // namespace

void CertificateProbe::load(DesktopApp& app, WebKitWebView* web, const std::string& url, GCancellable* cancellable)
{
    std::string host;
    guint16 port = 0;
    if (!app.trust().covers(url, host, port)) {
        webkit_web_view_load_uri(web, url.c_str());
        return;
    }
    auto* probe = new Probe{app, WEBKIT_WEB_VIEW(g_object_ref(web)), url, G_CANCELLABLE(g_object_ref(cancellable))};
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_tls(client, TRUE);
    g_socket_client_set_timeout(client, kProbeSeconds);
    g_signal_connect(client, "event", G_CALLBACK(onEvent), probe);
    // The address as the page names it: an IPv6 one goes without its brackets.
    g_socket_client_connect_to_host_async(client, host.c_str(), port, cancellable, onConnected, probe);
    // The connect keeps the client until it ends.
    g_object_unref(client);
}
