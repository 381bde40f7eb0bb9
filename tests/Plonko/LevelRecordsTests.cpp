// Level records and packs on a fixture of two packs and four levels; the
// stored values are read back through a connection of the test's own.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "Plonko/ProgressTransaction.h"

namespace LevelRecordsTests {

using Plonko::GameSettings;
namespace QC = QuivoConstant;

namespace {

// Stars: beta 2 (finished), it's 3 (best time but never finished), delta 1
// (finished): a total of 3, and 6 when every best time counts.
class LevelRecords : public ::testing::Test {
protected:
    // Runs after the db member is built, so the tables are there to be filled. GameSettings and
    // TextManager are set through static members, so each test gets these values again whatever an
    // earlier test left in them.
    void SetUp() override
    {
        // The doubled quotes are SQL escapes: the stored names are b_it's and it's.scene. A
        // BestTime of 0 stands for no time yet. Stars follow from the limits: 40000 lies between
        // 30000 and 45000 and gives 2, 50000 is within 60000 only and gives 1, and 30000 equals
        // the three-star limit and still gives 3.
        db.exec("INSERT INTO LevelPackInfo VALUES ('a_first', 0, 1), ('b_it''s', 3, 1);"
                "INSERT INTO LevelInfo (Name, Filename, Difficulty, BestTime, TimesSecretFound, TimesPlayed,"
                "  TimesFinished, OneStarTime, TwoStarTime, ThreeStarTime, PackName) VALUES"
                " ('LVL_ALPHA', 'alpha.scene', 1, 0, 0, 0, 0, 60000, 45000, 30000, 'a_first'),"
                " ('LVL_BETA', 'beta.scene', 2, 40000, 1, 5, 2, 60000, 45000, 30000, 'a_first'),"
                " ('LVL_QUOTE', 'it''s.scene', 1, 30000, 0, 1, 0, 60000, 45000, 30000, 'b_it''s'),"
                " ('LVL_DELTA', 'delta.scene', 2, 50000, 0, 1, 1, 60000, 45000, 30000, 'b_it''s');");
        // The Name column holds a text key, not the name shown. Only LVL_QUOTE gets a text here,
        // so a test that wants another level's name has to add its entry first.
        Orvane::TextManager::mDictionary[Orvane::LANGUAGE_ENGLISH_NTSC]["LVL_QUOTE"] = "Quote's Level";
        Orvane::TextManager::mDictionary[Orvane::LANGUAGE_ENGLISH_NTSC]["OPTIONS_HOWTOPLAY"] = "How to Play";
        Orvane::TextManager::mDictionary[Orvane::LANGUAGE_ENGLISH_NTSC]["LEVEL_SECRET"] = "Secret Level";
        Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
        // Both paths lie in the fixture's own folder. Tests that need replay or ghost files create
        // the subfolders themselves.
        GameSettings::ContentBasePath = db.folder().file("content");
        GameSettings::UserStoreBasePath = db.folder().file("user");
    }

    // The arguments are pasted into the statement, so column may be an expression such as
    // typeof(BestTime), while level must hold no single quote. A level without a row gives an
    // empty string.
    std::string stored(const std::string& column, const std::string& level)
    {
        return db.query("SELECT " + column + " FROM LevelInfo WHERE Filename = '" + level + "'");
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the rows another one
    // changed.
    TestSupport::EmptyProgressDatabase db;
};

TEST_F(LevelRecords, BestTimeIsReplacedOnlyByALowerTimeOrWhenThereIsNone)
{
    // The cases run in order on the same rows, so the expected value carries over: beta goes
    // 40000, 39000, 38000.5. Here written is the expected return value and after is the column as
    // text. Reordering the cases means working out after again.
    struct Case {
        const char* level;
        float time;
        bool written;
        const char* after;
    };
    const Case cases[] = {
        {"alpha.scene", 70000.0f, true, "70000"}, // no best time yet: any time goes in
        {"beta.scene", 40000.0f, false, "40000"},  // equal is not better
        {"beta.scene", 41000.0f, false, "40000"},
        {"beta.scene", 39000.0f, true, "39000"},
        {"beta.scene", 38000.5f, true, "38000.5"},
        // No row (How to Play, a hidden level): nothing to lower, no best time set.
        {"nowhere.scene", 5000.0f, false, ""},
        {"nowhere.scene", 4000.0f, false, ""},
    };
    for (const Case& c : cases) {
        // The return value tells whether the time was stored, not whether the call went well: an
        // equal time, a slower time and a level without a row all give false.
        EXPECT_EQ(GameSettings::updateLevelFieldWithLowerNumber(c.level, QC::BestTime, c.time), c.written)
            << c.level << " " << c.time;
        EXPECT_EQ(stored("BestTime", c.level), c.after) << c.level << " " << c.time;
    }
    // Still the four rows of the fixture, so the two calls for nowhere.scene inserted none.
    EXPECT_EQ(db.query("SELECT count(*) FROM LevelInfo"), "4");
    // A whole number of milliseconds is stored as an integer, a fraction as a real.
    EXPECT_EQ(stored("typeof(BestTime)", "alpha.scene"), "integer");
    // The last time written for beta was 38000.5. Half a millisecond is exact in a float, so it
    // survives the way into the column and back.
    EXPECT_EQ(stored("typeof(BestTime)", "beta.scene"), "real");
    EXPECT_FLOAT_EQ(GameSettings::getLevelFieldFloat("beta.scene", QC::BestTime), 38000.5f);
}

// The two counts differ by the three stars of it's.scene, which has a best time but a
// TimesFinished of 0.
TEST_F(LevelRecords, StarsCountFinishedLevelsInTheTotalButEveryBestTimePerQuery)
{
    EXPECT_EQ(GameSettings::getTotalStarCount(), 3);

    // Starting at -1 makes an output the call never sets fail its check, since no real count is
    // negative.
    int finished = -1, stars = -1, secrets = -1;
    // An empty condition takes in all rows. The second output counts levels, not finishes: beta
    // was finished twice and delta once, which gives 2 and not 3.
    EXPECT_EQ(GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery("", finished, stars, secrets), 4);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(stars, 6);
    EXPECT_EQ(secrets, 1);

    // This overload binds its values to the question marks, so the pack name is passed with a
    // plain quote. The pack's stars are 3 for it's.scene and 1 for delta, its one finished level.
    EXPECT_EQ(GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery("PackName=?", {"b_it's"}, finished,
                                                                               stars, secrets),
              2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(stars, 4);
    EXPECT_EQ(secrets, 0);

    // Without a value list the condition is used as SQL, so the literal brings its own quotes.
    // Alpha has no time and adds nothing to beta's 2 stars.
    EXPECT_EQ(GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery("PackName='a_first'", finished, stars,
                                                                               secrets),
              2);
    EXPECT_EQ(stars, 2);

    // The unknown column makes the statement fail, and the error goes to stderr, so the capture
    // has to start before the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery("NoSuchColumn=1", finished, stars,
                                                                               secrets),
              0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Database error: "), std::string::npos);
    // stars still held 2 from the query before, so a sum of 0 shows that a failing call resets its
    // outputs instead of leaving old numbers in them.
    EXPECT_EQ(finished + stars + secrets, 0);
}

TEST_F(LevelRecords, PackLocks)
{
    // The call fills in the stars the pack requires and the player's total, so a caller can show
    // both. The total is the 3 of getTotalStarCount, without the unfinished level.
    int required = -1, total = -1;
    EXPECT_FALSE(GameSettings::getLockedStatusForLevelPack("a_first", required, total));
    EXPECT_EQ(required, 0);
    EXPECT_EQ(total, 3);

    // Exactly the stars required, and marked unlocked.
    EXPECT_FALSE(GameSettings::getLockedStatusForLevelPack("b_it's", required, total));
    EXPECT_EQ(required, 3);

    // Not marked unlocked: locked whatever the stars.
    db.exec("UPDATE LevelPackInfo SET StarsRequired = 0, Unlocked = 0 WHERE PackName = 'b_it''s'");
    // With 0 stars required the player's 3 are plenty, so it is the Unlocked flag alone that locks
    // the pack here.
    EXPECT_TRUE(GameSettings::getLockedStatusForLevelPack("b_it's", required, total));
    // Sets the flag only. The pack opens in the check below because its StarsRequired is 0 at this
    // point.
    EXPECT_TRUE(GameSettings::unlockLevelPack("b_it's"));
    EXPECT_EQ(db.query("SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'b_it''s'"), "1");
    EXPECT_FALSE(GameSettings::getLockedStatusForLevelPack("b_it's", required, total));

    // One star short.
    db.exec("UPDATE LevelPackInfo SET StarsRequired = 4 WHERE PackName = 'b_it''s'");
    // Unlocked is still 1 from the call above, but 3 stars are less than 4. A pack is open only
    // when the flag is set and the stars suffice.
    EXPECT_TRUE(GameSettings::getLockedStatusForLevelPack("b_it's", required, total));
    EXPECT_EQ(required, 4);

    // No row: locked, the stars required untouched.
    required = 77;
    EXPECT_TRUE(GameSettings::getLockedStatusForLevelPack("z_missing", required, total));
    EXPECT_EQ(required, 77);
}

TEST_F(LevelRecords, NamesWithQuotesAreValuesNotStatementText)
{
    EXPECT_EQ(GameSettings::getLevelFieldInt("it's.scene", QC::BestTime), 30000);
    EXPECT_EQ(GameSettings::getLevelFieldString("it's.scene", QC::PackName), "b_it's");
    // Returns the count after the increment: the row starts with TimesPlayed 1.
    EXPECT_EQ(GameSettings::incLevelFieldInt("it's.scene", QC::TimesPlayed), 2);
    EXPECT_EQ(GameSettings::getLevelName("it's.scene"), "Quote's Level");

    // A name written to change the statement matches no row and changes nothing.
    const std::string sneaky = "x' OR '1'='1";
    // True although no row matched: success means the statement ran. Pasted between quotes, the
    // name would make the condition Filename = 'x' OR '1'='1', which holds for all four rows, and
    // the count below would be 4.
    EXPECT_TRUE(GameSettings::setLevelFieldInt(sneaky, QC::TimesPlayed, 99));
    EXPECT_EQ(db.query("SELECT count(*) FROM LevelInfo WHERE TimesPlayed = 99"), "0");
    EXPECT_EQ(GameSettings::getLevelFieldInt(sneaky, QC::BestTime), 0);
    EXPECT_FALSE(GameSettings::levelFileHasSavedReplays(sneaky));

    // The ID column links the row to its file: ID 7 belongs to Replays/7.replay in the user store.
    db.exec("INSERT INTO SavedReplaysInfo (Name, ID, LevelName) VALUES ('r', '7', 'it''s.scene')");
    // Listed, but not to be watched until its files are there.
    EXPECT_FALSE(GameSettings::levelFileHasSavedReplays("it's.scene"));
    // The folder must come first, as an ofstream creates a file but no missing directories.
    std::filesystem::create_directories(GameSettings::UserStoreBasePath + "/Replays");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the next call looks for it.
    std::ofstream(GameSettings::UserStoreBasePath + "/Replays/7.replay") << "a replay";
    EXPECT_TRUE(GameSettings::levelFileHasSavedReplays("it's.scene"));
    EXPECT_FALSE(GameSettings::levelFileHasSavedReplays("alpha.scene"));
}

TEST_F(LevelRecords, LevelsWithoutARowGiveTheDefaults)
{
    // Named all the same, never by the file: the tutorial as How to Play.
    EXPECT_EQ(GameSettings::getLevelName("nowhere.scene"), "Secret Level");
    EXPECT_EQ(GameSettings::getLevelName("tut.scene"), "How to Play");
    // Gives 0 and not 1: with no row there is nothing to count up, and none is added.
    EXPECT_EQ(GameSettings::incLevelFieldInt("nowhere.scene", QC::TimesPlayed), 0);
    EXPECT_EQ(GameSettings::getLevelFieldString("nowhere.scene", QC::Name), "");
    EXPECT_EQ(GameSettings::getLevelFieldFloat("nowhere.scene", QC::BestTime), 0.0f);
    // True for the same reason as any update that matches no row; callers can't use it to learn
    // whether the level exists.
    EXPECT_TRUE(GameSettings::setLevelFieldFloat("nowhere.scene", QC::BestTime, 5.0f));

    // Without a row the three outputs keep what the caller put in, here 1 + 2 + 3 = 6, so callers
    // must set their own defaults first.
    int one = 1, two = 2, three = 3;
    GameSettings::getStarTimesForLevel("nowhere.scene", one, two, three);
    EXPECT_EQ(one + two + three, 6);
    GameSettings::getStarTimesForLevel("beta.scene", one, two, three);
    EXPECT_EQ(one, 60000);
    EXPECT_EQ(two, 45000);
    EXPECT_EQ(three, 30000);

    // Unlike the star times, these outputs are overwritten with -1 when there is no row. That
    // keeps an unknown level apart from one never played, whose counts are 0.
    int played = 0, finished = 0, secrets = 0, best = 0;
    GameSettings::getLevelProgressStats("nowhere.scene", played, finished, secrets, best);
    EXPECT_EQ(played, -1);
    EXPECT_EQ(finished, -1);
    EXPECT_EQ(secrets, -1);
    EXPECT_EQ(best, -1);
    GameSettings::getLevelProgressStats("beta.scene", played, finished, secrets, best);
    EXPECT_EQ(played, 5);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(secrets, 1);
    EXPECT_EQ(best, 40000);
}

TEST_F(LevelRecords, CountersAndWritesReachTheFile)
{
    EXPECT_EQ(GameSettings::incLevelFieldInt("beta.scene", QC::TimesFinished), 3);
    // The fixture's insert leaves this column out, so counting up also works from the column's
    // initial state.
    EXPECT_EQ(GameSettings::incLevelFieldInt("beta.scene", QC::NoBrakesFinishes), 1);
    EXPECT_TRUE(GameSettings::setLevelFieldInt("alpha.scene", QC::TimesSecretFound, 4));
    EXPECT_EQ(stored("TimesFinished", "beta.scene"), "3");
    EXPECT_EQ(stored("NoBrakesFinishes", "beta.scene"), "1");
    EXPECT_EQ(stored("TimesSecretFound", "alpha.scene"), "4");
    // Not a number a statement could take.
    EXPECT_FALSE(GameSettings::setLevelFieldFloat("alpha.scene", QC::BestTime, NAN));
    // The refused NAN left the old value in place.
    EXPECT_EQ(stored("BestTime", "alpha.scene"), "0");
}

TEST_F(LevelRecords, ReadsReportADatabaseErrorAndGiveTheirDefaults)
{
    // Closes the game's connection only, so every call below meets a database it can't read or
    // write.
    GameSettings::closeDatabase();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameSettings::getLevelFieldInt("beta.scene", QC::BestTime), 0);
    EXPECT_EQ(GameSettings::getLevelName("beta.scene"), "Secret Level") << "a name, not the file";
    EXPECT_EQ(GameSettings::getTotalStarCount(), 0);
    int required = 5, total = 0;
    // a_first is open in the fixture. When its row can't be read the answer falls back to locked.
    EXPECT_TRUE(GameSettings::getLockedStatusForLevelPack("a_first", required, total));
    // Ends the capture as well as returning the text, so it has to follow the last read that is
    // expected to print.
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Database error: "), std::string::npos) << out;
    // Writes print nothing and report the failure.
    EXPECT_FALSE(GameSettings::setLevelFieldInt("beta.scene", QC::BestTime, 1));
    EXPECT_FALSE(GameSettings::unlockLevelPack("a_first"));
}

TEST_F(LevelRecords, ReferenceGhostIsLookedForInTheContentFolderThenTheUserStore)
{
    std::string path;
    // The path is filled in even when the result is false. It is then the user store's path, the
    // last place looked in, with .scene replaced by .carreplay.
    EXPECT_FALSE(GameSettings::getHelperGhostFilenameForLevel("a.scene", path));
    EXPECT_EQ(path, GameSettings::UserStoreBasePath + "/ReferenceGhosts/a.carreplay");

    std::filesystem::create_directories(GameSettings::UserStoreBasePath + "/ReferenceGhosts");
    std::ofstream(GameSettings::UserStoreBasePath + "/ReferenceGhosts/a.carreplay") << "user";
    EXPECT_TRUE(GameSettings::getHelperGhostFilenameForLevel("a.scene", path));
    EXPECT_EQ(path, GameSettings::UserStoreBasePath + "/ReferenceGhosts/a.carreplay");

    std::filesystem::create_directories(GameSettings::ContentBasePath + "/ReferenceGhosts");
    std::ofstream(GameSettings::ContentBasePath + "/ReferenceGhosts/a.carreplay") << "content";
    // Both files exist now, and the one in the content folder wins.
    EXPECT_TRUE(GameSettings::getHelperGhostFilenameForLevel("a.scene", path));
    EXPECT_EQ(path, GameSettings::ContentBasePath + "/ReferenceGhosts/a.carreplay");
}

TEST_F(LevelRecords, TheWritesOfOneFinishLandTogetherOrNotAtAll)
{
    // The transaction lives as long as the lambda's scope. With commit false it is destroyed
    // uncommitted on return, which undoes the three writes made after it was opened.
    auto finish = [](bool commit) {
        Plonko::ProgressTransaction transaction(GameSettings::Database);
        EXPECT_TRUE(transaction.isOpen());
        GameSettings::incLevelFieldInt("alpha.scene", QC::TimesPlayed);
        GameSettings::incLevelFieldInt("alpha.scene", QC::TimesFinished);
        GameSettings::updateLevelFieldWithLowerNumber("alpha.scene", QC::BestTime, 42000.0f);
        return commit ? transaction.commit() : false;
    };
    // Stopped before the commit (a failed write, or the game left): nothing stays.
    EXPECT_FALSE(finish(false));
    // Joins three columns into one text, so a single comparison covers all the writes of the
    // finish.
    EXPECT_EQ(stored("TimesPlayed || '/' || TimesFinished || '/' || BestTime", "alpha.scene"), "0/0/0");
    EXPECT_TRUE(finish(true));
    // The counters stand at 1, not 2, so nothing of the first run was carried over. 42000 went in
    // because the best time was still 0.
    EXPECT_EQ(stored("TimesPlayed || '/' || TimesFinished || '/' || BestTime", "alpha.scene"), "1/1/42000");

    GameSettings::closeDatabase();
    // On a closed database the object can still be made and destroyed; isOpen and commit report
    // that there is no transaction.
    Plonko::ProgressTransaction none(GameSettings::Database);
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.commit());
}

} // namespace

} // namespace LevelRecordsTests
