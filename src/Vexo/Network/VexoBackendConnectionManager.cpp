/*
 * Hands out one backend connection, re-aimed at a different endpoint by each getter, and looks
 * after the cookie that identifies this device to the web host. All getters return the same
 * object, so the URL chosen by one lasts only until another getter moves it. A caller must
 * therefore build its call before asking for the next connection. The cookie store sits outside
 * the singleton, so resetting the manager leaves it in place.
 */
#include "Vexo/Network/VexoBackendConnectionManager.h"

#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoDevice.h"
#include "Orvane/IO/Log.h"
#include "Platform/WebCookieStore.h"

namespace {

std::unique_ptr<VexoBackendConnectionManager>& sharedManager()
{
    static std::unique_ptr<VexoBackendConnectionManager> manager;
    return manager;
}

const char* const kIdentityCookie = "uidInfo";

Platform::WebCookieStore*& cookieStore()
{
    static Platform::WebCookieStore* store = nullptr;
    return store;
}

// The web host's root, where the identity cookie is sent.
std::string webRoot()
{
    const std::string& host = VexoAppSettings::values().webHost;
    // An empty host stays empty instead of turning into "/", so the callers can test the result
    // for "no web host".
    return host.empty() ? host : host + "/";
}

} // namespace

void VexoBackendConnectionManager::setCookieStore(Platform::WebCookieStore* store)
{
    cookieStore() = store;
}

std::optional<std::string> VexoBackendConnectionManager::cookie()
{
    if (cookieStore() == nullptr || !VexoAppSettings::isConfigured() || webRoot().empty()) return std::nullopt;
    return cookieStore()->cookie(webRoot(), kIdentityCookie);
}

void VexoBackendConnectionManager::setCookie()
{
    if (cookieStore() == nullptr || !VexoAppSettings::isConfigured() || webRoot().empty()) return;
    // As the engine sends it: a cookie of the session counts while the engine runs.
    cookieStore()->findCookie(webRoot(), kIdentityCookie, [](const std::optional<std::string>& found) {
        // The answer can come later, when the store may have been taken away, so it is looked up
        // again here instead of being captured.
        if (found || cookieStore() == nullptr) return;
        const std::string digest = VexoDevice::uidInfo();
        const std::string url = VexoAppSettings::cookieSetURL(digest);
        // The digest is empty without a usable digest key, and then no page is loaded.
        if (digest.empty() || url.empty()) return;
        if (!cookieStore()->loadHidden(url)) Orvane::Log::warning("the identity cookie page could not be loaded");
    });
}

void VexoBackendConnectionManager::deleteCookie()
{
    if (cookieStore() == nullptr || webRoot().empty()) return;
    cookieStore()->deleteCookie(webRoot(), kIdentityCookie);
}

VexoBackendConnectionManager& VexoBackendConnectionManager::sharedBackendConnectionManager()
{
    auto& manager = sharedManager();
    // The constructor is private, so std::make_unique could not reach it.
    if (!manager) manager.reset(new VexoBackendConnectionManager());
    return *manager;
}

// References to the old manager dangle after this, while a connection that somebody still holds
// lives on through its shared pointer.
void VexoBackendConnectionManager::resetShared()
{
    sharedManager().reset();
}

VexoBackendConnectionManager::VexoBackendConnectionManager()
    : mInitialURL(VexoAppSettings::appEndpoint())
{
    // Assigned in the body because mConnection is declared before mInitialURL: in the initializer
    // list it would be built first, from a string not yet constructed.
    mConnection = VexoBackendConnection::create(mInitialURL, VexoAppSettings::apiKey(),
                                                VexoAppSettings::apiSecret());
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::_pointAt(const std::string& url)
{
    // Without the endpoint's URL the connection keeps the one it has.
    if (!url.empty() && mConnection->URL() != url) mConnection->setURL(url);
    return mConnection;
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::defaultConnection()
{
    if (mConnection->URL() != mInitialURL) mConnection->setURL(mInitialURL);
    return mConnection;
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::scoresConnection()
{
    const std::string url = VexoAppSettings::scoreEndpoint();
    // Without a score endpoint this goes back to the initial URL, whereas the getters that call
    // _pointAt directly would stay wherever the last one pointed.
    return url.empty() ? defaultConnection() : _pointAt(url);
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::ghostConnection()
{
    return scoresConnection();
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::authenticationConnection()
{
    return _pointAt(VexoAppSettings::authenticateEndpoint());
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::settingsConnection()
{
    return _pointAt(VexoAppSettings::settingsEndpoint());
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::newsConnection()
{
    return _pointAt(VexoAppSettings::newsEndpoint());
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnectionManager::tickerConnection()
{
    return _pointAt(VexoAppSettings::tickerEndpoint());
}
