/*
 * Answers each request that takes a callback with failure before the call returns, so a caller
 * waiting for the result still gets one; an empty callback is skipped.
 */
#include "Platform/LinuxAchievementService.h"

namespace Platform {

void LinuxAchievementService::authenticateLocalPlayer(std::function<void(bool, const std::string&)> done)
{
    if (done) done(false, std::string());
}

void LinuxAchievementService::loadAchievements(std::function<void(bool, const std::map<std::string, double>&)> done)
{
    if (done) done(false, {});
}

void LinuxAchievementService::reportAchievement(const std::string& identifier, double percentComplete)
{
    (void)identifier;
    (void)percentComplete;
}

void LinuxAchievementService::resetAchievements(std::function<void(bool)> done)
{
    if (done) done(false);
}

} // namespace Platform
