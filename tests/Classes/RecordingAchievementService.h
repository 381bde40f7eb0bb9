#pragma once

// A recording game service: signed in (or not) as the test says, every call
// noted; completions run at once unless held.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/AchievementService.h"

namespace shell {

class RecordingAchievementService : public Platform::AchievementService {
public:
    bool exists = true;
    std::string version = "4.1";
    bool signInWorks = true;
    std::string alias = "Pip";
    bool signedIn = false;
    bool loadWorks = true;
    std::map<std::string, double> stored;  // what the service already holds
    bool holdLoad = false;                 // keep the load's completion for the test to run
    std::function<void()> heldLoad;
    std::vector<std::string> calls;
    std::function<void()> observer;

    bool hasLocalPlayer() override { return exists; }
    std::string systemVersion() override { return version; }
    void authenticateLocalPlayer(std::function<void(bool, const std::string&)> done) override
    {
        calls.push_back("authenticate");
        signedIn = signInWorks;
        done(signInWorks, signInWorks ? alias : std::string());
    }
    bool isLocalPlayerAuthenticated() override { return signedIn; }
    void setAuthenticationObserver(std::function<void()> changed) override { observer = std::move(changed); }
    void loadAchievements(std::function<void(bool, const std::map<std::string, double>&)> done) override
    {
        calls.push_back("load");
        auto run = [this, done] { done(loadWorks, stored); };
        if (holdLoad) heldLoad = run;
        else run();
    }
    void reportAchievement(const std::string& id, double percent) override
    {
        calls.push_back("report " + id + " " + std::to_string(static_cast<int>(percent)));
    }
    void resetAchievements(std::function<void(bool)> done) override
    {
        calls.push_back("reset");
        done(true);
    }
    bool showAchievements() override
    {
        calls.push_back("show");
        return true;
    }
};

} // namespace shell
