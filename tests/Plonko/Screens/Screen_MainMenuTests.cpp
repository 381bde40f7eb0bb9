// The main menu: columns from the menu table, pack blocks with progress and
// locks, the unlock queue, and what each block does when tapped.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "ScreenHarness.h"

#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"

namespace Screen_MainMenuTests {

using namespace Plonko;
using Orvane::ScreenManager;
using Orvane::Vector2;
using MenuBlock = Screen_MenuBase::MenuBlock;

namespace {

// Tests built on this fixture write rows into the fixture database, open the real menu over them,
// and then read its members, draw it or call _buttonTouched directly. The menu reads its tables as
// it opens, so rows and platform answers have to be in place before open() is called. Sounds and
// platform messages are recorded by the harness and cleared just before a tap whose effects are
// counted. Camera position, game settings and the level list's pack name are static, so they
// outlive a test and are set again where a test depends on them.
class MainMenuTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use mDatabase.
        ScreenHarness::SetUp();
        // Emptied tables let a test count on its own rows alone: column counts, star totals and
        // the unlock queue would all shift with rows left from the fixture's data.
        for (const char* table : {"MainMenuInfo", "LevelInfo", "LevelPackInfo"})
            mDatabase->exec(std::string("DELETE FROM ") + table);
        // Both this flag and the camera position are static. They are put back here because a test
        // may leave them changed, as the last one does when it moves the camera to column 8.
        Screen_MainMenu::mFirstLaunch = false;
        Screen_MenuBase::mCamPos = Vector2(0.0f, -5.0f);
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
    }

    // Adds one block to the menu table. The name is a text key and not the caption itself. A null
    // data or colour leaves that field out of the row, which is how a test gets a block with no
    // colour of its own; passing an empty string would store a value instead.
    void menuRow(int column, int priority, int id, const std::string& name, const char* data = nullptr,
                 const char* colour = nullptr)
    {
        PlonkoTest::FixtureDatabase::Row row = {{"Column", std::to_string(column)},
                                                {"Priority", std::to_string(priority)},
                                                {"ID", std::to_string(id)},
                                                {"Name", name}};
        if (data != nullptr) row.emplace_back("Data", data);
        if (colour != nullptr) row.emplace_back("Color", colour);
        mDatabase->row("MainMenuInfo", row);
    }
    // Adds a pack without levels. Levels are tied to it by repeating the pack's name in
    // mDatabase->level(), so the two spellings must match exactly.
    void pack(const std::string& name, int starsRequired, bool unlocked)
    {
        mDatabase->row("LevelPackInfo", {{"PackName", name},
                                         {"StarsRequired", std::to_string(starsRequired)},
                                         {"Unlocked", unlocked ? "1" : "0"}});
    }
    // A level won with three stars (best 20 s against 30 s).
    void threeStarLevel(const std::string& file, const std::string& packName)
    {
        // The third argument is the best time in milliseconds and the last one marks the level
        // finished. Elsewhere in these tests 40000 gives two stars, 50000 gives one, and 0 with 0
        // is a level not yet finished.
        mDatabase->level(file, packName, 20000, 1);
    }

    // Puts a new menu on the stack and runs one frame, so the columns can be inspected on return.
    // The push is only prepared by the first call and takes effect at the flush. The tests never
    // delete the returned pointer, and they must not use it once the menu has been replaced on the
    // stack.
    Screen_MainMenu* open()
    {
        auto* menu = new Screen_MainMenu();
        ScreenManager::prepPushScreen(menu);
        ScreenManager::flushPrepScreens();
        frame();
        return menu;
    }

    // Captions in block order, so comparing the result checks the order and the number of blocks
    // as well as the words. Blocks hold the looked-up text, so expected values go through text()
    // and not the bare key.
    static std::vector<std::string> texts(const std::vector<MenuBlock*>& column)
    {
        std::vector<std::string> out;
        for (const MenuBlock* b : column) out.push_back(b->mText);
        return out;
    }
    static std::string text(const char* key) { return Orvane::TextManager::getString(key); }
    static Orvane::Color colourOf(const MenuBlock* b) { return b->mColor; }
};

// Compares channel by channel, so a failure shows which of the four differs, with `what` naming
// the case.
void expectColour(const Orvane::Color& actual, const Orvane::Color& expected, const char* what)
{
    EXPECT_EQ(actual.R, expected.R) << what;
    EXPECT_EQ(actual.G, expected.G) << what;
    EXPECT_EQ(actual.B, expected.B) << what;
    EXPECT_EQ(actual.A, expected.A) << what;
}

TEST_F(MainMenuTest, AMenuTableAnotherProgramHoldsIsReadOnceItLetsGo)
{
    // Another program holds the progress database from reads and writes as
    // the menu opens (as after a level end it held): the menu has nothing to
    // show, and is read again until it has, whenever the program lets go.
    menuRow(0, 9, 0, "MENU_PLAY");
    // A second column makes the later count of 2 show that the whole table was read, not just its
    // first column.
    menuRow(1, 5, 0, "MENU_NEWS");
    // A second connection to the same file stands in for the other program: SQLite's locks work
    // between connections, so one process is enough.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mDatabase->path().c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading while the database uses a
    // rollback journal; in WAL mode readers would still get in and the menu would fill at once.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; SELECT COUNT(*) FROM MainMenuInfo", nullptr, nullptr, nullptr),
              SQLITE_OK);
    Screen_MainMenu* menu = open();
    EXPECT_TRUE(menu->mColumns.empty()) << "read under the other program's lock";
    // A long wait under the lock shows that repeated reads neither fill the menu partly nor give
    // up, since the same menu must still recover below.
    frames(300);
    EXPECT_TRUE(menu->mColumns.empty()) << "still held";
    // Rolling back ends the transaction without changing a row, and that is what lets the menu's
    // next read through.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The re-read has to happen within these 150 frames, so a longer pause between attempts in the
    // menu would fail here.
    frames(150);
    // An assertion and not an expectation, because the next line indexes column 0.
    ASSERT_EQ(menu->mColumns.size(), 2u) << "the menu was not read again once the database was let go";
    EXPECT_EQ(texts(menu->mColumns[0]), (std::vector<std::string>{text("MENU_PLAY")}));
    // The same object is still on top, so the menu recovered in place and no other screen was put
    // over it.
    EXPECT_EQ(ScreenManager::peekTop(), menu);
}

TEST_F(MainMenuTest, ColumnsComeFromTheTableByPriorityUntilOneIsEmpty)
{
    // Priorities go in as 1, 9, 5 and must come out as 9, 5, 1, so insertion order cannot pass for
    // sorting.
    menuRow(0, 1, 0, "MENU_OPTIONS");
    menuRow(0, 9, -1, "MENU_TITLE_PLAY");
    menuRow(0, 5, 0, "MENU_PLAY", nullptr, "255 0 0");
    // "1 2" is too short to hold three colour numbers, so the block falls back to the standard
    // colour, just as one without a colour does. "255 0 0" above is complete and gets an alpha of
    // 255.
    menuRow(1, 3, 0, "MENU_NEWS", nullptr, "1 2");
    // Column 2 holds only a log-out row, which is not made while logged out:
    // the menu ends there and column 3 is never read.
    menuRow(2, 1, 15, "MENU_SOCIAL_LOGOUT");
    menuRow(3, 1, 0, "MENU_GARAGE");
    Screen_MainMenu* menu = open();

    ASSERT_EQ(menu->mColumns.size(), 2u);
    // Guards the call to back() on the next line, which needs at least one logged problem.
    ASSERT_FALSE(loggedProblems().empty());
    EXPECT_NE(loggedProblems().back().find("the menu table has 2 columns; the menu reads 8"), std::string::npos)
        << "a short table is said and read no further";
    EXPECT_EQ(texts(menu->mColumns[0]),
              (std::vector<std::string>{text("MENU_TITLE_PLAY"), text("MENU_PLAY"), text("MENU_OPTIONS")}));
    EXPECT_EQ(texts(menu->mColumns[1]), (std::vector<std::string>{text("MENU_NEWS")}));
    EXPECT_EQ(menu->mColumns[0][0]->mID, 0) << "a decoration is made fixed and then acts as a plain block";
    // Columns stand 30 units apart, so column 0 has its top block at X 0 and column 1 at X 30. The
    // tight tolerance works because these top blocks are fixed and do not swing.
    EXPECT_NEAR(menu->mColumns[0][0]->mDerivedPosition.X, 0.0f, 1e-3f);
    EXPECT_NEAR(menu->mColumns[1][0]->mDerivedPosition.X, 30.0f, 1e-3f);
    EXPECT_NEAR(menu->mColumns[0][0]->mDerivedPosition.Y, 0.0f, 1e-3f);
    // World Y grows upwards, so a smaller Y means the second block hangs below the first.
    EXPECT_LT(menu->mColumns[0][1]->mDerivedPosition.Y, menu->mColumns[0][0]->mDerivedPosition.Y);

    expectColour(colourOf(menu->mColumns[0][0]), QuivoConstant::MenuBlockStandardLevelColor, "NULL colour");
    expectColour(colourOf(menu->mColumns[0][1]), Orvane::Color(255, 0, 0, 255), "255 0 0");
    expectColour(colourOf(menu->mColumns[1][0]), QuivoConstant::MenuBlockStandardLevelColor, "three characters");

    // Logged in, the log-out block is made and column 3 follows.
    menu->mFacebookLoggedIn = true;
    // This flag makes the next frame build the columns again from the table. Blocks are looked up
    // afresh after it, since pointers taken before the rebuild may no longer be valid.
    menu->mReloadBlocks = true;
    frame();
    // Column 2 now has a block, so reading no longer stops there: columns 0 to 3 give 4, including
    // the MENU_GARAGE row that was passed over before.
    ASSERT_EQ(menu->mColumns.size(), 4u);
    EXPECT_EQ(menu->mColumns[2][0]->mID, Screen_MainMenu::BA_SOCIAL_LOGOUT);
}

// The progress card has no lock to leave room for: its caption's ink is
// centred across the card (read back from the drawn frame, above the card's
// middle where the star line does not reach).
TEST_F(MainMenuTest, TheProgressCaptionIsCentredOnItsCard)
{
    menuRow(0, 10, Screen_MainMenu::BA_PROGRESS, "MENU_PROGRESS", "InBundle=1");
    Screen_MainMenu* menu = open();
    frames(30);
    ASSERT_EQ(menu->mColumns.size(), 1u);
    const MenuBlock* block = menu->mColumns[0][0];
    // Screen Y runs down while world Y runs up, so the box's minimum corner is not the top left
    // one on screen. Taking min and max of both corners gives the edges whichever way round they
    // come.
    const Vector2 a = menu->_worldToScreen(block->mAABB.Min);
    const Vector2 b = menu->_worldToScreen(block->mAABB.Max);
    const float left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const float top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    ASSERT_GT(right - left, 40.0f) << "the card is in view";
    const float middle = menu->_blockPointToScreen(block, Vector2(0.0f, 0.0f)).Y;
    double sumX = 0.0;
    int count = 0;
    // The scan starts a fifth of the way down the card, stops at its middle and leaves out 8
    // percent at either side. A card from x 100 to 300 is searched from about 116 to 284, which
    // keeps its outer edges out of the average.
    for (int y = static_cast<int>(top + 0.2f * (bottom - top)); y < static_cast<int>(middle); ++y) {
        for (int x = static_cast<int>(left + 0.08f * (right - left)); x < static_cast<int>(right - 0.08f * (right - left)); ++x) {
            const Orvane::Color c = pixel(x, y);
            // A pixel counts as ink when all three channels are dark, so a strongly coloured pixel
            // is left out even if two of its channels are low.
            if (c.R < 90 && c.G < 90 && c.B < 90) {
                sumX += x;
                ++count;
            }
        }
    }
    // Besides proving there is a caption, this keeps the division below from running on a count of
    // zero.
    ASSERT_GT(count, 20) << "the caption is drawn";
    // The mean x of the ink is compared with the card's middle. The slack is 4 percent of the
    // width, or 8 pixels on a card 200 wide, because letters do not spread their ink evenly.
    EXPECT_NEAR(sumX / count, (left + right) / 2.0f, 0.04f * (right - left));
}

TEST_F(MainMenuTest, PackBlocksTakeTheirProgressColourAndLockedOnesWhoseStarsAreMetQueue)
{
    pack("done", 0, true);
    threeStarLevel("d1.scene", "done");
    pack("half", 0, true);
    threeStarLevel("h1.scene", "half");
    // An unfinished level beside a finished one puts this pack at 1 of 2 finished with 3 stars, so
    // it earns neither of the two special colours.
    mDatabase->level("h2.scene", "half", 0, 0);
    pack("empty", 0, true);
    pack("finished", 0, true);
    mDatabase->level("f1.scene", "finished", 50000, 1); // one star, finished
    pack("ready", 6, false);                             // 6 stars needed, 6 won
    // The levels won above bring 3 stars from d1, 3 from h1 and 1 from f1. That covers the 6 asked
    // by "ready" but not the 20 asked here, so just one of the two locked packs may queue.
    pack("far", 20, false);
    for (const char* name : {"done", "half", "empty", "finished", "ready", "far"}) menuRow(0, 0, 12, name, name);
    // Row ids rise with insertion, so this gives the later rows the higher priority. It must run
    // before the red row is added, or that row's 100 would be overwritten too.
    mDatabase->exec("UPDATE MainMenuInfo SET Priority = rowid");
    // A second block for the pack "far", this time with a colour in the table, to set against the
    // plain one below it.
    menuRow(0, 100, 12, "PACK_RED", "far", "255 0 0");
    Screen_MainMenu* menu = open();

    ASSERT_EQ(menu->mColumns.size(), 1u);
    const std::vector<MenuBlock*>& c = menu->mColumns[0];
    ASSERT_EQ(c.size(), 7u);
    // Highest priority first: the red row, then the packs in reverse order of insertion.
    EXPECT_EQ(c[0]->mData, "far");
    expectColour(c[0]->mColor, Orvane::Color(255, 0, 0, 255), "a table colour wins even on a locked pack");
    // Finds a pack's block by its data. The first block is skipped because it also holds "far" and
    // would otherwise be returned in place of the plain one.
    const auto blockOf = [&](const std::string& data) {
        for (MenuBlock* b : c)
            if (b->mData == data && b != c[0]) return b;
        // The cast gives both returns the type MenuBlock*; a bare nullptr has a type of its own
        // and the lambda's return type could not be deduced.
        return static_cast<MenuBlock*>(nullptr);
    };
    // The colour expected for a locked pack. "ready" is checked against it too: having enough
    // stars queues a pack but does not by itself brighten its block.
    const Orvane::Color dim(75, 76, 61, 255);
    expectColour(blockOf("done")->mColor, QuivoConstant::MenuBlockLevelPack3Star, "all three-starred");
    expectColour(blockOf("empty")->mColor, QuivoConstant::MenuBlockLevelPack3Star, "no levels counts as three-starred");
    expectColour(blockOf("finished")->mColor, QuivoConstant::MenuBlockLevelPackComplete, "all finished");
    expectColour(blockOf("half")->mColor, QuivoConstant::MenuBlockStandardLevelColor, "half done");
    expectColour(blockOf("ready")->mColor, dim, "locked, stars met");
    expectColour(blockOf("far")->mColor, dim, "locked");

    // Progress is kept per block, with the block's pointer as key. Using at() makes a block
    // without an entry fail the test instead of quietly adding an empty one.
    const Screen_MainMenu::LevelListBlockInfo& half = menu->mLevelPackInfo.at(blockOf("half"));
    EXPECT_EQ(half.levelCount, 2);
    EXPECT_EQ(half.finishedCount, 1);
    EXPECT_EQ(half.starCount, 3);
    EXPECT_FALSE(half.locked);
    EXPECT_TRUE(menu->mLevelPackInfo.at(blockOf("far")).locked);
    EXPECT_EQ(menu->mLevelPackInfo.at(blockOf("far")).starsRequired, 20);
    // The whole queue is compared, so a pack already unlocked, one short of stars, or "ready"
    // queued twice would fail.
    EXPECT_EQ(menu->mUnlockQueue, (std::vector<MenuBlock*>{blockOf("ready")}));
}

TEST_F(MainMenuTest, APacksProgressLinesShowItsStarsAndSecretsRightOfTheBlock)
{
    pack("p", 0, true);
    mDatabase->level("p0.scene", "p", 40000, 1); // two stars
    // Eleven unfinished levels bring the pack to 12, so the star line reads out of 12 * 3 = 36 and
    // the secret line out of 12.
    for (int i = 1; i < 12; ++i) mDatabase->level("p" + std::to_string(i) + ".scene", "p", 0, 0);
    menuRow(0, 0, 12, "PACK_P", "p");
    Screen_MainMenu* menu = open();
    frames(30);
    MenuBlock* block = menu->mColumns.at(0).at(0);
    // A plain reference on purpose: the test writes new counts into the menu's own record further
    // down, and the drawing picks them up.
    Screen_MainMenu::LevelListBlockInfo& info = menu->mLevelPackInfo.at(block);
    ASSERT_EQ(info.levelCount, 12);
    ASSERT_EQ(info.starCount, 2);
    ASSERT_EQ(info.secretCount, 0);
    // Points in the block's own units, where Y grows upwards: the secret line at 1.05 lies above
    // the star line at -0.42. Both lines end at X 11.52.
    const Vector2 starAnchor = menu->_blockPointToScreen(block, Vector2(11.52f, -0.42f));
    const Vector2 secretAnchor = menu->_blockPointToScreen(block, Vector2(11.52f, 1.05f));
    // The same frame drawn again with other progress: only what the lines say differs.
    struct State {
        const char* what;
        int stars, secrets;
    };
    std::vector<std::vector<Orvane::Color>> images;
    for (const State& state : {State{"2/36", 2, 0}, State{"3/36", 3, 0}, State{"3/36 and 1/12", 3, 1}}) {
        info.starCount = state.stars;
        info.secretCount = state.secrets;
        // The scene is drawn by hand and not through frame(), so no time passes between the
        // images. A swinging block or moving camera would otherwise show up as a difference.
        context().setScreenProjection();
        context().clear(mClearColor);
        ScreenManager::draw();
        images.push_back(context().readImage(0, 0, kWidth, kHeight));
    }
    // With the anchor off the side of the screen the lines could be cut away, and the comparisons
    // would say nothing about their place.
    ASSERT_GT(starAnchor.X, 0.0f);
    ASSERT_LT(starAnchor.X, static_cast<float>(kWidth));
    struct Box {
        // The limits start inside out, so the first differing pixel sets all four: one at (5, 7)
        // gives 5, 7, 5, 7. With no difference the count stays 0.
        int count = 0, minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
    };
    const auto changes = [&](const std::vector<Orvane::Color>& a, const std::vector<Orvane::Color>& b) {
        Box box;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Orvane::Color& p = a[static_cast<std::size_t>(y * kWidth + x)];
                const Orvane::Color& q = b[static_cast<std::size_t>(y * kWidth + x)];
                // Channel differences summing to 30 or less are ignored, so 10 in each is no
                // change while 31 in one channel is. Alpha is left out.
                if (std::abs(p.R - q.R) + std::abs(p.G - q.G) + std::abs(p.B - q.B) <= 30) continue;
                ++box.count;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
        return box;
    };
    // One more star: only the star line changes, its right edge and top on its anchor.
    const Box stars = changes(images[0], images[1]);
    EXPECT_GT(stars.count, 5);
    EXPECT_LE(stars.maxX, static_cast<int>(starAnchor.X) + 3);
    EXPECT_GE(stars.minX, static_cast<int>(starAnchor.X) - 60) << "the star count sits at the block's right";
    EXPECT_GE(stars.minY, static_cast<int>(starAnchor.Y) - 3);
    EXPECT_LE(stars.maxY, static_cast<int>(starAnchor.Y) + 20);
    // A secret found adds the secret line with its icon above the star line.
    const Box secrets = changes(images[1], images[2]);
    EXPECT_GT(secrets.count, 5);
    EXPECT_LE(secrets.maxX, static_cast<int>(secretAnchor.X) + 3);
    EXPECT_GE(secrets.minX, static_cast<int>(secretAnchor.X) - 60);
    EXPECT_GE(secrets.minY, static_cast<int>(secretAnchor.Y) - 3);
    // Its top must be clearly higher than the star anchor, so the two lines cannot share a row.
    EXPECT_LT(secrets.minY, static_cast<int>(starAnchor.Y) - 3);
}

TEST_F(MainMenuTest, ALockedPackSaysHowManyStarsAreMissing)
{
    pack("won", 0, true);
    // Five levels at three stars make 15, which leaves 20 - 15 = 5 missing for the locked pack;
    // both numbers return in the dialogue's text.
    for (int i = 0; i < 5; ++i) threeStarLevel("w" + std::to_string(i) + ".scene", "won"); // 15 stars
    pack("locked", 20, false);
    menuRow(0, 1, 12, "PACK_CLASSIC", "locked");
    Screen_MainMenu* menu = open();
    // Checked before the tap, so a wrong star total is not mistaken for a wrong message.
    ASSERT_EQ(GameSettings::getTotalStarCount(), 15);
    menu->_buttonTouched(menu->mColumns[0][0]);
    frame();

    // The cast yields null when another screen is on top, including the menu itself, and the
    // assertion then stops the test before the fields are read.
    auto* dialogue = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(dialogue->mLine1, "Locked: 5 more stars to go (20 needed).");
    EXPECT_EQ(dialogue->mLine2, "Win 5 more stars to open this pack.");
    EXPECT_EQ(ScreenManager::getScreenCount(), 2) << "pushed over the menu";
}

TEST_F(MainMenuTest, APackTapOpensItsListOnceAndLaterTapsDoNothing)
{
    pack("open", 0, true);
    menuRow(0, 1, 12, "PACK_INTRODUCTION", "open");
    // This block normally sends the recommend message, as the test of block ids shows, so its
    // silence after the first tap means something.
    menuRow(0, 0, 9, "MENU_RECOMMEND");
    Screen_MainMenu* menu = open();
    frames(3);
    // Whatever was played or sent while opening is dropped, so the counts below belong to the
    // taps.
    mSounds->take();
    mPlatform.clear();
    MenuBlock* packBlock = menu->mColumns[0][0];
    MenuBlock* other = menu->mColumns[0][1];
    menu->_buttonTouched(packBlock);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_MAIN_MENU), 1);
    // The list learns which pack to show from these static fields, so the tap must set them: the
    // stored pack name and the translated caption.
    EXPECT_EQ(Screen_LevelList::mLevelPackName, "open");
    EXPECT_EQ(Screen_LevelList::mLevelPackDisplayName, text("PACK_INTRODUCTION"));
    const std::vector<PlonkoTest::SoundRecorder::Played> played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].group, 1);

    // The list has replaced the stack, but this frame the menu still takes touches.
    menu->_buttonTouched(other);
    menu->_buttonTouched(packBlock);
    // Nothing was cleared since the first tap, so a count that stays at 1 shows that neither later
    // tap was reported.
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_MAIN_MENU), 1);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_SEND_RECOMMEND_EMAIL), 0);
    EXPECT_TRUE(mSounds->take().empty());
    frame();
    // One screen is left, so the list took the menu's place and did not go on top of it. The menu
    // pointer is not used from here on.
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::getScreenAt(0)->getName(), Screen_LevelList::kScreenId);
}

TEST_F(MainMenuTest, EachBlockSendsWhatItsIdSaysAndClicks)
{
    struct Case {
        int id;
        int message; // -1: none beyond the analytics message
    };
    const std::vector<Case> cases = {
        {0, -1},  {2, -1},  {7, QuivoConstant::MID_SHOW_USER_PROFILE}, {8, QuivoConstant::MID_SHOW_NEWS},
        {9, QuivoConstant::MID_SEND_RECOMMEND_EMAIL},
        {10, -1}, {13, QuivoConstant::MID_SHOW_MORE_GAMES}, {14, QuivoConstant::MID_OPEN_URL},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        menuRow(0, 100 - static_cast<int>(i), cases[i].id, "MENU_PLAY", "InBundle=1");
    // Recommend carries the player's own name.
    const std::string oldName = Plonko::GameSettings::UserName;
    // The name is a static setting that other tests share, so the old one is kept and put back at
    // the end.
    Plonko::GameSettings::UserName = "mossy_wheel";
    std::string recommended;
    // The handler copies the text out while the message is being delivered. The cast relies on
    // this id being sent with that message type.
    mPlatform.answer(QuivoConstant::MID_SEND_RECOMMEND_EMAIL, [&recommended](const Orvane::Message& msg) {
        recommended = static_cast<const Plonko::Message_SendRecommendEmail&>(msg).mText;
        return true;
    });
    Screen_MainMenu* menu = open();
    ASSERT_EQ(menu->mColumns[0].size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        MenuBlock* block = menu->mColumns[0][i];
        ASSERT_EQ(block->mID, cases[i].id);
        // Sounds and messages are cleared per block, so one block's output is not counted for the
        // next.
        mSounds->take();
        mPlatform.clear();
        menu->_buttonTouched(block);
        frame();
        EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_MAIN_MENU), 1);
        // The total is checked as well as the id: the analytics message alone makes 1, a block
        // with its own message makes 2, and anything further would fail.
        EXPECT_EQ(mPlatform.requests().size(), cases[i].message < 0 ? 1u : 2u);
        if (cases[i].message >= 0) {
            EXPECT_EQ(mPlatform.count(cases[i].message), 1);
        }
        const std::vector<PlonkoTest::SoundRecorder::Played> played = mSounds->take();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].group, 1);
        EXPECT_EQ(ScreenManager::getScreenCount(), 1) << "no screen comes up";
    }
    EXPECT_EQ(recommended, "mossy_wheel");
    Plonko::GameSettings::UserName = oldName;
}

TEST_F(MainMenuTest, APlayALevelBlockStartsTheLevelItNames)
{
    pack("open", 0, true);
    mDatabase->level("hill.scene", "open", 0, 0);
    menuRow(0, 1, 4, "MENU_PLAY", "hill.scene");
    // The three settings start at the opposite of what is expected, so the checks below can pass
    // only if the tap wrote them.
    Plonko::GameSettings::SelectedLevel.clear();
    Plonko::GameSettings::IgnoreScoring = true;
    Plonko::GameSettings::FreshLevelLoad = false;
    Screen_MainMenu* menu = open();
    mSounds->take();
    menu->_buttonTouched(menu->mColumns[0][0]);
    EXPECT_EQ(mSounds->take().size(), 1u);
    // Read straight after the tap with no frame between, so the settings must be written during
    // the touch itself.
    EXPECT_EQ(Plonko::GameSettings::SelectedLevel, "hill.scene");
    EXPECT_EQ(Plonko::GameSettings::LaunchedGameplayFromScreen, 0);
    EXPECT_FALSE(Plonko::GameSettings::IgnoreScoring) << "a level from the menu counts";
    EXPECT_TRUE(Plonko::GameSettings::FreshLevelLoad);
}

TEST_F(MainMenuTest, BlocksThatLeadToAnotherScreenLeadThere)
{
    struct Case {
        int id;
        // The whole stack expected after the tap: options joins the menu, while the other three
        // leave the loading screen alone on it.
        std::vector<unsigned int> stackAfter;
    };
    const Case cases[] = {
        {Screen_MainMenu::BA_OPTIONS, {SID_MAIN_MENU, SID_OPTIONS}},
        {Screen_MainMenu::BA_ACHIEVEMENTS, {SID_LOADING}},
        {Screen_MainMenu::BA_GARAGE, {SID_LOADING}},
        {Screen_MainMenu::BA_MY_SOUNDS, {SID_LOADING}},
    };
    for (const Case& c : cases) menuRow(0, 100 - c.id, c.id, "MENU_PLAY", "InBundle=1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The tap before this one changed the stack, so every case starts from an empty one with a
        // menu of its own.
        emptyStack();
        Screen_MainMenu* menu = open();
        MenuBlock* block = nullptr;
        // Searched by id, because the column is sorted by priority and need not follow the order
        // of the cases.
        for (MenuBlock* b : menu->mColumns[0]) {
            if (b->mID == c.id) block = b;
        }
        ASSERT_NE(block, nullptr);
        menu->_buttonTouched(block);
        frame();
        EXPECT_EQ(stackIds(), c.stackAfter);
    }
}

TEST_F(MainMenuTest, LoggingOutRebuildsTheMenuWithoutTheLogOutBlock)
{
    // Answers the menu's question about the login state by broadcasting that the player is logged
    // in. It must be registered before the menu opens, or the log-out block would not be made.
    mPlatform.answer(QuivoConstant::MID_SOCIAL_LOGIN_STATE_REQUEST, [](const Orvane::Message&) {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyFacebookLogin(true));
        return true;
    });
    menuRow(0, 2, 0, "MENU_PLAY");
    menuRow(0, 1, 15, "MENU_SOCIAL_LOGOUT");
    Screen_MainMenu* menu = open();
    ASSERT_EQ(menu->mColumns[0].size(), 2u);
    menu->_buttonTouched(menu->mColumns[0][1]);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_SOCIAL_LOGOUT), 1);
    menu->mFacebookLoggedIn = false; // what the platform says after logging out
    // The test does not set mReloadBlocks here, so the rebuild must come from the tap. The login
    // flag is cleared before this frame because the rebuild decides by it whether to make the
    // log-out block.
    frame();
    ASSERT_EQ(menu->mColumns.size(), 1u);
    EXPECT_EQ(texts(menu->mColumns[0]), (std::vector<std::string>{text("MENU_PLAY")}));
}

TEST_F(MainMenuTest, ACaptionBlockPastTheHelpPicturesIsSaidAndDrawsNothing)
{
    // Nine columns of one block each. The eight that the menu expects are ordinary, and the ninth,
    // column 8, gets the id 99.
    for (int c = 0; c < 9; ++c) menuRow(c, 10, c == 8 ? 99 : 0, "MENU_PLAY");
    Screen_MainMenu* menu = open();
    ASSERT_EQ(menu->mColumns.size(), 9u);
    ASSERT_FALSE(loggedProblems().empty());
    EXPECT_NE(loggedProblems().back().find("caption block in column 8"), std::string::npos);
    // Drawn with the camera on it: no read past the captions' table.
    Screen_MenuBase::mCamPos.X = menu->mColumns[8][0]->mDerivedPosition.X;
    // No pixels are compared: the check is that drawing the block in view runs through without a
    // crash.
    frames(3);
}

} // namespace

} // namespace Screen_MainMenuTests
