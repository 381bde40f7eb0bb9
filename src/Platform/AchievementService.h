#pragma once

#include <functional>
#include <map>
#include <string>

namespace Platform {

// The platform's game service as the game-service manager uses it: the local
// player's sign-in and alias, and the player's achievements by identifier
// with their percent complete. Completions run on the main thread, possibly
// before the call returns. One Linux implementation (LinuxAchievementService)
// and a recording fake in the tests.
class AchievementService {
public:
    virtual ~AchievementService() = default;

    // Whether the service exists on this system at all.
    virtual bool hasLocalPlayer() = 0;
    // The system's version text, compared number by number with the lowest that serves.
    virtual std::string systemVersion() = 0;

    // Signs the local player in; ok false on any error, else the alias.
    virtual void authenticateLocalPlayer(std::function<void(bool ok, const std::string& alias)> done) = 0;
    virtual bool isLocalPlayerAuthenticated() = 0;
    // Called whenever the player's sign-in changes; replaces an earlier observer.
    virtual void setAuthenticationObserver(std::function<void()> changed) = 0;

    // The player's stored achievements (identifier to percent); ok false on an error.
    virtual void loadAchievements(
        std::function<void(bool ok, const std::map<std::string, double>& percents)> done) = 0;
    virtual void reportAchievement(const std::string& identifier, double percentComplete) = 0;
    virtual void resetAchievements(std::function<void(bool ok)> done) = 0;
    // Shows the service's own list of achievements; false when it cannot.
    virtual bool showAchievements() = 0;
};

} // namespace Platform
