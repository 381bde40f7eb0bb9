// Level records and level packs: the LevelInfo and LevelPackInfo queries.
#include "Plonko/GameSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SavedReplayFiles.h"

namespace Plonko {

using QuivoConstant::LevelInfoField;
using QuivoConstant::LevelInfoFieldNames;
using QuivoConstant::LevelPackInfoFieldNames;

namespace {

// Indexes the name table without a check, so a field that comes from a caller has to pass isField
// first; the fixed fields used inside the queries don't need it.
const std::string& column(LevelInfoField field)
{
    return LevelInfoFieldNames[field];
}

// The bounds are the first and last fields accepted, both included. A field added after
// NoBrakesFinishes is refused by the getters and setters here until the upper bound moves with it.
bool isField(LevelInfoField field)
{
    return field >= QuivoConstant::Name && field <= QuivoConstant::NoBrakesFinishes;
}

// "SELECT <columns> FROM LevelInfo WHERE Filename = ?"
std::string selectForLevel(const std::string& columns)
{
    // Column names can't be bound as parameters, so they are joined into the text, while the level
    // is left to the ? and bound by the caller.
    return "SELECT " + columns + " FROM LevelInfo WHERE " + column(QuivoConstant::Filename) + " = ?";
}

// The new value is the first ? and the level the second; callers must bind them in that order.
std::string updateForLevel(LevelInfoField field)
{
    return "UPDATE LevelInfo SET " + column(field) + " = ? WHERE " + column(QuivoConstant::Filename) + " = ?";
}

// Lists the columns in the order given, and callers read them back by that position: in
// {OneStarTime, TwoStarTime, ThreeStarTime}, column 1 is TwoStarTime. Reordering a list means
// renumbering the reads below it.
std::string joined(std::initializer_list<LevelInfoField> fields)
{
    std::string out;
    for (LevelInfoField f : fields) {
        if (!out.empty()) out += ", ";
        out += column(f);
    }
    return out;
}

// One column of the level's row; false when the read failed (a missing row
// is no failure: the value is then 0).
bool readLevelValue(const std::string& level, LevelInfoField field, double& value)
{
    value = 0.0;
    SQLStatement st(GameSettings::Database, selectForLevel(column(field)), level);
    if (!st.isPrepared()) {
        st.printError();
        return false;
    }
    if (st.nextRow()) value = st.columnDouble(0);
    // No row and a failed step both end nextRow with false; only failed() tells them apart.
    return !st.failed();
}

// Writes the value in its nine-significant-digit decimal form: a whole
// number of milliseconds goes in as an integer, anything else as a real.
// True when the update ran; changed says how many rows it changed.
bool writeLevelFloat(const std::string& level, LevelInfoField field, float value, int& changed)
{
    changed = 0;
    // NaN and infinity have no decimal form to store, so they are refused before any statement is
    // made.
    if (!isField(field) || !std::isfinite(value)) return false;
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    SQLStatement st(GameSettings::Database, updateForLevel(field));
    // A dot or an exponent marks the text as a real. 83456 prints as "83456" and is bound as an
    // integer, 12.5 stays a real, and a whole number too long for nine digits, such as
    // 2000000000.0 plus 128, prints with an exponent and is bound as a real too.
    if (std::string(text).find_first_of(".e") == std::string::npos) {
        st.bind(1, static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    } else {
        st.bind(1, std::strtod(text, nullptr));
    }
    st.bind(2, level);
    const bool ran = st.run();
    changed = st.changedRows();
    return ran;
}

} // namespace

// Returns 0 for an unknown field, a failed read, a missing row and a stored 0 alike. Callers that
// must tell these apart need readLevelValue or keepsNoRecordOf.
int GameSettings::getLevelFieldInt(std::string level, LevelInfoField field)
{
    if (!isField(field)) return 0;
    SQLStatement st(Database, selectForLevel(column(field)), level);
    if (!st.isPrepared()) {
        st.printError();
        return 0;
    }
    return st.nextRow() ? st.columnInt(0) : 0;
}

float GameSettings::getLevelFieldFloat(std::string level, LevelInfoField field)
{
    if (!isField(field)) return 0.0f;
    SQLStatement st(Database, selectForLevel(column(field)), level);
    if (!st.isPrepared()) {
        st.printError();
        return 0.0f;
    }
    return st.nextRow() ? static_cast<float>(st.columnDouble(0)) : 0.0f;
}

// An empty string covers a refused field, a failed query and a missing row, as 0 does in the
// numeric getters.
std::string GameSettings::getLevelFieldString(std::string level, LevelInfoField field)
{
    if (!isField(field)) return std::string();
    SQLStatement st(Database, selectForLevel(column(field)), level);
    if (!st.isPrepared()) {
        st.printError();
        return std::string();
    }
    return st.nextRow() ? st.columnText(0) : std::string();
}

bool GameSettings::setLevelFieldInt(std::string level, LevelInfoField field, int value)
{
    if (!isField(field)) return false;
    SQLStatement st(Database, updateForLevel(field), value, level);
    return st.run();
}

// The row count is dropped here, so true means the update ran, even if no row matched the level.
// updateLevelFieldWithLowerNumber does look at the count.
bool GameSettings::setLevelFieldFloat(std::string level, LevelInfoField field, float value)
{
    int changed = 0;
    return writeLevelFloat(level, field, value, changed);
}

int GameSettings::incLevelFieldInt(std::string level, LevelInfoField field)
{
    // A count that could not be read is not overwritten with 1.
    double stored = 0.0;
    if (!isField(field) || !readLevelValue(level, field, stored)) return 0;
    // The result is read back from the table rather than computed, so a level without a row yields
    // 0, not 1, and a failed write yields the count still stored.
    setLevelFieldInt(level, field, static_cast<int>(stored) + 1);
    return getLevelFieldInt(level, field);
}

bool GameSettings::updateLevelFieldWithLowerNumber(std::string level, LevelInfoField field, float value)
{
    // A best time that could not be read is not taken for "none yet".
    double read = 0.0;
    if (!isField(field) || !readLevelValue(level, field, read)) return false;
    const float stored = static_cast<float>(read);
    // A stored 0 stands for no time yet, so any value replaces it. With 41250 stored, 41300 and
    // 41250 itself are turned down, and 40900 is written.
    if (!(stored > value || stored == 0.0f)) return false;
    // A level the table has no row for keeps no best time: an update that
    // changed nothing set none.
    int changed = 0;
    return writeLevelFloat(level, field, value, changed) && changed > 0;
}

// The three outputs are written only when a row is found; on a failed query or a missing row they
// keep what the caller put in them, so set them beforehand.
void GameSettings::getStarTimesForLevel(std::string level, int& oneStar, int& twoStar, int& threeStar)
{
    using namespace QuivoConstant;
    SQLStatement st(Database, selectForLevel(joined({OneStarTime, TwoStarTime, ThreeStarTime})), level);
    if (!st.isPrepared()) {
        st.printError();
        return;
    }
    if (st.nextRow()) {
        oneStar = st.columnInt(0);
        twoStar = st.columnInt(1);
        threeStar = st.columnInt(2);
    }
}

void GameSettings::getLevelProgressStats(std::string level, int& timesPlayed, int& timesFinished,
                                         int& timesSecretFound, int& bestTime)
{
    using namespace QuivoConstant;
    // With -1 in place first, a caller can tell a level with no row from one whose counts are
    // really 0.
    timesPlayed = timesFinished = timesSecretFound = bestTime = -1;
    SQLStatement st(Database, selectForLevel(joined({TimesPlayed, TimesFinished, TimesSecretFound, BestTime})), level);
    if (!st.isPrepared()) {
        st.printError();
        return;
    }
    if (st.nextRow()) {
        timesPlayed = st.columnInt(0);
        timesFinished = st.columnInt(1);
        timesSecretFound = st.columnInt(2);
        bestTime = st.columnInt(3);
    }
}

std::string GameSettings::getLevelName(std::string level)
{
    SQLStatement st(Database, selectForLevel(column(QuivoConstant::Name)), level);
    if (!st.isPrepared()) {
        st.printError();
    } else if (st.nextRow()) {
        // The Name column goes through the text lookup, as the fallback titles do. A failed query
        // and a missing row both fall through to those titles.
        return Orvane::TextManager::getString(st.columnText(0));
    }
    // A file name is no title: a level the level list does not show is one
    // the player found off it.
    return Orvane::TextManager::getString(isHowToPlayLevel(level) ? "OPTIONS_HOWTOPLAY" : "LEVEL_SECRET");
}

bool GameSettings::keepsNoRecordOf(const std::string& level)
{
    // Unknown (no database, a read that failed) is not "none".
    SQLStatement st(Database, selectForLevel(column(QuivoConstant::Filename)), level);
    if (!st.isPrepared()) return false;
    // The step has to come before failed() is asked, since a failure while reading shows only
    // after it.
    const bool row = st.nextRow();
    return !row && !st.failed();
}

bool GameSettings::isHowToPlayLevel(const std::string& level)
{
    // A substring match, so the name also counts with a folder or an extension around it.
    return Orvane::StringHelper::stringContains(level, QuivoConstant::HowToPlayLevel);
}

int GameSettings::getTotalStarCount()
{
    using namespace QuivoConstant;
    SQLStatement st(Database, "SELECT " + joined({TimesFinished, BestTime, OneStarTime, TwoStarTime, ThreeStarTime}) +
                                  " FROM LevelInfo");
    if (!st.isPrepared()) {
        st.printError();
        return 0;
    }
    int stars = 0;
    while (st.nextRow()) {
        if (st.columnCount() != 5) continue;
        const int finished = st.columnInt(0);
        const int best = st.columnInt(1);
        // Both a finish and a nonzero best time are needed before a level adds stars; 0 means no
        // time is stored.
        if (finished > 0 && best > 0) stars += getStarsForTimeAndStars(best, st.columnInt(2), st.columnInt(3), st.columnInt(4));
    }
    return stars;
}

// For conditions without ? marks: passes on an empty value list.
int GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery(std::string where, int& finished, int& stars,
                                                                     int& secrets)
{
    return getRowCountAndCompletionDataForLevelInfoWhereQuery(where, {}, finished, stars, secrets);
}

int GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery(std::string where,
                                                                     const std::vector<std::string>& values,
                                                                     int& finished, int& stars, int& secrets)
{
    using namespace QuivoConstant;
    finished = stars = secrets = 0;
    std::string sql = "SELECT " +
                      joined({TimesFinished, TimesSecretFound, BestTime, OneStarTime, TwoStarTime, ThreeStarTime}) +
                      " FROM LevelInfo";
    // The condition becomes part of the statement as it stands, and an empty one selects the whole
    // table. Its ? marks are filled from values in order, starting at 1.
    if (!where.empty()) sql += " WHERE " + where;
    SQLStatement st(Database, sql);
    if (!st.isPrepared()) {
        st.printError();
        return 0;
    }
    st.bindAll(1, values);
    int rows = 0;
    while (st.nextRow()) {
        if (st.columnCount() != 6) continue;
        ++rows;
        const int best = st.columnInt(2);
        // Stars, secrets and finishes are counted independently, so one row may add to all three
        // or to none, yet still counts in rows.
        if (best > 0) stars += getStarsForTimeAndStars(best, st.columnInt(3), st.columnInt(4), st.columnInt(5));
        if (st.columnInt(1) > 0) ++secrets;
        if (st.columnInt(0) > 0) ++finished;
    }
    return rows;
}

// Returns true for locked. A pack needs both its unlocked flag and enough stars: flagged with 30
// required and 25 earned, it stays locked. A failed query or an unknown pack counts as locked and
// leaves starsRequired untouched, while totalStars is set in every case.
bool GameSettings::getLockedStatusForLevelPack(std::string pack, int& starsRequired, int& totalStars)
{
    totalStars = getTotalStarCount();
    SQLStatement st(Database,
                    "SELECT " + LevelPackInfoFieldNames[1] + ", " + LevelPackInfoFieldNames[2] +
                        " FROM LevelPackInfo WHERE " + LevelPackInfoFieldNames[0] + "=?",
                    pack);
    if (!st.isPrepared()) {
        st.printError();
        return true;
    }
    if (!st.nextRow()) return true;
    starsRequired = st.columnInt(0);
    const bool unlocked = st.columnInt(1) != 0;
    return !(unlocked && starsRequired <= totalStars);
}

// Sets only the flag; getLockedStatusForLevelPack still reports the pack as locked until the star
// total reaches its requirement.
bool GameSettings::unlockLevelPack(std::string pack)
{
    SQLStatement st(Database,
                    "UPDATE LevelPackInfo SET " + LevelPackInfoFieldNames[2] + "=1 WHERE " + LevelPackInfoFieldNames[0] +
                        " = ?",
                    pack);
    return st.run();
}

bool GameSettings::levelFileHasSavedReplays(const std::string& level)
{
    SQLStatement st(Database,
                    "SELECT " + QuivoConstant::SavedReplaysInfoFieldNames[1] + " FROM SavedReplaysInfo WHERE " +
                        QuivoConstant::SavedReplaysInfoFieldNames[2] + " = ?",
                    level);
    while (st.nextRow()) {
        // A row alone is not enough: its replay must also be present, so rows whose files are gone
        // are passed over and the search stops at the first one found.
        if (SavedReplayFiles::isPresent(st.columnText(0))) return true;
    }
    return false;
}

bool GameSettings::getHelperGhostFilenameForLevel(const std::string& level, std::string& path)
{
    const std::string name = Orvane::StringHelper::changeExtension(level, ".carreplay");
    // The ghost in the content folder wins over one of the same name in the user store. When
    // neither exists, path is left holding the user store location, so go by the result, not by
    // path being filled.
    path = ContentBasePath + "/ReferenceGhosts/" + name;
    if (Orvane::FileHelper::fileExists(path)) return true;
    path = UserStoreBasePath + "/ReferenceGhosts/" + name;
    return Orvane::FileHelper::fileExists(path);
}

} // namespace Plonko
