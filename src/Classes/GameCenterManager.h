#pragma once

// The platform's game service for achievements and the player's alias. This
// platform has none: the manager exists so that its callers need no special
// case, and it never signs a player in.
class GameCenterManager {
public:
    static bool isGameCenterAvailable() { return false; }

    // Starts signing in the local player when the service is available;
    // here nothing happens.
    void authenticateLocalPlayer();
    bool getIsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }

private:
    bool mIsPlayerAuthenticated = false;
};
