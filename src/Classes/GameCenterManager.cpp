/*
 * Wraps the platform's game service for one local player and turns every call into a harmless
 * answer when the service cannot be used. Availability is decided once, in the constructor. A
 * successful sign-in stores the alias, starts watching for sign-in changes and loads the
 * achievements into the dictionary that lookups share. Callbacks given to the service that need
 * the manager hold only a weak reference to mSelf, so an answer that comes after destruction does
 * nothing.
 */
#include "Classes/GameCenterManager.h"

#include <cstdlib>

#include "Orvane/IO/Log.h"
#include "Platform/AchievementService.h"

namespace {

// The next dot-separated number of a version text from pos; 0 when none is left.
unsigned long nextVersionPart(const std::string& text, std::size_t& pos)
{
    // pos stands one past the end after the last part, so the shorter version keeps yielding 0
    // while the longer one is read out.
    if (pos >= text.size()) return 0;
    std::size_t end = text.find('.', pos);
    if (end == std::string::npos) end = text.size();
    unsigned long value = 0;
    for (std::size_t i = pos; i < end; ++i) {
        const char c = text[i];
        // Reading stops at the first character that is no digit: "1b2" counts as 1, and an empty
        // part as 0.
        if (c < '0' || c > '9') break;
        // Digits are taken only while value is below 100000000, so it never exceeds 999999999 and
        // fits a 32-bit unsigned long.
        if (value < 100000000UL) value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    pos = end + 1;
    return value;
}

} // namespace

GameCenterManager::GameCenterManager(Platform::AchievementService& service)
    : mService(service), mSelf(std::make_shared<GameCenterManager*>(this))
{
    mGameCenterAvailable = gameCenterAvailable(service);
}

GameCenterManager::~GameCenterManager()
{
    mService.setAuthenticationObserver(nullptr);
}

int GameCenterManager::compareVersions(const std::string& a, const std::string& b)
{
    std::size_t pa = 0;
    std::size_t pb = 0;
    // Runs until both texts are used up. "4.10" against "4.1" gives 4 and 4, then 10 and 1, so the
    // result is 1; "4" against "4.0" gives 0.
    while (pa < a.size() || pb < b.size()) {
        const unsigned long x = nextVersionPart(a, pa);
        const unsigned long y = nextVersionPart(b, pb);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool GameCenterManager::gameCenterAvailable(Platform::AchievementService& service)
{
    return service.hasLocalPlayer() && compareVersions(service.systemVersion(), "4.1") >= 0;
}

void GameCenterManager::authenticateLocalPlayer()
{
    if (!mGameCenterAvailable) return;
    std::weak_ptr<GameCenterManager*> self = mSelf;
    mService.authenticateLocalPlayer([self](bool ok, const std::string& alias) {
        const auto alive = self.lock();
        if (!alive) return;
        GameCenterManager* manager = *alive;
        if (!ok) {
            manager->mIsPlayerAuthenticated = false;
            return;
        }
        // The alias is stored before the flag that lets getPlayerAliasUTF8String hand it out.
        manager->mPlayerAlias = alias;
        manager->mIsPlayerAuthenticated = true;
        manager->registerForAuthenticationNotification();
        manager->loadAchievementsIntoDictionary();
    });
}

void GameCenterManager::registerForAuthenticationNotification()
{
    if (!mGameCenterAvailable) return;
    std::weak_ptr<GameCenterManager*> self = mSelf;
    mService.setAuthenticationObserver([self] {
        if (const auto alive = self.lock()) (*alive)->authenticationChanged();
    });
}

void GameCenterManager::authenticationChanged()
{
    // Only the flag is refreshed. The stored alias stays, but getPlayerAliasUTF8String hides it
    // while the player is signed out.
    mIsPlayerAuthenticated = mService.isLocalPlayerAuthenticated();
}

void GameCenterManager::loadAchievementsIntoDictionary()
{
    if (!mGameCenterAvailable) return;
    std::weak_ptr<GameCenterManager*> self = mSelf;
    mService.loadAchievements([self](bool ok, const std::map<std::string, double>& percents) {
        const auto alive = self.lock();
        if (!alive || !ok) return;
        for (const auto& [identifier, percent] : percents) {
            auto& entry = (*alive)->mAchievementsDictionary[identifier];
            // An entry made by getAchievementForIdentifier before the answer came keeps its object
            // and its percentage, so pointers already handed out stay the dictionary's own.
            if (entry) continue;
            entry = std::make_shared<Achievement>(identifier);
            entry->percentComplete = percent;
        }
    });
}

GameCenterManager::AchievementPtr GameCenterManager::getAchievementForIdentifier(const std::string& identifier)
{
    if (!mGameCenterAvailable) return nullptr;
    AchievementPtr& entry = mAchievementsDictionary[identifier];
    if (!entry) entry = std::make_shared<Achievement>(identifier);
    return entry;
}

void GameCenterManager::reportAchievement(const AchievementPtr& achievement, float percentComplete)
{
    if (!mGameCenterAvailable || !achievement) return;
    achievement->percentComplete = static_cast<double>(percentComplete);
    if (mIsPlayerAuthenticated) mService.reportAchievement(achievement->identifier, achievement->percentComplete);
}

void GameCenterManager::resetAchievements()
{
    if (!mGameCenterAvailable) return;
    // Pointers held by callers stay valid but no longer belong to the dictionary; the next lookup
    // of the same identifier makes a new object at 0 percent.
    mAchievementsDictionary.clear();
    mService.resetAchievements([](bool ok) {
        if (ok) Orvane::Log::info("Achievements Reset!");
    });
}

std::string GameCenterManager::getPlayerAliasUTF8String() const
{
    return mGameCenterAvailable && mIsPlayerAuthenticated ? mPlayerAlias : std::string();
}

bool GameCenterManager::showAchievements()
{
    return mGameCenterAvailable && mIsPlayerAuthenticated && mService.showAchievements();
}
