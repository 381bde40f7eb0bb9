#include "Classes/FacebookManager.h"

#include "Orvane/IO/Log.h"

void FacebookManager::login()
{
    Orvane::Log::info("no social network on this platform: login failed");
    if (mDelegate != nullptr) mDelegate->loginFailed("not available");
}

void FacebookManager::logout()
{
    if (mDelegate != nullptr) mDelegate->logoutSuccess();
}
