/*
 * Loads achievement records from a table and turns each reported change into a database write, a
 * bus message and a count for the next notification. reportAchievement does the first two at once
 * and leaves the notification to update, which folds the changes since its last call into one
 * text. IDs whose write failed, or was undone with its transaction, wait in mUnsaved until a
 * repeated report or sendAchievementsToPlatform writes them. mAchievementMap points into
 * mAchievements, so that vector must not grow or be reordered once loaded.
 */
#include "Plonko/Achievements/AchievementManager.h"

#include <cctype>
#include <cmath>

#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/ProgressTransaction.h"
#include "Plonko/SQLStatement.h"

namespace Orvane {

// The positions matter: 0 to 6 are selected in this order and read back by column number, 6 and 0
// also build the UPDATE, and 7 only sorts.
const std::string AchievementManager::AchievementDBFieldNames[8] = {
    "ID", "Hidden", "PreEarnedDescription", "EarnedDescription", "Image", "Points", "PercentComplete", "SortingGroup",
};

namespace {

// The table's name goes into statement text, so only a plain name is taken.
bool isPlainName(const std::string& name)
{
    // SQL does not take an unquoted name that starts with a digit.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        // The cast matters for bytes above 127: where char is signed they are negative, which
        // isalnum does not accept.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

} // namespace

AchievementManager* AchievementManager::getInstancePtr()
{
    static AchievementManager sInstance;
    return &sInstance;
}

void AchievementManager::loadAchievements(std::string table)
{
    mTableName = table;
    mAchievementMap.clear();
    mAchievements.clear();
    mUnsaved.clear();
    // Changes to records that no longer exist are not announced.
    mChangedCount = 0;
    mLastChangedName.clear();
    if (!isPlainName(table)) {
        Orvane::Log::errorf("Database error: %s", ("no such table: " + table).c_str());
        return;
    }

    std::string sql = "SELECT ";
    for (int i = 0; i < 7; ++i) sql += (i > 0 ? ", " : "") + AchievementDBFieldNames[i];
    sql += " FROM " + table + " ORDER BY " + AchievementDBFieldNames[7] + " ASC";
    Plonko::SQLStatement st(mDatabase, sql);
    if (!st.isPrepared()) {
        st.printError();
        return;
    }

    // Runs parallel to mAchievements, since a record does not hold its own ID. Should an ID come
    // twice, the later row gets the map entry, though both stay in the list.
    std::vector<std::string> ids;
    while (st.nextRow()) {
        if (st.columnCount() != 7) continue;
        Achievement a;
        a.DisplayName = TextManager::getString(st.columnText(0));
        a.Hidden = st.columnInt(1) != 0;
        a.PreEarnedDescription = st.columnText(2);
        a.EarnedDescription = st.columnText(3);
        a.ImagePath = mImageBasePath + st.columnText(4);
        a.Points = st.columnInt(5);
        a.PercentComplete = static_cast<float>(st.columnDouble(6));
        mAchievements.push_back(a);
        ids.push_back(st.columnText(0));
    }
    // The vector is complete, so the addresses stay valid.
    for (std::size_t i = 0; i < mAchievements.size(); ++i) mAchievementMap[ids[i]] = &mAchievements[i];
}

void AchievementManager::reportAchievement(std::string id, float percent)
{
    const auto found = mAchievementMap.find(id);
    if (found == mAchievementMap.end()) return;
    Achievement* a = found->second;
    if (a->PercentComplete == percent) {
        // Nothing new to announce, but a change the database missed is written now.
        if (mUnsaved.count(id) != 0 && _setDBPercentComplete(id, percent)) mUnsaved.erase(id);
        return;
    }

    // The record changes whether or not the write succeeds. That is why mUnsaved needs only IDs: a
    // retry in sendAchievementsToPlatform takes the percentage from here.
    a->PercentComplete = percent;
    if (_setDBPercentComplete(id, percent)) {
        mUnsaved.erase(id);
    } else {
        Orvane::Log::errorf("could not store the progress of achievement {%s}; it is tried again later", id.c_str());
        mUnsaved.insert(id);
    }
    BroadcastManager::getInstancePtr()->messageTx(Message_AchievementUnlocked(id, percent));
    ++mChangedCount;
    mLastChangedName = a->DisplayName;
}

bool AchievementManager::_setDBPercentComplete(std::string id, float percent)
{
    const std::string sql = "UPDATE " + mTableName + " SET " + AchievementDBFieldNames[6] + " = ? WHERE " +
                            AchievementDBFieldNames[0] + " = ?";
    // A whole percentage is stored as an integer, as its decimal text would be.
    bool stored = false;
    // 100.0f is bound as the integer 100, 33.5f as the double 33.5. The upper limit keeps the cast
    // well within 64 bits.
    if (std::isfinite(percent) && percent == std::trunc(percent) && std::fabs(percent) < 1e15f) {
        Plonko::SQLStatement st(mDatabase, sql, static_cast<std::int64_t>(percent), id);
        stored = st.run();
    } else {
        Plonko::SQLStatement st(mDatabase, sql, static_cast<double>(percent), id);
        stored = st.run();
    }
    // Written inside a transaction (a finish's) that may still be undone
    // whole: then it is the database's to take again later.
    if (stored) Plonko::ProgressTransaction::whenUndone(mDatabase, [this, id] { mUnsaved.insert(id); });
    return stored;
}

void AchievementManager::update(float)
{
    if (mChangedCount == 0) return;
    if (mNotificationEvent) {
        if (mChangedCount == 1) {
            mNotificationEvent(TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + mLastChangedName);
        } else {
            mNotificationEvent(TextManager::getString("MULTIPLE_ACHIEVEMENTS_UNLOCKED"));
        }
    }
    // Cleared without a callback too, so one registered later does not hear of old changes.
    mChangedCount = 0;
}

void AchievementManager::sendAchievementsToPlatform()
{
    // erase hands back the next entry, so only an ID that stays is stepped over by hand; it waits
    // for the next call.
    for (auto it = mUnsaved.begin(); it != mUnsaved.end();) {
        const auto found = mAchievementMap.find(*it);
        if (found != mAchievementMap.end() && _setDBPercentComplete(*it, found->second->PercentComplete)) {
            it = mUnsaved.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& entry : mAchievementMap) {
        if (entry.second->PercentComplete > 0.0f) {
            BroadcastManager::getInstancePtr()->messageTx(
                Message_AchievementUnlocked(entry.first, entry.second->PercentComplete));
        }
    }
}

std::vector<Achievement*> AchievementManager::getAchievementsSortedByCompletion()
{
    // The pointers lead into mAchievements, so the next loadAchievements leaves them dangling.
    std::vector<Achievement*> list;
    for (Achievement& a : mAchievements) {
        if (a.PercentComplete > 0.0f) list.push_back(&a);
    }
    // The exact opposite of the test above, so even a NaN percentage lands in one of the two
    // groups.
    for (Achievement& a : mAchievements) {
        if (!(a.PercentComplete > 0.0f)) list.push_back(&a);
    }
    return list;
}

} // namespace Orvane
