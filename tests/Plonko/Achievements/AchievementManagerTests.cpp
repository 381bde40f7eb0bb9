// The achievement manager on a fixture table; a trigger logs every row the
// manager writes, and another can make writes fail.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "Plonko/ProgressTransaction.h"
#include "support/LogCapture.h"

namespace AchievementManagerTests {

using Orvane::Achievement;
using Orvane::AchievementManager;
using Plonko::GameSettings;

namespace {

// Listens on the platform channel and turns each unlock message into a text such as "ACH_B=100",
// so a test can compare what was sent, and in which order, with a plain list.
class PlatformLog : public Orvane::MessageReceiver {
public:
    PlatformLog() : Orvane::MessageReceiver(Orvane::MC_PLATFORM) {}
    bool messageRx(const Orvane::Message& m) override
    {
        // Other message IDs must leave before the cast below: a dynamic_cast to a reference throws
        // std::bad_cast when the type does not match.
        if (m.mID != 0) return false;
        const auto& unlocked = dynamic_cast<const Orvane::Message_AchievementUnlocked&>(m);
        // The cast to int drops the fraction, so a report of 75.5 percent would be logged as 75.
        sent.push_back(unlocked.mAchievementID + "=" + std::to_string(static_cast<int>(unlocked.mPercentComplete)));
        return true;
    }
    std::vector<std::string> sent;
};

// Stands in for the object that shows notifications. The manager gets a pointer to it and to its
// method, so it has to outlive every update() made while that callback is set.
class Celebration {
public:
    void achievementCelebration(std::string text) { shown.push_back(text); }
    std::vector<std::string> shown;
};

class Achievements : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& texts = Orvane::TextManager::mDictionary[Orvane::LANGUAGE_ENGLISH_NTSC];
        texts["ACH_A"] = "Alpha";
        texts["ACH_B"] = "Bravo";
        texts["ACH_C"] = "Charlie";
        texts["ACH_D"] = "Delta";
        texts["ACHIEVEMENT_UNLOCKED_PREFIX"] = "Unlocked: ";
        texts["MULTIPLE_ACHIEVEMENTS_UNLOCKED"] = "Several unlocked!";
        Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;

        // Table order (SortingGroup) differs from ID order on purpose.
        db.exec("INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points,"
                " PercentComplete, SortingGroup) VALUES"
                " ('ACH_C', 0, 'C_PRE', 'C_DESC', 'c.png', 10, 0, 1),"
                " ('ACH_A', 1, NULL, NULL, 'a.png', 20, 100, 2),"
                " ('ACH_D', 0, 'D_PRE', 'D_DESC', 'd.png', 30, 50, 3),"
                " ('ACH_B', 0, 'B_PRE', 'B_DESC', 'b.png', 40, 0, 4);"
                "CREATE TABLE WriteLog (ID TEXT, Percent REAL);"
                "CREATE TRIGGER LogWrites AFTER UPDATE ON Achievements"
                " BEGIN INSERT INTO WriteLog VALUES (NEW.ID, NEW.PercentComplete); END;"
                "CREATE TABLE Blocker (n INTEGER);"
                "CREATE TRIGGER BlockWrites BEFORE UPDATE ON Achievements WHEN (SELECT count(*) FROM Blocker) > 0"
                " BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
        // The manager comes from getInstancePtr() and is not owned by the fixture, so each test
        // sets its database, table and callback anew. The database goes in before
        // loadAchievements, which is given nothing but a table name to read from it.
        manager = AchievementManager::getInstancePtr();
        manager->setDatabase(GameSettings::Database);
        manager->setImageBasePath("Content/Textures/Achievements/");
        manager->loadAchievements("Achievements");
        manager->setAchievementNotificationEvent(&Celebration::achievementCelebration, &celebration);
    }
    // Runs before the fixture's members are destroyed, so the manager lets go of the connection
    // while db is still there.
    void TearDown() override { manager->setDatabase(nullptr); }

    // Joins the logged updates as "ID=percent" texts. Percent is a REAL column, hence "100.0" and
    // not "100". The trigger fires on updates alone, so the rows inserted by SetUp do not show up
    // here.
    std::string writes() { return db.query("SELECT group_concat(ID || '=' || Percent, ',') FROM WriteLog"); }

    TestSupport::EmptyProgressDatabase db;
    PlatformLog platform;
    Celebration celebration;
    AchievementManager* manager = nullptr;
};

TEST_F(Achievements, LoadsInTableOrderWithNamesImagesAndEmptyDescriptionsForNull)
{
    const std::vector<Achievement*> list = manager->getAchievementsSortedByCompletion();
    ASSERT_EQ(list.size(), 4u);
    // Started first (A 100, D 50), then the rest (C, B), each in table order and once.
    EXPECT_EQ(list[0]->DisplayName, "Alpha");
    EXPECT_EQ(list[1]->DisplayName, "Delta");
    EXPECT_EQ(list[2]->DisplayName, "Charlie");
    EXPECT_EQ(list[3]->DisplayName, "Bravo");
    EXPECT_TRUE(list[0]->Hidden);
    // ACH_A has NULL in both description columns. They must come back as empty strings; building a
    // std::string straight from the null pointer SQLite returns for NULL would be undefined.
    EXPECT_EQ(list[0]->PreEarnedDescription, "");
    EXPECT_EQ(list[0]->EarnedDescription, "");
    EXPECT_EQ(list[0]->ImagePath, "Content/Textures/Achievements/a.png");
    EXPECT_EQ(list[0]->Points, 20);
    EXPECT_EQ(list[1]->PercentComplete, 50.0f);
    EXPECT_EQ(list[2]->PreEarnedDescription, "C_PRE");
    EXPECT_EQ(list[2]->EarnedDescription, "C_DESC");
}

TEST_F(Achievements, OneReportWritesAnnouncesAndNotifiesOnce)
{
    manager->reportAchievement("ACH_B", 100.0f);
    // Both the message and the database write happen inside reportAchievement, before any
    // update().
    EXPECT_EQ(platform.sent, std::vector<std::string>{"ACH_B=100"});
    EXPECT_EQ(writes(), "ACH_B=100.0");
    // The notification, unlike the write and the message, is held back until the next update().
    // With one change pending its text is the prefix plus the display name.
    manager->update(0.016f);
    EXPECT_EQ(celebration.shown, std::vector<std::string>{"Unlocked: Bravo"});

    // The same value again: nothing is written, sent or shown.
    manager->reportAchievement("ACH_B", 100.0f);
    manager->update(0.016f);
    EXPECT_EQ(platform.sent.size(), 1u);
    EXPECT_EQ(writes(), "ACH_B=100.0");
    EXPECT_EQ(celebration.shown.size(), 1u);

    // An ID the table does not have is ignored.
    manager->reportAchievement("ACH_NOPE", 100.0f);
    manager->update(0.016f);
    EXPECT_EQ(platform.sent.size(), 1u);
    EXPECT_EQ(celebration.shown.size(), 1u);
}

// Pending changes are gathered until update(): more than one gives the single "several" text in
// place of a line for each, and the second update() finds nothing left. The platform is still told
// of both, in the order they were reported.
TEST_F(Achievements, TwoReportsInOneFrameShowOneNotification)
{
    manager->reportAchievement("ACH_B", 100.0f);
    manager->reportAchievement("ACH_C", 100.0f);
    manager->update(0.016f);
    manager->update(0.016f);
    EXPECT_EQ(celebration.shown, std::vector<std::string>{"Several unlocked!"});
    EXPECT_EQ(platform.sent, (std::vector<std::string>{"ACH_B=100", "ACH_C=100"}));
}

TEST_F(Achievements, ChangesWithoutACallbackAreDropped)
{
    manager->setAchievementNotificationEvent([](Celebration*, const std::string&) {}, &celebration);
    manager->reportAchievement("ACH_B", 100.0f);
    manager->update(0.016f);
    // The update() above already used up the change while the do-nothing callback was set, so
    // putting the real callback back must not bring it up again.
    manager->setAchievementNotificationEvent(&Celebration::achievementCelebration, &celebration);
    manager->update(0.016f);
    EXPECT_TRUE(celebration.shown.empty());
}

TEST_F(Achievements, ResendGoesInIdOrderWithoutWritesOrNotifications)
{
    manager->reportAchievement("ACH_C", 100.0f);
    // Uses up the notification for ACH_C here, so the count of 1 at the end of the test is this
    // one and the resend added none.
    manager->update(0.016f);
    platform.sent.clear();
    const std::string writtenBefore = writes();

    manager->sendAchievementsToPlatform();
    // IDs decide the order here, not the SortingGroup order of the table, which would put C before
    // A. ACH_B is left out because it still stands at 0 percent.
    EXPECT_EQ(platform.sent, (std::vector<std::string>{"ACH_A=100", "ACH_C=100", "ACH_D=50"}));
    EXPECT_EQ(writes(), writtenBefore);
    manager->update(0.016f);
    EXPECT_EQ(celebration.shown.size(), 1u);
}

TEST_F(Achievements, ProgressSurvivesReopening)
{
    manager->reportAchievement("ACH_B", 100.0f);
    manager->reportAchievement("ACH_D", 75.5f);
    GameSettings::closeDatabase();
    ASSERT_TRUE(GameSettings::openDatabase(db.path(), SQLITE_OPEN_READWRITE));
    // Closing the database ended the connection the manager was using, so it must be given the new
    // one before it loads again.
    manager->setDatabase(GameSettings::Database);
    manager->loadAchievements("Achievements");
    const auto list = manager->getAchievementsSortedByCompletion();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->DisplayName, "Alpha");
    // Delta at 75.5 stands before Bravo at 100: started achievements keep the table order (groups
    // 2, 3 and 4) and are not ranked by their percentage.
    EXPECT_EQ(list[1]->DisplayName, "Delta");
    EXPECT_FLOAT_EQ(list[1]->PercentComplete, 75.5f);
    EXPECT_EQ(list[2]->DisplayName, "Bravo");
    EXPECT_EQ(list[2]->PercentComplete, 100.0f);
    // The typeof prefix proves that the value was bound as a number; a percentage stored as text
    // would not answer "real".
    EXPECT_EQ(db.query("SELECT typeof(PercentComplete) || PercentComplete FROM Achievements WHERE ID = 'ACH_B'"),
              "real100.0");
}

TEST_F(Achievements, AWriteTheDatabaseRefusesIsReportedAndTriedAgain)
{
    // One row in Blocker is enough: the BEFORE UPDATE trigger then aborts updates of Achievements
    // until that row is deleted again.
    db.exec("INSERT INTO Blocker VALUES (1)");
    EXPECT_TRUE(TestSupport::loggedBy([&] { manager->reportAchievement("ACH_B", 100.0f); })
                    .find("ERROR could not store the progress of achievement {ACH_B}") != std::string::npos);
    // The player still sees it, and the platform still hears of it.
    manager->update(0.016f);
    EXPECT_EQ(celebration.shown, std::vector<std::string>{"Unlocked: Bravo"});
    EXPECT_EQ(platform.sent, std::vector<std::string>{"ACH_B=100"});
    EXPECT_EQ(db.query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_B'"), "0.0");

    // Once the database takes writes again, the next resync stores it, quietly.
    db.exec("DELETE FROM Blocker");
    platform.sent.clear();
    // The manager already holds 100 for ACH_B while the row says 0.0, so comparing a report with
    // the held value is not enough. It also has to remember that the write is still owed.
    manager->sendAchievementsToPlatform();
    EXPECT_EQ(db.query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_B'"), "100.0");
    manager->update(0.016f);
    EXPECT_EQ(celebration.shown.size(), 1u);

    // A repeated report stores a missed write too, without announcing it again.
    db.exec("INSERT INTO Blocker VALUES (1)");
    TestSupport::loggedBy([&] { manager->reportAchievement("ACH_C", 100.0f); });
    db.exec("DELETE FROM Blocker");
    platform.sent.clear();
    manager->reportAchievement("ACH_C", 100.0f);
    // The repeated 100 equals the held value, so no message goes out, yet the row below is written
    // because the first attempt failed.
    EXPECT_TRUE(platform.sent.empty());
    EXPECT_EQ(db.query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_C'"), "100.0");
}

// Written inside a transaction that is then undone whole (a finish the
// database refused): the next report of it stores it, unannounced.
TEST_F(Achievements, AWriteUndoneWithItsTransactionIsTriedAgain)
{
    {
        // The block ends without commit(), which undoes the write although the UPDATE itself had
        // succeeded. The manager cannot rely on the statement's result alone to know that a value
        // is stored.
        Plonko::ProgressTransaction finish(GameSettings::Database);
        manager->reportAchievement("ACH_B", 100.0f);
    }
    EXPECT_EQ(db.query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_B'"), "0.0");
    platform.sent.clear();
    manager->reportAchievement("ACH_B", 100.0f);
    EXPECT_TRUE(platform.sent.empty());
    EXPECT_EQ(db.query("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_B'"), "100.0");

    // One the transaction kept is not written again.
    {
        Plonko::ProgressTransaction finish(GameSettings::Database);
        manager->reportAchievement("ACH_C", 100.0f);
        EXPECT_TRUE(finish.commit());
    }
    // Empties the log of earlier writes, so the count of 0 covers just the repeated report and the
    // resync that follow.
    db.exec("DELETE FROM WriteLog");
    manager->reportAchievement("ACH_C", 100.0f);
    manager->sendAchievementsToPlatform();
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM WriteLog"), "0");
}

TEST_F(Achievements, ATableThatCannotBeReadLeavesTheManagerEmpty)
{
    // The second name carries a statement of its own. It has to fail as the name of a table that
    // does not exist, not run as SQL.
    for (const char* table : {"Missing", "Achievements; DROP TABLE LevelInfo"}) {
        const std::string out = TestSupport::loggedBy([&] { manager->loadAchievements(table); });
        EXPECT_NE(out.find("ERROR Database error: "), std::string::npos);
        // The four achievements loaded by SetUp must be gone as well; a failed load does not leave
        // the old list in place. ACH_B is then an unknown ID, and the report and resend below have
        // nothing to send.
        EXPECT_TRUE(manager->getAchievementsSortedByCompletion().empty());
        manager->reportAchievement("ACH_B", 100.0f);
        manager->sendAchievementsToPlatform();
        EXPECT_TRUE(platform.sent.empty());
    }
    // LevelInfo is empty in this database, so "0" means that the table is still there to be
    // counted and the DROP did not run.
    EXPECT_EQ(db.query("SELECT count(*) FROM LevelInfo"), "0");
}

} // namespace

} // namespace AchievementManagerTests
