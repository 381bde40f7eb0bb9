#pragma once

#include <memory>
#include <optional>
#include <string>

class VexoBackendConnection;

namespace Platform {
class WebCookieStore;
}

// Owns the one connection through which the user session sends its calls,
// and points it at a service's endpoint just before a call is built (a call
// keeps the URL it was built with). Main thread.
class VexoBackendConnectionManager {
public:
    // Made on first use from the current settings (VexoAppSettings).
    static VexoBackendConnectionManager& sharedBackendConnectionManager();
    // Drops the singleton so that the next use reads the settings anew.
    static void resetShared();

    std::shared_ptr<VexoBackendConnection> defaultConnection();
    std::shared_ptr<VexoBackendConnection> scoresConnection();
    std::shared_ptr<VexoBackendConnection> ghostConnection();
    std::shared_ptr<VexoBackendConnection> authenticationConnection();
    std::shared_ptr<VexoBackendConnection> settingsConnection();
    std::shared_ptr<VexoBackendConnection> newsConnection();
    std::shared_ptr<VexoBackendConnection> tickerConnection();
    // The web pages' cookie store (not owned; none: no identity cookie).
    static void setCookieStore(Platform::WebCookieStore* store);
    // The value of the first identity cookie ("uidInfo") the store keeps
    // between runs and sends to the web host; nothing when none (or no
    // store, or no web host).
    std::optional<std::string> cookie();
    // Without an identity cookie the web engine sends (a cookie of the
    // session too, while it runs): loads the cookie page with this device's
    // digest in a hidden page, whose answer sets it. With one: nothing. The
    // store may answer later.
    void setCookie();
    void deleteCookie();

    // The connection wherever it points now.
    const std::shared_ptr<VexoBackendConnection>& connection() const { return mConnection; }

private:
    VexoBackendConnectionManager();
    std::shared_ptr<VexoBackendConnection> _pointAt(const std::string& url);

    std::shared_ptr<VexoBackendConnection> mConnection;
    std::string mInitialURL;
};
