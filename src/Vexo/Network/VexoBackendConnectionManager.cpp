#include "Vexo/Network/VexoBackendConnectionManager.h"

#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnection.h"

namespace {

std::unique_ptr<VexoBackendConnectionManager>& sharedManager()
{
    static std::unique_ptr<VexoBackendConnectionManager> manager;
    return manager;
}

} // namespace

VexoBackendConnectionManager& VexoBackendConnectionManager::sharedBackendConnectionManager()
{
    auto& manager = sharedManager();
    if (!manager) manager.reset(new VexoBackendConnectionManager());
    return *manager;
}

void VexoBackendConnectionManager::resetShared()
{
    sharedManager().reset();
}

VexoBackendConnectionManager::VexoBackendConnectionManager()
    : mInitialURL(VexoAppSettings::appEndpoint())
{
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
