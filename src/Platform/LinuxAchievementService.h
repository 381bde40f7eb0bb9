#pragma once

#include "Platform/AchievementService.h"

namespace Platform {

// Linux has no game service: none exists, no player signs in, nothing is
// reported. The game keeps its own achievements in the progress database.
class LinuxAchievementService : public AchievementService {
public:
    bool hasLocalPlayer() override { return false; }
    std::string systemVersion() override { return "0"; }
    void authenticateLocalPlayer(std::function<void(bool, const std::string&)> done) override;
    bool isLocalPlayerAuthenticated() override { return false; }
    void setAuthenticationObserver(std::function<void()> changed) override { (void)changed; }
    void loadAchievements(std::function<void(bool, const std::map<std::string, double>&)> done) override;
    void reportAchievement(const std::string& identifier, double percentComplete) override;
    void resetAchievements(std::function<void(bool)> done) override;
    bool showAchievements() override { return false; }
};

} // namespace Platform
