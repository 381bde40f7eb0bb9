#include "Desktop/CertificateProbe.h"

#include <cstdio>

#include "Desktop/DesktopApp.h"

namespace {

struct Probe {
    DesktopApp& app;
    WebKitWebView* web;
    std::string url;
    // The caller's: once cancelled, the view is not told to load.
    GCancellable* owner;
    // The connection's own: cancelled with the caller's, or at the deadline.
    GCancellable* connect;
    gulong ownerHandler = 0;
    guint deadline = 0;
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

void onOwnerCancelled(GCancellable*, gpointer connect)
{
    g_cancellable_cancel(G_CANCELLABLE(connect));
}

gboolean onDeadline(gpointer data)
{
    auto* probe = static_cast<Probe*>(data);
    probe->deadline = 0;
    std::fprintf(stderr,
                 "plonko3-desktop: a page's server did not finish its handshake within %u s; the page is left to "
                 "the engine\n",
                 CertificateProbe::kSeconds);
    g_cancellable_cancel(probe->connect);
    return G_SOURCE_REMOVE;
}

void onConnected(GObject* client, GAsyncResult* result, gpointer data)
{
    auto* probe = static_cast<Probe*>(data);
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(client), result, &error);
    // Only the certificate was wanted: the connection goes unused.
    if (connection != nullptr) g_object_unref(connection);
    if (error != nullptr) g_error_free(error);
    // Not called from the owner's cancellation itself: a cancelled connect answers on a later turn of the loop.
    g_cancellable_disconnect(probe->owner, probe->ownerHandler);
    g_clear_handle_id(&probe->deadline, g_source_remove);
    if (!g_cancellable_is_cancelled(probe->owner)) webkit_web_view_load_uri(probe->web, probe->url.c_str());
    g_object_unref(probe->web);
    g_object_unref(probe->owner);
    g_object_unref(probe->connect);
    delete probe;
}

} // namespace

bool CertificateProbe::load(DesktopApp& app, WebKitWebView* web, const std::string& url, GCancellable* cancellable)
{
    std::string host;
    guint16 port = 0;
    if (!app.trust().covers(url, host, port)) {
        webkit_web_view_load_uri(web, url.c_str());
        return false;
    }
    auto* probe = new Probe{app, WEBKIT_WEB_VIEW(g_object_ref(web)), url, G_CANCELLABLE(g_object_ref(cancellable)),
                            g_cancellable_new()};
    // Called at once when the owner is cancelled already.
    probe->ownerHandler = g_cancellable_connect(cancellable, G_CALLBACK(onOwnerCancelled),
                                                g_object_ref(probe->connect), g_object_unref);
    // One deadline for the whole connection and handshake: a time-out of the
    // client's would be one for each read, which a server that sends a byte
    // every few seconds never meets.
    probe->deadline = g_timeout_add_seconds(kSeconds, onDeadline, probe);
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_tls(client, TRUE);
    g_signal_connect(client, "event", G_CALLBACK(onEvent), probe);
    // The address as the page names it: an IPv6 one goes without its brackets.
    g_socket_client_connect_to_host_async(client, host.c_str(), port, probe->connect, onConnected, probe);
    // The connect keeps the client until it ends.
    g_object_unref(client);
    return true;
}
