// The level list: its rows from the progress database and the stars drawn on
// them, the further columns of a long pack, its buttons, one level per double
// tap, and the two entry points that start levels, over small fixture databases.
#include <fstream>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "ScreenHarness.h"
#include "support/TempFolder.h"

namespace Screen_LevelListTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_LevelList;
using MenuBlock = Plonko::Screen_MenuBase::MenuBlock;

// Stands in for the screens the level list starts.
class StubScreen : public Plonko::PlonkoScreen {
public:
    explicit StubScreen(unsigned int id, std::vector<std::string> args = {}) : PlonkoScreen(id), mArgs(std::move(args))
    {
    }
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}
    std::vector<std::string> mArgs;
};

// Each test fills the emptied level, pack and replay tables with the rows it needs, opens the list
// with open() and then looks at its blocks, its buttons or the screens it leads to.
class LevelListTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // The three tables are emptied so that the counts in the tests hold only what the tests
        // put in.
        mDatabase->exec("DELETE FROM LevelInfo");
        mDatabase->exec("DELETE FROM LevelPackInfo");
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        // The menu's root, colour and camera are static and carried from screen to screen. Fixed
        // values here keep a block's position from depending on the test that ran before.
        GameSettings::BlockMenuRootPosition = Vector2(0.0f, 0.0f);
        GameSettings::BlockMenuRootColor = Orvane::Color(255, 255, 255, 255);
        GameSettings::GhostCarsToLoad.clear();
        GameSettings::SelectedLevel.clear();
        Plonko::Screen_MenuBase::mCamPos = Vector2(0.0f, -10.0f);
    }

    // StarsRequired is 0 for locked and unlocked packs alike, so the Unlocked column alone makes
    // the difference between them.
    void pack(const std::string& name, bool unlocked)
    {
        mDatabase->row("LevelPackInfo",
                       {{"PackName", name}, {"StarsRequired", "0"}, {"Unlocked", unlocked ? "1" : "0"}});
    }

    // Star times 60 s, 45 s and 30 s.
    void level(const std::string& file, const std::string& packName, int difficulty, int bestTime = 0,
               int finished = 0, int secrets = 0)
    {
        // Times are in milliseconds: 50000 is 50 s, inside the 60 s limit but not the 45 s one,
        // and earns one star. Difficulty and secrets are set by a second statement on the row just
        // made.
        mDatabase->level(file, packName, bestTime, finished);
        // The file name goes into the statement as it stands, so it must hold no apostrophe. A
        // pack name may, as it goes only through mDatabase->level().
        mDatabase->exec("UPDATE LevelInfo SET Difficulty=" + std::to_string(difficulty) +
                        ", TimesSecretFound=" + std::to_string(secrets) + " WHERE Filename='" + file + "'");
    }

    // The pack is handed over in static members, which must be set before the list is built and
    // opened. One frame is run, so the blocks exist on return but are still moving.
    Screen_LevelList* open(const std::string& packName)
    {
        Screen_LevelList::mLevelPackName = packName;
        Screen_LevelList::mLevelPackDisplayName = "Pack " + packName;
        auto* list = new Screen_LevelList();
        ScreenManager::prepPushScreen(list);
        ScreenManager::flushPrepScreens();
        frame();
        return list;
    }

    // Looks through all columns, as ids go on from one column to the next. Level ids start at 1;
    // each column's root has id 0, so 0 would only ever find the first root. Null if there is no
    // such block.
    static MenuBlock* levelBlock(Screen_LevelList* list, int id)
    {
        for (auto& column : list->mColumns) {
            for (MenuBlock* b : column) {
                if (b->mID == id) return b;
            }
        }
        return nullptr;
    }

    // A saved replay of the level listed under the key, with its replay
    // file, or with its files away (a restore that brought the database first).
    void savedReplay(const std::string& level, const std::string& id, bool filesThere)
    {
        mDatabase->row("SavedReplaysInfo", {{"Name", "run"}, {"ID", id}, {"LevelName", level}});
        // The row alone is the state in which the database is back but its files are not.
        if (!filesThere) return;
        std::filesystem::create_directories(userPath("Replays"));
        std::ofstream(userPath("Replays/" + id + ".replay")) << "a replay";
    }
};

TEST_F(LevelListTest, TheSeedPacksRunWithoutErrors)
{
    // The built seed database, as a new player has it.
    mDatabase = std::make_unique<PlonkoTest::FixtureDatabase>(userPath("seed.db"), false);
    // From here on the seed database replaces the one that SetUp() emptied, so the packs keep all
    // their levels.
    ASSERT_TRUE(mDatabase->open());
    for (const char* packName : {"a_introduction", "d_classic"}) {
        emptyStack();
        Screen_LevelList* list = open(packName);
        frames(40);
        // One column means that neither pack may have more than 16 levels; the long pack further
        // down shows where the second column begins.
        ASSERT_EQ(list->mColumns.size(), 1u);
        // The root and one block a level of the seed's pack.
        const std::string levels =
            mDatabase->query(std::string("SELECT COUNT(*) FROM LevelInfo WHERE PackName='") + packName + "'");
        // The expected number is asked of the same database instead of being written down, so a
        // level added to the seed does not break the test while the pack still fits one column.
        EXPECT_EQ(list->mColumns[0].size(), 1u + std::stoul(levels)) << packName;
    }
    EXPECT_TRUE(loggedProblems().empty());
}

TEST_F(LevelListTest, RowsShowProgressInOrderOfDifficulty)
{
    pack("p", true);
    level("never.scene", "p", 1);
    level("late.scene", "p", 2, 70000, 1);             // finished, no star
    // Stored before one.scene although it is harder, so a list in order of storage instead of
    // difficulty would fail.
    level("fast.scene", "p", 4, 25000, 3);             // three stars
    level("one.scene", "p", 3, 50000, 1, 2);           // one star, secret found twice
    level("other.scene", "other", 1, 25000, 1);        // another pack
    Screen_LevelList* list = open("p");

    ASSERT_EQ(list->mColumns.size(), 1u);
    const auto& column = list->mColumns[0];
    ASSERT_EQ(column.size(), 5u);
    EXPECT_EQ(column[0]->mID, 0);
    EXPECT_EQ(column[0]->mText, "Pack p");

    struct Row {
        const char* file;
        Orvane::Color colour;
        int stars; // 0: none
        const char* time;
        int secrets;
    };
    // In the order expected on the screen, difficulty 1 to 4. 70 s misses the 60 s limit, so
    // late.scene has the colour of a finished level but no star; 25 s is inside the 30 s limit and
    // brings three stars and a colour of its own.
    const Row rows[] = {
        {"never.scene", QuivoConstant::MenuBlockStandardLevelColor, 0, "-:--.---", 0},
        {"late.scene", QuivoConstant::MenuBlockCompletedLevelColor, 0, "1:10.000", 0},
        {"one.scene", QuivoConstant::MenuBlockCompletedLevelColor, 1, "0:50.000", 2},
        {"fast.scene", QuivoConstant::MenuBlockLevelPack3Star, 3, "0:25.000", 0},
    };
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        MenuBlock* b = column[static_cast<std::size_t>(i + 1)];
        EXPECT_EQ(b->mID, i + 1);
        EXPECT_EQ(b->mData, r.file);
        EXPECT_EQ(b->mColor, r.colour) << r.file;
        // count() is asked first because [] on a map would add an entry for a level without stars
        // and so change the list under test. The secrets below are read in the same way.
        EXPECT_EQ(list->mStars.count(i + 1) ? list->mStars[i + 1] : 0, r.stars) << r.file;
        EXPECT_EQ(list->getBestTimeText(i + 1), r.time) << r.file;
        EXPECT_EQ(list->mSecretsFound.count(i + 1) ? list->mSecretsFound[i + 1] : 0, r.secrets) << r.file;
        // Blocks hang in a chain: each one's parent is the block above it, and the first level
        // hangs from the root.
        EXPECT_EQ(b->mParent, column[static_cast<std::size_t>(i)]);
    }
    frames(90);
    snapshot("level_list_rows");
}

// The stars a level's best time earns, as the game's progress calls store
// them, drawn on its block: read back, each of the three stars of the picture
// is filled (yellow) for an earned star and an empty outline otherwise.
TEST_F(LevelListTest, EachBlockDrawsTheStarsItsBestTimeEarned)
{
    pack("p", true);
    struct Progress {
        const char* file;
        int bestTime; // 0: never finished
        int stars;
    };
    // One time on each side of the limits of 60, 45 and 30 s: 70 s earns nothing, 50 s one star,
    // 40 s two and 25 s three.
    const Progress progress[] = {
        {"never.scene", 0, 0}, {"slow.scene", 70000, 0}, {"one.scene", 50000, 1},
        {"two.scene", 40000, 2}, {"three.scene", 25000, 3},
    };
    int difficulty = 0;
    for (const Progress& p : progress) {
        // The rising difficulty keeps the list in the order of the table, so entry i is found
        // again as block i + 1.
        level(p.file, "p", ++difficulty);
        if (p.bestTime == 0) continue;
        GameSettings::incLevelFieldInt(p.file, QuivoConstant::TimesFinished);
        // The row starts with a best time of 0, and the first real time must still be taken,
        // although 70000 is not lower than 0.
        ASSERT_TRUE(GameSettings::updateLevelFieldWithLowerNumber(p.file, QuivoConstant::BestTime,
                                                                  static_cast<float>(p.bestTime)));
    }
    Plonko::Screen_MenuBase::mCamPos = Vector2(0.0f, -14.0f); // all five blocks in view
    Screen_LevelList* list = open("p");
    frames(120); // the blocks hang still
    snapshot("level_list_stars");

    // The star picture: 2.8 x 1.4 world units centred 3.12 right of and 0.63
    // below the block's centre; its stars sit at 22, 64 and 106 of its 128
    // pixels across, 34 of its 64 down.
    const auto starOffset = [](int s) {
        // For the first star 22 / 128 - 0.5 is about -0.328, times 2.8 is -0.919, so it lies 2.20
        // right of the block's centre; the middle one lies at 3.12 and the last at 4.04. Down the
        // picture 34 / 64 - 0.5 is 0.031, times 1.4 is 0.044, which puts all three 0.674 below the
        // centre. The minus sign is there because pixels count downwards and world Y upwards.
        return Vector2(3.12f + (static_cast<float>(22 + 42 * s) / 128.0f - 0.5f) * 2.8f,
                       -0.63f - (34.0f / 64.0f - 0.5f) * 1.4f);
    };
    // Yellow to orange: red high, green clearly below it, little blue; the
    // blocks' own tints keep green at or above red.
    const auto filled = [](const Orvane::Color& c) { return c.R > 190 && c.G + 20 < c.R && c.B < 140; };
    const auto& column = list->mColumns[0];
    // Must hold before column[i + 1] is read below.
    ASSERT_EQ(column.size(), 1u + std::size(progress));
    for (std::size_t i = 0; i < std::size(progress); ++i) {
        const Progress& p = progress[i];
        SCOPED_TRACE(p.file);
        MenuBlock* block = column[i + 1];
        ASSERT_EQ(block->mData, p.file);
        for (int s = 0; s < 3; ++s) {
            const Vector2 at = list->_blockPointToScreen(block, starOffset(s));
            const int x = static_cast<int>(at.X);
            const int y = static_cast<int>(at.Y);
            // The range leaves a border of one pixel, since the loops below also read the
            // neighbours on every side.
            ASSERT_TRUE(x > 0 && y > 0 && x < kWidth - 1 && y < kHeight - 1) << "in view: " << x << "," << y;
            // The star's middle, a pixel either way for the filtering.
            int yellow = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) yellow += filled(pixel(x + dx, y + dy)) ? 1 : 0;
            }
            const Orvane::Color c = pixel(x, y);
            // Five of the nine pixels are a majority, so a few blended ones at an edge do not
            // decide. For two.scene s = 0 and 1 must be filled and s = 2 must not. The colour in
            // the message is that of the middle pixel only.
            EXPECT_EQ(yellow >= 5, s < p.stars) << "star " << s + 1 << " at " << x << "," << y << ": " << int(c.R)
                                                << "," << int(c.G) << "," << int(c.B);
        }
    }
}

// The name has both kinds of quote: an apostrophe would end an SQL text early, and double quotes
// have a meaning of their own there. The list must find the root and both levels all the same.
TEST_F(LevelListTest, APackNameWithAQuoteListsItsLevels)
{
    pack("Sam's \"best\" pack", true);
    level("q1.scene", "Sam's \"best\" pack", 1);
    level("q2.scene", "Sam's \"best\" pack", 2);
    Screen_LevelList* list = open("Sam's \"best\" pack");
    ASSERT_EQ(list->mColumns.size(), 1u);
    EXPECT_EQ(list->mColumns[0].size(), 3u);
    EXPECT_TRUE(loggedProblems().empty());
}

TEST_F(LevelListTest, ALongPackGoesOnInAColumnWithARootOfItsOwn)
{
    pack("long", true);
    for (int i = 1; i <= 20; ++i) level("l" + std::to_string(i) + ".scene", "long", i);
    Screen_LevelList* list = open("long");
    ASSERT_EQ(list->mColumns.size(), 2u);
    // A column takes 16 levels and its root, so 20 levels make 17 blocks and then 4 + 1.
    ASSERT_EQ(list->mColumns[0].size(), 17u);
    ASSERT_EQ(list->mColumns[1].size(), 5u);
    MenuBlock* root0 = list->mColumns[0][0];
    MenuBlock* root1 = list->mColumns[1][0];
    EXPECT_EQ(root1->mID, 0);
    // The second root is static and has no parent. It stands on its own, 26.4 to the right of the
    // first, and does not hang from the last block of the first column.
    EXPECT_TRUE(root1->mIsStatic);
    EXPECT_EQ(root1->mParent, nullptr);
    EXPECT_FLOAT_EQ(root1->mDerivedPosition.X, root0->mDerivedPosition.X + 26.4f);
    EXPECT_FLOAT_EQ(root1->mDerivedPosition.Y, root0->mDerivedPosition.Y);
    // Ids count on through the pack: the first column ends with 16 and this block is 17, while
    // both roots have 0.
    EXPECT_EQ(list->mColumns[1][1]->mID, 17);
    EXPECT_EQ(list->mColumns[1][1]->mParent, root1);

    frames(300);
    // The second column hangs below its root instead of falling away.
    for (std::size_t i = 1; i < list->mColumns[1].size(); ++i) {
        MenuBlock* b = list->mColumns[1][i];
        // Comes before the comparisons because they mean nothing once a position is NaN or
        // infinite.
        ASSERT_TRUE(b->hasFinitePositions());
        EXPECT_LT(b->mDerivedPosition.Y, b->mParent->mDerivedPosition.Y);
        // Allows ten units a block: the fourth may be at most 40 below its root. A chain that had
        // come loose would be far lower after 300 frames.
        EXPECT_GT(b->mDerivedPosition.Y, root1->mDerivedPosition.Y - 10.0f * static_cast<float>(i));
        EXPECT_NEAR(b->mDerivedPosition.X, root1->mDerivedPosition.X, 2.0f);
    }
}

TEST_F(LevelListTest, ButtonsFollowTheBlocksReplayFirst)
{
    pack("p", true);
    level("a.scene", "p", 1);
    level("b.scene", "p", 2);
    savedReplay("a.scene", "1", true);
    // Not to be watched until its files are back: no button.
    savedReplay("b.scene", "2", false);
    Screen_LevelList* list = open("p");
    frames(2);

    // Replay buttons take the first widget ids and leaderboard buttons go on after them. With one
    // replay to watch, that is 0 for the replay and 1 and 2 for the leaderboards. These match the
    // block ids 1 and 2 here only because there is exactly one replay button, so use the maps and
    // not the numbers to get from a button to its block.
    ASSERT_EQ(list->mReplayButtons.size(), 1u);
    EXPECT_EQ(list->mReplayButtons.at(0), levelBlock(list, 1));
    ASSERT_EQ(list->mLeaderboardButtons.size(), 2u);
    EXPECT_EQ(list->mLeaderboardButtons.at(1), levelBlock(list, 1));
    EXPECT_EQ(list->mLeaderboardButtons.at(2), levelBlock(list, 2));
    ASSERT_NE(list->mWidgetMgr->getWidget(Screen_LevelList::kBackButtonId), nullptr);
    // Each sits on its block.
    const Vector2 expected = list->_worldToScreen(levelBlock(list, 2)->mDerivedPosition + Vector2(9.6f, 0.0f));
    // Widget 2 is the leaderboard button of the second block. It belongs 9.6 world units right of
    // the block's centre, and a pixel is allowed for rounding.
    const Vector2 at = list->mWidgetMgr->getWidget(2)->getPosition();
    EXPECT_NEAR(at.X, expected.X, 1.0f);
    EXPECT_NEAR(at.Y, expected.Y, 1.0f);

    // The leaderboard gets the level and its caption, and leads back here.
    const std::string caption = levelBlock(list, 2)->mText;
    // The caption was copied before this tap, because the list and its blocks are no longer on the
    // stack two frames later.
    tapWidget(2);
    frames(2);
    auto* board = dynamic_cast<Plonko::Screen_LevelLeaderboards*>(ScreenManager::peekTop());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->mLevelKey, "b.scene");
    EXPECT_EQ(board->mLevelDisplayName, caption);
    EXPECT_TRUE(board->mBackToLevelList);
    // The leaderboard replaces the list instead of lying on it. The way back therefore depends on
    // mBackToLevelList and not on a screen waiting underneath.
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}

TEST_F(LevelListTest, TheReplayButtonOpensTheBrowserFromItsBlock)
{
    pack("p", true);
    // 25 s is worth three stars, which gives the block the colour that the replay browser's root
    // has to take over further down.
    level("a.scene", "p", 1, 25000, 1);
    savedReplay("a.scene", "1", true);
    Screen_LevelList* list = open("p");
    frames(30);
    MenuBlock* block = levelBlock(list, 1);
    // Position and caption are copied now, as the block may be gone once the browser is open.
    const Vector2 position = block->mDerivedPosition;
    const std::string caption = block->mText;
    // Id 0 is the only replay button. The tap leaves the block's position and colour in the static
    // menu settings, from which the next screen's root starts, so the browser seems to grow out of
    // the block that was tapped.
    tapWidget(0);
    // The block still swings a little during the tap's frames.
    EXPECT_NEAR(GameSettings::BlockMenuRootPosition.X, position.X, 0.2f);
    EXPECT_NEAR(GameSettings::BlockMenuRootPosition.Y, position.Y, 0.2f);
    EXPECT_EQ(GameSettings::BlockMenuRootColor, QuivoConstant::MenuBlockLevelPack3Star);
    frames(2);
    ASSERT_NE(dynamic_cast<Plonko::Screen_ReplayList*>(ScreenManager::peekTop()), nullptr);
    // The browser is told its level through static members: the file name to look for and the
    // caption to show.
    EXPECT_EQ(Plonko::Screen_ReplayList::mWhereComponent, "a.scene");
    EXPECT_EQ(Plonko::Screen_ReplayList::mLevelName, caption);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}

TEST_F(LevelListTest, BackLeadsToTheMainMenuAlone)
{
    pack("p", true);
    level("a.scene", "p", 1);
    // An extra screen under the list. Back must clear it away too, which a plain pop of the list
    // would not do.
    pushScreen(new StubScreen(50));
    open("p");
    tapWidget(Screen_LevelList::kBackButtonId);
    frames(2);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Plonko::SID_MAIN_MENU});
}

TEST_F(LevelListTest, ADoubleTapStartsOneLevel)
{
    pack("p", true);
    level("intro_first_roll.scene", "p", 1);
    level("intro_little_hill.scene", "p", 2);
    Screen_LevelList* list = open("p");
    frames(120);
    mSounds->take();
    // Aimed five units left of the centre, away from the stars and the buttons, which sit on the
    // right half of a block.
    const Vector2 a = list->_worldToScreen(levelBlock(list, 1)->mDerivedPosition - Vector2(5.0f, 0.0f));
    const Vector2 b = list->_worldToScreen(levelBlock(list, 2)->mDerivedPosition - Vector2(5.0f, 0.0f));
    // Both taps are made without a frame between them, so the second arrives while the change of
    // screens asked for by the first is still only queued. It must add nothing to the queue and
    // must not change the chosen level.
    touchDown(a);
    touchUp(a);
    touchDown(b);
    touchUp(b);
    // One replacement of the stack: a pop of everything and the loading screen.
    EXPECT_EQ(ScreenManager::getPrepCount(), 2u);
    EXPECT_NE(ScreenManager::getPrepScreenWithName(Plonko::SID_LOADING), nullptr);
    EXPECT_EQ(GameSettings::SelectedLevel, "intro_first_roll.scene");
    EXPECT_EQ(GameSettings::LaunchedGameplayFromScreen, 1);

    // The loading screen hands over to the game and the countdown.
    const auto handedOver = [] {
        // True once the loading screen is gone and two screens are left. The count alone would not
        // do, as the loading screen might be one of the two.
        return ScreenManager::getScreenWithName(Plonko::Screen_Loading::kScreenId) == nullptr &&
               ScreenManager::getScreenCount() == 2;
    };
    ASSERT_TRUE(framesUntil(handedOver, 600));
    // Index 0 is the bottom of the stack, so the countdown lies over the game.
    EXPECT_EQ(ScreenManager::getScreenAt(0)->getName(), 3u);
    EXPECT_EQ(ScreenManager::getScreenAt(1)->getName(), 13u);
}

TEST_F(LevelListTest, GoPlayLevelPreparesTheSettingsAndTheBestTimeGhost)
{
    pack("p", true);
    level("a.scene", "p", 1);
    GameSettings::UserName = "Tester";
    // These values are set to the opposite of what a normal start needs, to show that
    // goPlayLevel() resets them itself, the leftover ghost included.
    GameSettings::PlayingReplay = true;
    GameSettings::PlayingAll = true;
    GameSettings::IsRacingFriendGhost = true;
    GameSettings::GhostCarsToLoad.push_back(Plonko::GhostCarDescription());

    std::string file = "a.scene";
    // The second argument becomes IgnoreScoring. The third says that the caller has chosen the
    // ghosts itself, so they are neither cleared nor replaced.
    Screen_LevelList::goPlayLevel(file, true, false);
    EXPECT_FALSE(GameSettings::PlayingReplay);
    EXPECT_FALSE(GameSettings::PlayingAll);
    EXPECT_FALSE(GameSettings::IsRacingFriendGhost);
    EXPECT_TRUE(GameSettings::IgnoreScoring);
    EXPECT_TRUE(GameSettings::FreshLevelLoad);
    EXPECT_EQ(GameSettings::SelectedLevel, "a.scene");
    EXPECT_EQ(GameSettings::SelectedLevelName, GameSettings::getLevelName("a.scene"));
    EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty()) << "no ghost file";

    // The player's own ghost is found by name: the level file without ".scene", with ".carreplay"
    // added, in GhostReplays.
    const std::string ghost = userPath("GhostReplays/a.carreplay");
    std::ofstream(ghost) << "ghost";
    Screen_LevelList::goPlayLevel(file, false, false);
    EXPECT_FALSE(GameSettings::IgnoreScoring);
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    EXPECT_TRUE(GameSettings::GhostCarsToLoad[0].mLocal);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, ghost);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mName, "Tester");

    // A caller's own ghosts stay.
    Plonko::GhostCarDescription friendGhost;
    // Marked as not local so that it can be told from the player's own ghost. The file a.carreplay
    // still exists, so only the third argument keeps it from being loaded in place of this one.
    friendGhost.mLocal = false;
    GameSettings::GhostCarsToLoad.assign(1, friendGhost);
    Screen_LevelList::goPlayLevel(file, false, true);
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    EXPECT_FALSE(GameSettings::GhostCarsToLoad[0].mLocal);

    // The stack becomes the loading screen of the game and its countdown.
    frame();
    // goPlayLevel() has been called three times without a frame between, and one loading screen is
    // left.
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Plonko::SID_LOADING});
}

// A keep-aside of the level's ghost cut short after its replay went leaves
// files no ghost reader looks at (the manifest, a companion that could not be
// moved): going to play the level keeps them aside with their bytes. A write
// cut short after its manifest is finished instead, and the ghost races.
TEST_F(LevelListTest, GoPlayLevelFinishesWhatAKeepAsideOfItsGhostLeft)
{
    pack("p", true);
    level("a.scene", "p", 1);
    const std::string base = userPath("GhostReplays/a");
    std::string file = "a.scene";

    // Writes a whole set: the replay, its companion .carinfo and the manifest a.ghostset, which
    // records the set.
    Plonko::GhostFileSet::write(base, {{".carreplay", std::string(300, 'r')}, {".carinfo", "car.car"}});
    // Moving the replay away by hand makes the state of a keep-aside that stopped after its first
    // file. The companion then gets other bytes, so it no longer fits the manifest either.
    std::filesystem::rename(base + ".carreplay", base + ".carreplay.backup-1");
    std::ofstream(base + ".carinfo") << "another car";
    // Read before goPlayLevel() runs: the names and bytes that must turn up again, unchanged,
    // under their backup names.
    const std::map<std::string, std::string> left = {
        {"a.carinfo", "another car"},
        {"a.ghostset", TestSupport::regularFilesIn(userPath("GhostReplays"))["a.ghostset"]}};
    Screen_LevelList::goPlayLevel(file, false, false);
    EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty());
    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : TestSupport::regularFilesIn(userPath("GhostReplays"))) {
        // The part before ".backup-" is the old name, so "a.carinfo.backup-1" is filed as
        // "a.carinfo" whatever number it got. A name without that part means a file was left where
        // it was. The replay's backup is passed over because the test itself made it.
        const std::size_t at = name.find(".backup-");
        if (at == std::string::npos) {
            ADD_FAILURE() << name << " stayed";
        } else if (name.compare(0, at, "a.carreplay") != 0) {
            kept[name.substr(0, at)] = bytes;
        }
    }
    EXPECT_EQ(kept, left);

    // A write cut short after its manifest: only the staged copies are there.
    std::filesystem::remove_all(userPath("GhostReplays"));
    // The folder starts empty, so nothing of the first half can be taken for part of this set.
    std::filesystem::create_directory(userPath("GhostReplays"));
    Plonko::GhostFileSet::write(base, {{".carreplay", std::string(300, 'r')}, {".carinfo", "car.car"}});
    // The manifest is in place but the replay still has its staged name, ".next". As the manifest
    // already stands for the new set, going forward is right here, while the first half had to put
    // its files aside.
    std::filesystem::rename(base + ".carreplay", base + ".carreplay.next");
    Screen_LevelList::goPlayLevel(file, false, false);
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    // The ghost is loaded under its final name, so the staged copy was moved into place before the
    // settings were filled.
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, base + ".carreplay");
    EXPECT_TRUE(Plonko::GhostFileSet::settle(base));
}

TEST_F(LevelListTest, ThePlayThroughPicksByItsRules)
{
    struct Lvl {
        const char* file;
        const char* pack;
        int difficulty, best, finished, secrets;
    };
    // A case passes when the level picked is any one of started. An empty set means that the call
    // must return false and choose nothing.
    struct Case {
        const char* what;
        bool secondUnlocked;
        std::vector<Lvl> levels;
        const char* after; // the level just played
        std::set<std::string> started; // empty: none
    };
    const int three = 25000; // three stars
    // The numbered cases test rules that are tried in turn, so each table leaves nothing for the
    // rules before it. In case 1 the unfinished a2 is easier than a3, yet a3 wins because its
    // secret has not been found either. The locked b1 would suit rule 1 in all five, so picking it
    // would show that locked packs are not left out. In the cases with a level just played, only
    // its successor counts; b2 is stored before b1 to show that the next pack starts with its
    // easiest level.
    const std::vector<Case> cases = {
        {"1: unplayed without secret", false,
         {{"a1", "a", 1, three, 1, 1}, {"a2", "a", 2, 0, 0, 1}, {"a3", "a", 3, 0, 0, 0}, {"b1", "b", 1, 0, 0, 0}},
         "", {"a3"}},
        {"2: unfinished", false,
         {{"a1", "a", 1, three, 1, 1}, {"a2", "a", 2, 0, 0, 1}, {"b1", "b", 1, 0, 0, 0}}, "", {"a2"}},
        {"3: without three stars", false,
         {{"a1", "a", 1, three, 1, 1}, {"a2", "a", 2, 50000, 1, 1}, {"b1", "b", 1, 0, 0, 0}}, "", {"a2"}},
        {"4: secret not found", false,
         {{"a1", "a", 1, three, 1, 1}, {"a2", "a", 2, three, 1, 0}, {"b1", "b", 1, 0, 0, 0}}, "", {"a2"}},
        {"5: random, unlocked packs only", false,
         {{"a1", "a", 1, three, 1, 1}, {"a2", "a", 2, three, 1, 1}, {"b1", "b", 1, 0, 0, 0}}, "", {"a1", "a2"}},
        {"1 reaches an unlocked second pack", true,
         {{"a1", "a", 1, three, 1, 1}, {"b2", "b", 2, 0, 0, 0}, {"b1", "b", 1, 0, 0, 1}}, "", {"b2"}},
        {"next in the pack", false, {{"a1", "a", 1, 0, 0, 0}, {"a2", "a", 2, 0, 0, 0}}, "a1", {"a2"}},
        {"after the pack, next pack locked", false,
         {{"a1", "a", 1, 0, 0, 0}, {"a2", "a", 2, 0, 0, 0}, {"b1", "b", 1, 0, 0, 0}}, "a2", {}},
        {"after the pack, next pack unlocked", true,
         {{"a1", "a", 1, 0, 0, 0}, {"a2", "a", 2, 0, 0, 0}, {"b2", "b", 2, 0, 0, 0}, {"b1", "b", 1, 0, 0, 0}}, "a2",
         {"b1"}},
        {"after the last pack", true, {{"a1", "a", 1, 0, 0, 0}, {"b1", "b", 1, 0, 0, 0}}, "b1", {}},
        {"an unknown level", true, {{"a1", "a", 1, 0, 0, 0}}, "zz", {}},
    };
    for (const Case& c : cases) {
        // Every case starts from empty tables, as the file names a1, a2 and b1 come back in nearly
        // all of them.
        mDatabase->exec("DELETE FROM LevelInfo");
        mDatabase->exec("DELETE FROM LevelPackInfo");
        pack("a", true);
        pack("b", c.secondUnlocked);
        for (const Lvl& l : c.levels) {
            level(std::string(l.file) + ".scene", l.pack, l.difficulty, l.best, l.finished, l.secrets);
        }
        // The ending is added only to a real name, so that no level is not turned into a file
        // called ".scene".
        const std::string after = *c.after != '\0' ? std::string(c.after) + ".scene" : "";
        // The random rule is drawn several times.
        for (int draw = 0; draw < (c.started.size() > 1 ? 12 : 1); ++draw) {
            // Cleared for each draw, so that a level left from the draw before cannot pass for a
            // new choice, and so that a call which starts nothing can be seen to leave it empty.
            GameSettings::SelectedLevel.clear();
            const bool started = Screen_LevelList::goPlayNextPlaythroughLevel(after);
            EXPECT_EQ(started, !c.started.empty()) << c.what;
            if (c.started.empty()) {
                EXPECT_EQ(GameSettings::SelectedLevel, "") << c.what;
            } else {
                const std::string picked = GameSettings::SelectedLevel;
                // Cuts the ending off again, "a3.scene" to "a3". Each draw only has to fall inside
                // the set; the test does not ask that every member turns up within the twelve.
                EXPECT_EQ(c.started.count(picked.substr(0, picked.find('.'))), 1u) << c.what << ": " << picked;
            }
            // Takes away the screens of the level just started before the next draw or case
            // begins.
            emptyStack();
        }
    }
}

} // namespace

} // namespace Screen_LevelListTests
