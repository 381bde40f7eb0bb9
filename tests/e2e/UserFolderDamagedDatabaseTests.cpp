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
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>


#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/DatabasePages.h"
#include "support/ScriptedGame.h"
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

} // namespace
} // namespace UserFolderDamagedDatabaseTests
