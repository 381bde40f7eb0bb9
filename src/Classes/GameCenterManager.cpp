#include "Classes/GameCenterManager.h"

void GameCenterManager::authenticateLocalPlayer()
{
    // No game service to sign in to: the player stays signed out.
    mIsPlayerAuthenticated = false;
}
