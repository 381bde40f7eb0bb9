// The built seed database and text table agree with each other and with the
// constant tables the code reads them by.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Orvane/Text/TextManager.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "Plonko/QuivoConstant.h"

namespace SeedContentTests {

namespace QC = QuivoConstant;
using TestSupport::queryOn;

namespace {

// Every row of a one- or more-column query, columns joined by '|', NULL as "NULL".
std::vector<std::string> rowsOf(const std::string& sql)
{
    // Each call opens the seed anew and read-only, so no query can change the file or lean on an
    // earlier one. The checks inside are non-fatal: a query that fails to prepare is reported with
    // its SQL, st stays null and the result is empty.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(TestSupport::seedDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQLite converts numbers to text here, which is why the tests compare counts with
            // strings such as "0" and "27".
            const unsigned char* text = sqlite3_column_text(st, i);
            row += (i > 0 ? "|" : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Sorted by cid, the names come in declaration order, so a comparison covers the order of the
// columns as well as their names. An unknown table has no rows and gives an empty list.
std::vector<std::string> columnsOf(const std::string& table)
{
    return rowsOf("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// N is deduced from the array, so a constant table may grow without its length being passed
// anywhere.
template <std::size_t N>
std::vector<std::string> names(const std::string (&table)[N])
{
    return std::vector<std::string>(table, table + N);
}

TEST(SeedContent, TablesHaveTheColumnsOfTheConstantTables)
{
    EXPECT_EQ(columnsOf("LevelInfo"), names(QC::LevelInfoFieldNames));
    EXPECT_EQ(columnsOf("CarInfo"), names(QC::CarInfoFieldNames));
    EXPECT_EQ(columnsOf("CarMaterialInfo"), names(QC::CarMaterialInfoFieldNames));
    EXPECT_EQ(columnsOf("BrushInfo"), names(QC::BrushInfoFieldNames));
    EXPECT_EQ(columnsOf("SavedReplaysInfo"), names(QC::SavedReplaysInfoFieldNames));
    EXPECT_EQ(columnsOf("DatabaseInfo"), names(QC::DatabaseInfoFieldNames));
    EXPECT_EQ(columnsOf("LevelPackInfo"), names(QC::LevelPackInfoFieldNames));
    EXPECT_EQ(columnsOf("MainMenuInfo"), names(QC::MainMenuInfoFieldNames));
    // The columns of this table are spelled out here instead of being taken from a constant table,
    // so a schema change needs an edit on this line.
    EXPECT_EQ(columnsOf("Achievements"),
              (std::vector<std::string>{"ID", "Hidden", "PreEarnedDescription", "EarnedDescription", "Image", "Points",
                                        "PercentComplete", "SortingGroup"}));
}

TEST(SeedContent, VersionIsTheLastUpgradeScripts)
{
    // Everything below hangs on this number. With Version 3 the loop asks for db_update_1_2.sql
    // and db_update_2_3.sql, so raising the version without adding its script fails here.
    const int version = std::stoi(queryOn(TestSupport::seedDatabasePath(), "SELECT Version FROM DatabaseInfo"));
    EXPECT_GE(version, 2);
    for (int v = 1; v < version; ++v) {
        const std::string script = std::string(PLONKO_TEST_CONTENT_DIR) + "/UpdateScripts/db_update_" +
                                   std::to_string(v) + "_" + std::to_string(v + 1) + ".sql";
        EXPECT_FALSE(TestSupport::readFileBytes(script).empty()) << script;
    }
    // A second row would make it a matter of chance which version is read.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM DatabaseInfo"), std::vector<std::string>{"1"});
}

TEST(SeedContent, FourPacksInPlayOrderWithLevelsAndStarTimes)
{
    // The letters in front of the pack names make sorting by name the same as play order. Only the
    // first pack starts unlocked.
    EXPECT_EQ(rowsOf("SELECT PackName, Unlocked FROM LevelPackInfo ORDER BY PackName"),
              (std::vector<std::string>{"a_introduction|1", "b_adventure|0", "c_machines|0", "d_classic|0"}));
    // The self join looks at every pair of packs in name order, six pairs for four packs, and
    // counts those where the later one does not need more stars. Zero means the requirement
    // strictly rises, so equal values fail too.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM LevelPackInfo a JOIN LevelPackInfo b ON a.PackName < b.PackName"
                     " WHERE a.StarsRequired >= b.StarsRequired"),
              std::vector<std::string>{"0"});
    // A row reads like "a_introduction|5"; the part after the bar is the number of levels.
    for (const std::string& row : rowsOf("SELECT PackName, count(*) FROM LevelInfo GROUP BY PackName")) {
        EXPECT_GE(std::stoi(row.substr(row.find('|') + 1)), 2) << row;
    }
    // Counts the levels that break a rule: a pack that does not exist, star times that do not
    // strictly fall while staying above zero (60, 50, 40 passes, 60, 60, 40 does not), or a record
    // already set in the seed.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM LevelInfo WHERE PackName NOT IN (SELECT PackName FROM LevelPackInfo)"
                     " OR NOT (OneStarTime > TwoStarTime AND TwoStarTime > ThreeStarTime AND ThreeStarTime > 0)"
                     " OR BestTime <> 0 OR TimesFinished <> 0"),
              std::vector<std::string>{"0"});
    // The stars of all packs but the last can open it.
    EXPECT_EQ(rowsOf("SELECT (SELECT 3 * count(*) FROM LevelInfo WHERE PackName <> 'd_classic') >="
                     " (SELECT StarsRequired FROM LevelPackInfo WHERE PackName = 'd_classic')"),
              std::vector<std::string>{"1"});
}

TEST(SeedContent, GarageRows)
{
    // The query has no ORDER BY, so this pins the order in which a plain select returns the cars.
    EXPECT_EQ(rowsOf("SELECT Filename FROM CarInfo"),
              (std::vector<std::string>{"8.car", "zippy.car", "bulldog.car", "stretch.car"}));
    // Built in, shown, not editable; the chooser lists the newest first.
    EXPECT_EQ(rowsOf("SELECT Filename, BuiltIn, Hidden, Editable FROM CarMaterialInfo ORDER BY CreationDate DESC"),
              (std::vector<std::string>{"car_classic.jpg|1|0|0", "car_sky.jpg|1|0|0", "car_lime.jpg|1|0|0",
                                        "car_sunny.jpg|1|0|0", "car_grape.jpg|1|0|0", "car_tiger.jpg|1|0|0"}));
    // The paint editor's six brushes, all usable.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM BrushInfo WHERE Steps >= 1 AND Opacity > 0 AND Opacity <= 1"),
              std::vector<std::string>{"6"});
    EXPECT_TRUE(rowsOf("SELECT * FROM SavedReplaysInfo").empty());
}

TEST(SeedContent, AchievementsAreTheConstantTablesAndNotStarted)
{
    // Compared as sets, since the order of the rows does not matter here; an identifier on one
    // side only fails either way.
    const auto rows = rowsOf("SELECT ID FROM Achievements");
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()),
              std::set<std::string>(std::begin(QC::AchievementIdentifiers), std::end(QC::AchievementIdentifiers)));
    EXPECT_EQ(rowsOf("SELECT count(*) FROM Achievements WHERE PercentComplete <> 0"), std::vector<std::string>{"0"});
    EXPECT_EQ(rowsOf("SELECT count(DISTINCT SortingGroup) FROM Achievements"), std::vector<std::string>{"27"});
}

TEST(SeedContent, MainMenuColumnsRunWithoutAGapAndActOnRealData)
{
    // ASSERT_GE stops an empty table from passing the loop below unseen. Columns 0, 1, 3 would
    // fail at index 2, where "2" is expected.
    const auto columns = rowsOf("SELECT DISTINCT Column FROM MainMenuInfo ORDER BY Column");
    ASSERT_GE(columns.size(), 8u);
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i], std::to_string(i));
    EXPECT_EQ(rowsOf("SELECT count(*) FROM MainMenuInfo WHERE ID = 99 AND Column > 6"), std::vector<std::string>{"0"});
    // Rows with ID 12 carry a pack name in Data, and those with ID 4 below carry a level's file
    // name; both must exist in their tables.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM MainMenuInfo WHERE ID = 12 AND Data NOT IN"
                     " (SELECT PackName FROM LevelPackInfo)"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rowsOf("SELECT count(*) FROM MainMenuInfo WHERE ID = 4 AND Data NOT IN (SELECT Filename FROM LevelInfo)"),
              std::vector<std::string>{"0"});
    // Each pack block of the seed, and every id 2 condition, is a valid LevelInfo query.
    for (const std::string& condition : rowsOf("SELECT Data FROM MainMenuInfo WHERE ID = 2")) {
        // A count gives one row even when no level matches, so the result is empty only when the
        // condition is not valid SQL for LevelInfo.
        EXPECT_FALSE(rowsOf("SELECT count(*) FROM LevelInfo WHERE " + condition).empty()) << condition;
    }
}

TEST(SeedContent, EveryTextKeyIsInTheTextTable)
{
    // The dictionary is static and shared by the whole test program; entries left by another test
    // could hide a key missing from this file.
    Orvane::TextManager::mDictionary.clear();
    ASSERT_TRUE(Orvane::TextManager::loadScriptFromTSV(std::string(PLONKO_TEST_CONTENT_DIR) + "/Script/Zq3.txt",
                                                       {Orvane::LANGUAGE_ENGLISH_NTSC}));
    const auto& texts = Orvane::TextManager::mDictionary[Orvane::LANGUAGE_ENGLISH_NTSC];

    std::vector<std::string> keys = {"ACHIEVEMENT_UNLOCKED_PREFIX", "MULTIPLE_ACHIEVEMENTS_UNLOCKED"};
    for (const char* sql : {"SELECT Name FROM LevelInfo", "SELECT Name FROM MainMenuInfo", "SELECT ID FROM Achievements",
                            "SELECT PreEarnedDescription FROM Achievements WHERE PreEarnedDescription IS NOT NULL",
                            "SELECT EarnedDescription FROM Achievements WHERE EarnedDescription IS NOT NULL"}) {
        // Level names and achievement descriptions are stored in the database as text keys, not as
        // the words shown.
        for (const std::string& key : rowsOf(sql)) keys.push_back(key);
    }
    for (const std::string& key : QC::CustomSoundNames) keys.push_back(key);
    for (const std::string& key : QC::MenuHelpText) {
        // An empty help entry names no key, so there is nothing to look up.
        if (!key.empty()) keys.push_back(key);
    }
    for (const std::string& key : keys) EXPECT_EQ(texts.count(key), 1u) << key;
    // The prefix has to keep its trailing space, which is easily lost when the table is edited.
    EXPECT_EQ(texts.at("ACHIEVEMENT_UNLOCKED_PREFIX").back(), ' ');

    // Every key the sources name as a literal: a word in capitals joined by
    // underscores. A missing one would show the player its raw name.
    const std::set<std::string> notTexts(std::begin(QC::CustomizableSounds), std::end(QC::CustomizableSounds));
    // Widget kinds, environment variables, the table's own header and a
    // replay's default file name.
    const std::vector<std::string> otherPrefixes = {"WT_", "XDG_", "LC_", "SDL_", "WAYLAND_", "DBUS_", "GSETTINGS_",
                                                    "PLONKO", "TEXT_ID", "REPLAY_TEST"};
    // The quotes are part of the pattern, so only a whole literal counts: "REPLAY_MAX_REACHED"
    // matches, while "WIN" has no underscore and "Level_1" has small letters. Group 1 is the key
    // without quotes.
    const std::regex literal("\"([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)\"");
    std::set<std::string> named;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(PLONKO_CONTENT_SOURCE_DIR) + "/../src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) named.insert((*it)[1]);
    }
    // A key known to be in the sources proves that files were read; with an empty set the loop
    // below would pass without checking anything.
    EXPECT_GT(named.count("REPLAY_MAX_REACHED"), 0u) << "the scan found no sources";
    for (const std::string& key : named) {
        // The names of the customizable sounds have the shape of a text key, so they are left out
        // by exact name, the other kinds by prefix.
        if (notTexts.count(key) != 0) continue;
        bool other = false;
        // Searching backwards from position 0 can match only at the start, so a prefix inside a
        // key does not excuse it.
        for (const std::string& prefix : otherPrefixes) other = other || key.rfind(prefix, 0) == 0;
        if (!other) {
            EXPECT_EQ(texts.count(key), 1u) << key << " is named in the sources";
        }
    }
}

} // namespace

} // namespace SeedContentTests
