#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Plonko/Achievements/Achievement.h"

struct sqlite3;

namespace Orvane {

// Keeps the player's achievements: loads them from the progress database,
// records reported progress, writes each change back, announces it on the bus
// (Message_AchievementUnlocked) and hands one unlock text per frame to the
// registered notification callback. Main thread only.
//
// Start-up: setDatabase, setImageBasePath, loadAchievements("Achievements"),
// setAchievementNotificationEvent; then update(dt) once per frame.
class AchievementManager {
public:
    static AchievementManager* getInstancePtr();

    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // The progress database (not owned) and the folder the image names are under.
    void setDatabase(sqlite3* database) { mDatabase = database; }
    void setImageBasePath(const std::string& path) { mImageBasePath = path; }

    // Reads every achievement of the table, in SortingGroup order, replacing
    // what was loaded before. A table that cannot be read leaves none.
    void loadAchievements(std::string table);

    // Sets an achievement's progress (every report in the game passes 100). A
    // change is written to the table, announced and counted for the next
    // notification; the same value again changes nothing but the write of a
    // change the table did not take (refused, or undone with the transaction
    // it was written in); an unknown ID is ignored.
    void reportAchievement(std::string id, float percent);

    // Hands the notification text of the changes since the last call to the
    // callback: "ACHIEVEMENT_UNLOCKED_PREFIX" + the name for one change,
    // "MULTIPLE_ACHIEVEMENTS_UNLOCKED" for more. dt is not used.
    void update(float dt);

    // Announces every started achievement again, in ID order (no write, no
    // notification); also retries any progress the database did not take.
    void sendAchievementsToPlatform();

    // A new list of the manager's records (valid while it lives): first those
    // with progress, then the others, each once and in table order.
    std::vector<Achievement*> getAchievementsSortedByCompletion();

    // The callback is called as callback(object, text): a member function of
    // the object's class or a function taking a pointer to it. Replaces any
    // earlier one.
    template <class Callback, class T>
    void setAchievementNotificationEvent(Callback callback, T* object)
    {
        mNotificationEvent = [callback, object](const std::string& text) { std::invoke(callback, object, text); };
    }

    // Column names of the table, in the order they are read.
    static const std::string AchievementDBFieldNames[8];

private:
    AchievementManager() = default;

    bool _setDBPercentComplete(std::string id, float percent);

    std::map<std::string, Achievement*> mAchievementMap;
    std::vector<Achievement> mAchievements;
    std::string mImageBasePath;
    std::string mTableName;
    sqlite3* mDatabase = nullptr;
    std::function<void(const std::string&)> mNotificationEvent;
    std::string mLastChangedName;
    std::int32_t mChangedCount = 0;
    // IDs whose last change the database did not take; written again later.
    std::set<std::string> mUnsaved;
};

} // namespace Orvane
