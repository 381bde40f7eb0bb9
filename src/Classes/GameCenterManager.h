#pragma once

#include <map>
#include <memory>
#include <string>

namespace Platform {
class AchievementService;
}

// The game's one link to the platform's game service: decides once whether
// the service can be used, signs the local player in and keeps the alias,
// keeps the player's achievements by identifier and reports their progress.
// Progress given while the player is signed out stays on the achievement and
// is not sent on its own; a later report while signed in sends the percentage
// given then. The shell's view controller makes one and calls it.
class GameCenterManager {
public:
    // One achievement of the player as the service knows it.
    struct Achievement {
        explicit Achievement(std::string id) : identifier(std::move(id)) {}
        std::string identifier;
        double percentComplete = 0.0;
    };
    using AchievementPtr = std::shared_ptr<Achievement>;

    // The service is not owned; it outlives the manager.
    explicit GameCenterManager(Platform::AchievementService& service);
    ~GameCenterManager();

    GameCenterManager(const GameCenterManager&) = delete;
    GameCenterManager& operator=(const GameCenterManager&) = delete;

    // The service exists and the system's version is at least 4.1, compared
    // number by number.
    static bool gameCenterAvailable(Platform::AchievementService& service);
    // Below zero, zero or above zero as a is below, equal to or above b; each
    // dot-separated part is compared as a number, a missing part counts as 0.
    static int compareVersions(const std::string& a, const std::string& b);

    void authenticateLocalPlayer();
    void registerForAuthenticationNotification();
    void authenticationChanged();
    // Adds every loaded achievement the dictionary does not hold yet; the
    // ones created here before the load finished keep their own object.
    void loadAchievementsIntoDictionary();
    // Null when the service is unavailable; else the dictionary's entry,
    // created when missing.
    AchievementPtr getAchievementForIdentifier(const std::string& identifier);
    void reportAchievement(const AchievementPtr& achievement, float percentComplete);
    void resetAchievements();
    // The alias when available and signed in, else empty.
    std::string getPlayerAliasUTF8String() const;
    // Shows the service's own list; false when it could not.
    bool showAchievements();

    bool isGameCenterAvailable() const { return mGameCenterAvailable; }
    bool IsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }
    bool getIsPlayerAuthenticated() const { return mIsPlayerAuthenticated; }
    const std::string& getPlayerAlias() const { return mPlayerAlias; }
    const std::map<std::string, AchievementPtr>& getAchievementsDictionary() const { return mAchievementsDictionary; }

private:
    Platform::AchievementService& mService;
    // Completions that arrive after the manager is gone find this expired.
    std::shared_ptr<GameCenterManager*> mSelf;
    bool mGameCenterAvailable = false;
    bool mIsPlayerAuthenticated = false;
    std::string mPlayerAlias;
    std::map<std::string, AchievementPtr> mAchievementsDictionary;
};
