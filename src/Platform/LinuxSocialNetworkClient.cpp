/*
 * Turns a login, logout or request into a delegate call made before the method returns; with no
 * delegate set, the answer is dropped.
 */
#include "Platform/LinuxSocialNetworkClient.h"

namespace Platform {

void LinuxSocialNetworkClient::authorize(const std::vector<std::string>& permissions)
{
    (void)permissions;
    if (mDelegate != nullptr) mDelegate->didNotLogin(false);
}

void LinuxSocialNetworkClient::logout()
{
    // Cleared before didLogout, so a delegate reading them there finds no token.
    mToken.clear();
    mExpiry = 0.0;
    if (mDelegate != nullptr) mDelegate->didLogout();
}

void LinuxSocialNetworkClient::request(const GraphRequest& request)
{
    (void)request;
    if (mDelegate != nullptr) mDelegate->requestFailed("no social network on this system");
}

} // namespace Platform
