// The built game, headless, on a user folder whose progress database holds
// a downloaded pack's rows (a level in a pack of its own, a car, a main menu
// block and its brushes, their files installed) beside the player's
// progress, when a page of the database is damaged: the start makes the
// database anew with every row that still reads, the garage lists the
// pack's car, the main menu hangs its block, which leads to its levels, the
// brushes are kept but for those the damaged page held, and the start says
// truly what came along: everything, or what did not.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>


#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/DatabasePages.h"
#include "support/HeldDatabase.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedGame.h"
#include "support/ShellCommand.h"
#include "support/SqlValue.h"
#include "support/TempFolder.h"

namespace UserFolderDamagedDatabaseTests {
namespace {

namespace fs = std::filesystem;

const std::string kGame = (fs::path(PLONKO_TEST_CONTENT_DIR).parent_path() / "plonko3").string();
// A first start: a minimise and a close.
const char* const kFirstStart = "6 background\n9 foreground\n12 quit\n";
// What a pack with a level, a car, a menu block and 300 brushes put in the
// database (over several pages of brushes), and the player's progress.
const char* const kPackAndProgress =
    "UPDATE LevelInfo SET BestTime = 41234, TimesFinished = 4 WHERE Filename = 'intro_little_hill.scene';"
    "INSERT INTO LevelPackInfo (PackName, StarsRequired, Unlocked) VALUES ('e_extra', 0, 1);"
    "INSERT INTO LevelInfo (Name, Filename, Difficulty, OneStarTime, TwoStarTime, ThreeStarTime, PackName, InBundle)"
    "  VALUES ('L_EXTRA', 'extra_one.scene', 1, 18000, 12000, 9000, 'e_extra', 0);"
    "INSERT INTO CarInfo (Filename) VALUES ('packcar.car');"
    "INSERT INTO MainMenuInfo (Column, Priority, ID, Name, Data, Color) VALUES"
    "  (11, 10, -1, 'MENU_TITLE_PACKS', NULL, NULL), (11, 9, 12, 'PACK_EXTRA', 'e_extra', NULL);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
    "  INSERT INTO BrushInfo (TextureFilename, IconFilename, Opacity, Steps)"
    "  SELECT printf('pack_brush_%03d.png', i), printf('pack_brush_%03d_icon.png', i), 0.5, 3 FROM n;";

// Script lines that drag the main menu one column to the left, slowly and
// holding still before letting go; the frame the finger lifts.
int nextColumn(std::ostream& script, int frame)
{
    int x = 400;
    script << frame++ << " touch-down 0 " << x << " 200\n";
    for (int i = 0; i < 30; ++i) script << frame++ << " touch-move 0 " << (x -= 10) << " 200\n";
    for (int i = 0; i < 8; ++i) script << frame++ << " touch-move 0 " << x << " 200\n";
    script << frame << " touch-up 0 " << x << " 200\n";
    return frame;
}

void tapAt(std::ostream& script, int frame, int x, int y)
{
    script << frame << " touch-down 0 " << x << " " << y << "\n" << frame + 2 << " touch-up 0 " << x << " " << y << "\n";
}

// The brushes of a database, in their order, one name a line.
std::string brushesOf(const fs::path& database)
{
    return TestSupport::sqlValue(database, "SELECT group_concat(TextureFilename, char(10)) FROM (SELECT "
                                           "TextureFilename FROM BrushInfo ORDER BY rowid)");
}

class UserFolderDamagedDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        TestSupport::useHeadlessGameEnvironment();
        // The start's words and steps are read from the log.
        unsetenv("PLONKO_LOG_LEVEL");
    }

    // Runs the game on the folder until it exits; what it printed, and the
    // screen stack it dumped.
    std::pair<std::string, std::string> play(const fs::path& user, const std::string& script)
    {
        const TestSupport::ScriptedRunFiles::Ended ended =
            TestSupport::ScriptedRunFiles(dir.path()).run(kGame, script, user.string());
        EXPECT_TRUE(ended.started);
        EXPECT_EQ(ended.exitStatus, 0) << ended.printed;
        return {ended.printed, ended.dumped};
    }

    TestSupport::TempFolder dir;
};

TEST_F(UserFolderDamagedDatabase, APacksRowsComeAlongIntoTheDatabaseMadeAnewAndTheStartSaysWhatDidNot)
{
    // A folder the game has made, with the pack's files and rows.
    const fs::path made = fs::path(dir.path()) / "made";
    play(made, kFirstStart);
    const fs::path content = PLONKO_TEST_CONTENT_DIR;
    fs::copy_file(content / "Cars" / "bulldog.car", made / "Cars" / "packcar.car");
    fs::copy_file(content / "ScenesCompiled" / "intro_first_roll.scene", made / "Scenes" / "extra_one.scene");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((made / "Zq3.db").string().c_str(), &db), SQLITE_OK);
    const int added = sqlite3_exec(db, kPackAndProgress, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(added, SQLITE_OK);
    ASSERT_EQ(TestSupport::sqlValue(made / "Zq3.db", "SELECT count(*) FROM BrushInfo WHERE TextureFilename LIKE "
                                                      "'pack%'"),
              "300");
    ASSERT_GE(TestSupport::leafPagesOf((made / "Zq3.db").string(), "BrushInfo").size(), 4u);
    const std::string brushesBefore = brushesOf(made / "Zq3.db");

    const struct {
        const char* what;
        bool index;  // the damaged page: an index of the levels, else a page amid the brushes
        const char* told;
    } cases[] = {
        {"an index of the levels damaged", true, "; everything in it was carried into the new one."},
        {"a page amid the pack's brushes damaged", false,
         "; not all of it could be carried into the new one: part of its brushes could not be read or carried."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path user = fs::path(dir.path()) / "u";
        fs::remove_all(user);
        fs::copy(made, user, fs::copy_options::recursive);
        const std::string database = (user / "Zq3.db").string();
        const int page = c.index ? TestSupport::rootPageOf(database, "sqlite_autoindex_LevelInfo_1")
                                 : TestSupport::leafPagesOf(database, "BrushInfo").at(2);
        // The brushes that page holds, known from the file's bytes.
        std::vector<std::string> lost;
        for (const std::int64_t rowid : c.index ? std::vector<std::int64_t>() : TestSupport::rowidsOnLeaf(database, page))
            lost.push_back(TestSupport::sqlValue(database, "SELECT TextureFilename FROM BrushInfo WHERE rowid = " +
                                                               std::to_string(rowid)));
        ASSERT_EQ(lost.empty(), c.index);
        ASSERT_TRUE(TestSupport::garblePage(database, page));

        // Into the garage: the next car four times, past the game's four to
        // the pack's; back to the menu, two columns on to the pack's block,
        // which opens its level list.
        std::ostringstream script;
        int frame = nextColumn(script, 130);
        frame = nextColumn(script, frame + 60);
        tapAt(script, frame + 70, 240, 142);
        const int chooser = frame + 190;
        for (int i = 0; i < 4; ++i) tapAt(script, chooser + 30 * i, 288, 134);
        tapAt(script, chooser + 160, 34, 27);
        script << chooser + 220 << " dump\n";
        frame = nextColumn(script, chooser + 240);
        frame = nextColumn(script, frame + 60);
        tapAt(script, frame + 70, 240, 142);
        script << frame + 170 << " dump\n" << frame + 180 << " quit\n";
        const auto [out, stack] = play(user, script.str());

        // The old one kept whole, and the start's words.
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(user)) {
            if (entry.path().filename().string().rfind("Zq3.db.backup-", 0) == 0) kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u) << out;
        EXPECT_NE(out.find("WARNING Your progress database could not be used as it was, so the game started a new "
                           "one. The old one is kept as " +
                           kept[0].string() + c.told),
                  std::string::npos)
            << out;

        // The garage listed the pack's car, and the menu its block.
        EXPECT_NE(TestSupport::settingsFields(user).find("\ncar=packcar.car\n"), std::string::npos) << out;
        EXPECT_EQ(stack, "frame " + std::to_string(chooser + 220) + ": [0]\nframe " + std::to_string(frame + 170) +
                             ": [1]\nexit: [1]\n")
            << out;
        // The progress, the pack's level, and every brush but those on the damaged page.
        EXPECT_EQ(TestSupport::sqlValue(user / "Zq3.db", "SELECT BestTime || '/' || TimesFinished FROM LevelInfo "
                                                         "WHERE Filename = 'intro_little_hill.scene'"),
                  "41234/4");
        EXPECT_EQ(TestSupport::sqlValue(user / "Zq3.db", "SELECT PackName FROM LevelInfo WHERE Filename = "
                                                         "'extra_one.scene'"),
                  "e_extra");
        std::string brushes;
        std::istringstream before(brushesBefore);
        for (std::string name; std::getline(before, name);) {
            if (std::find(lost.begin(), lost.end(), name) == lost.end()) brushes += (brushes.empty() ? "" : "\n") + name;
        }
        EXPECT_EQ(brushesOf(user / "Zq3.db"), brushes);
        EXPECT_EQ(TestSupport::sqlValue(user / "Zq3.db", "PRAGMA quick_check"), "ok");
    }
}

// Every row of every table of a database, as python's sqlite3 reads them,
// a line a row, table by table in name order.
std::string everyRow(const fs::path& database)
{
    return TestSupport::ShellCommand::output(
        "python3 -c \"import sqlite3, sys\n"
        "c = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
        "for (t,) in c.execute(\\\"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name\\\"):\n"
        "    for r in c.execute('SELECT rowid, * FROM \\\"%s\\\" ORDER BY rowid' % t): print(t, r)\n"
        "print(c.execute('PRAGMA quick_check').fetchone()[0])\" '" +
        database.string() + "' 2>&1");
}

// The start's words of a database made anew, the kept copy written as
// <kept>; "" when it said none.
std::string madeAnewWords(const std::string& out)
{
    const std::string::size_type at = out.find("Your progress database could not be used");
    if (at == std::string::npos) return std::string();
    std::string words = out.substr(at, out.find('\n', at) - at);
    const std::string::size_type kept = words.find(" kept as ");
    if (kept != std::string::npos) words.replace(kept, words.find(';', kept) - kept, " kept as <kept>");
    return words;
}

// The copy the start's words name as kept.
fs::path keptIn(const std::string& out)
{
    const std::string::size_type at = out.find("The old one is kept as ");
    if (at == std::string::npos) return fs::path();
    const std::string::size_type from = at + std::strlen("The old one is kept as ");
    return out.substr(from, out.find(';', from) - from);
}

// A start killed (as a crash or a power cut ends it) at each step of making
// a damaged database anew, then started twice: every row an uncut start
// carries is there, nothing of a cut start is left, the old database is
// kept once, whole, and the words an uncut start says are said, by the cut
// start or by the next, never twice by the starts after it, never other ones.
TEST_F(UserFolderDamagedDatabase, AStartCutShortAtAnyStepOfMakingTheDatabaseAnewLosesNothing)
{
    const fs::path made = fs::path(dir.path()) / "made";
    play(made, kFirstStart);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((made / "Zq3.db").string().c_str(), &db), SQLITE_OK);
    const int added = sqlite3_exec(db,
                                   (std::string(kPackAndProgress) +
                                    "INSERT INTO SavedReplaysInfo (Name, ID, LevelName, CreationDate) VALUES "
                                    "('mine', '1', 'intro_first_roll.scene', '2024-01-01 00:00:00');"
                                    "UPDATE Achievements SET PercentComplete = 50 WHERE rowid = 1;")
                                       .c_str(),
                                   nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(added, SQLITE_OK);
    ASSERT_TRUE(TestSupport::garblePage((made / "Zq3.db").string(),
                                        TestSupport::leafPagesOf((made / "Zq3.db").string(), "BrushInfo").at(2)));
    const std::string damaged = TestSupport::readFileBytes((made / "Zq3.db").string());
    const char* const kStart = "5 quit\n";

    // An uncut start, and one after it.
    const fs::path uncut = fs::path(dir.path()) / "uncut";
    fs::copy(made, uncut, fs::copy_options::recursive);
    const std::string first = play(uncut, kStart).first;
    play(uncut, kStart);
    const std::string words = madeAnewWords(first);
    ASSERT_NE(words.find("not all of it could be carried into the new one: part of its brushes"), std::string::npos)
        << first;
    const std::string rows = everyRow(uncut / "Zq3.db");
    ASSERT_NE(rows.find("'mine'"), std::string::npos) << rows;
    ASSERT_EQ(rows.substr(rows.size() - 3), "ok\n") << rows;
    int steps = 0;
    for (std::string::size_type at = first.find("making the progress database anew, step "); at != std::string::npos;
         at = first.find("making the progress database anew, step ", at + 1)) {
        ++steps;
    }
    ASSERT_GE(steps, 10) << first;

    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const fs::path user = fs::path(dir.path()) / "u";
        fs::remove_all(user);
        fs::copy(made, user, fs::copy_options::recursive);
        TestSupport::ScriptedRunFiles::Ended killed;
        {
            TestSupport::ScopedEnv stop("PLONKO3_STOP_AT_SALVAGE_STEP", std::to_string(step));
            killed = TestSupport::ScriptedRunFiles(dir.path()).run(kGame, kStart, user.string());
        }
        ASSERT_EQ(killed.exitStatus, -1) << killed.printed;
        const std::string next = play(user, kStart).first;
        const std::string after = play(user, kStart).first;

        EXPECT_EQ(everyRow(user / "Zq3.db"), rows) << killed.printed << next;
        // Said once, as an uncut start says it, by the cut start or the next.
        const std::string toldNext = madeAnewWords(next);
        EXPECT_TRUE(toldNext == words || (toldNext.empty() && madeAnewWords(killed.printed) == words))
            << killed.printed << next;
        EXPECT_EQ(madeAnewWords(after), "") << after;
        // The old database kept once, whole, where the words say.
        const fs::path kept = keptIn(toldNext.empty() ? killed.printed : next);
        EXPECT_EQ(TestSupport::readFileBytes(kept.string()), damaged) << kept;
        std::vector<std::string> files = TestSupport::progressDatabaseFiles(user.string());
        EXPECT_EQ(files, (std::vector<std::string>{"Zq3.db", kept.filename().string()})) << next;
    }
}

} // namespace
} // namespace UserFolderDamagedDatabaseTests
