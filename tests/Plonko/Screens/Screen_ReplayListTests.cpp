// The replay list over fixture databases: the level filter as a bound value
// (names with quotes), newest first and 16 to a column, the bin and camera
// buttons, delete after YES, watching one or all, and its suspend block.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "ScreenHarness.h"

namespace Screen_ReplayListTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_ReplayList;
using MenuBlock = Plonko::Screen_MenuBase::MenuBlock;

// One fixture replay, all as text. Initialisers run id, name, level, date, which is not the column
// order of the insert in save(). The id is both the row's key and the stem of the replay's file
// names.
struct Saved {
    std::string id;
    std::string name;
    std::string level;
    std::string date;
};

class ReplayListTest : public PlonkoTest::ScreenHarness {
protected:
    // The base set-up runs first because the lines below already use mDatabase and userPath(). The
    // filter, title and camera position are statics that outlive a test, so each test starts from
    // known values; an empty mWhereComponent lists every level.
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        Screen_ReplayList::mWhereComponent.clear();
        Screen_ReplayList::mLevelName = "Playground";
        Plonko::Screen_MenuBase::mCamPos = Vector2(0.0f, -10.0f);
        GameSettings::BlockMenuRootPosition = Vector2(0.0f, 0.0f);
        // Empties the table but keeps it, so a list holds only the rows its own test saves.
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        fs::create_directories(userPath("Replays"));
    }
    // mReplays dies with the fixture, so the static pointer to it must not outlast the test. The
    // play flags are reset as well, since the watching tests leave them true.
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::ReplayManager = nullptr;
        GameSettings::PlayingReplay = false;
        GameSettings::PlayingAll = false;
        Screen_ReplayList::mWhereComponent.clear();
    }

    // A row and its files (the ".replay" of the given size).
    void save(const Saved& s, std::size_t replayBytes = 100)
    {
        mDatabase->row("SavedReplaysInfo",
                       {{"Name", s.name}, {"ID", s.id}, {"LevelName", s.level}, {"CreationDate", s.date}});
        // Only the size of the ".replay" matters to these tests; the contents are filler. A failed
        // ASSERT here leaves save() but not the calling test, which carries on with the failure
        // recorded.
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(file(s.id, ".replay"), std::string(replayBytes, 'r')));
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(file(s.id, ".carreplay"), "c"));
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(file(s.id, ".carinfo"), "i"));
    }
    // The kind brings its own dot: file("2", ".replay") is userPath("Replays/2.replay").
    std::string file(const std::string& id, const char* kind) const { return userPath("Replays/" + id + kind); }

    // Pads the minute to two digits so that text order is also time order: date(3) ends in
    // "10:03:00" and sorts before "10:16:00". This holds for minutes 0 to 59.
    static std::string date(int minute)
    {
        return "2026-01-01 10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00";
    }

    // Set the static filter and title before calling this, as the list is built from them. The
    // push is only queued until the flush, and the frame then lets the list enter, so its columns
    // and buttons can be checked on return. Tests must not delete the pointer or use it after
    // emptyStack().
    Screen_ReplayList* show()
    {
        auto* list = new Screen_ReplayList();
        ScreenManager::prepPushScreen(list);
        ScreenManager::flushPrepScreens();
        frame();
        return list;
    }

    // The replay blocks' titles, column by column.
    static std::vector<std::vector<std::string>> titles(const Screen_ReplayList& list)
    {
        // Headers are dropped but columns are not, so the outer index matches mColumns. In the
        // first column the inner index is one less: titles()[0][0] is mColumns[0][1].
        std::vector<std::vector<std::string>> out;
        for (const auto& column : list.mColumns) {
            out.emplace_back();
            for (const MenuBlock* block : column) {
                if (block->mID != MenuBlock::HeaderID) out.back().push_back(block->mText);
            }
        }
        return out;
    }

    // GameSettings::ReplayManager points here for the length of one test.
    Orvane::ReplayManager mReplays;
};

TEST_F(ReplayListTest, TheLevelFilterIsAValueAndNamesMayHoldQuotes)
{
    // The apostrophe in the level would end a quoted SQL literal early if the filter were pasted
    // into the statement; bound as a value it simply matches rows 1 and 3.
    save({"1", "Bob's run", "it's.scene", date(1)});
    save({"2", "other level", "plain.scene", date(2)});
    save({"3", "\"quoted\" -- and '; DROP TABLE SavedReplaysInfo; --", "it's.scene", date(3)});
    Screen_ReplayList::mWhereComponent = "it's.scene";
    Screen_ReplayList::mLevelName = "It's a level";
    Screen_ReplayList* list = show();
    EXPECT_EQ(list->mColumns[0][0]->mText, "It's a level");
    EXPECT_EQ(list->mColumns[0][0]->mID, MenuBlock::HeaderID);
    // Row 3 comes before row 1 because its date is later; row 2 is of another level and drops out.
    ASSERT_EQ(titles(*list), (std::vector<std::vector<std::string>>{
                                 {"\"quoted\" -- and '; DROP TABLE SavedReplaysInfo; --", "Bob's run"}}));
    EXPECT_EQ(list->mReplayLevels.at(1), "it's.scene");
    // The same replay number is held twice, as text in mData and as an integer in mID.
    EXPECT_EQ(list->mColumns[0][1]->mData, "3");
    EXPECT_EQ(list->mColumns[0][1]->mID, 3);
    EXPECT_EQ(list->mColumns[0][1]->mColor, QuivoConstant::MenuBlockReplayColor);
    // The filter hides rows without removing them, and the table has survived the name that spells
    // out a DROP.
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "3");
    // Two replays of one level: the camera button.
    EXPECT_NE(list->mWatchAllButton, nullptr);
    snapshot("replay_list");

    for (const std::string& line : loggedProblems()) EXPECT_EQ(line.find("Textures/UI"), std::string::npos) << line;

    // Unfiltered: every replay, of two levels, so no camera.
    emptyStack();
    Screen_ReplayList::mWhereComponent.clear();
    list = show();
    EXPECT_EQ(titles(*list)[0].size(), 3u);
    EXPECT_EQ(list->mWatchAllButton, nullptr);
}

TEST_F(ReplayListTest, NewestFirstSixteenToAColumn)
{
    // Seventeen replays of one level, the newest last saved; two share a second.
    for (int i = 1; i <= 17; ++i) save({std::to_string(i), "run " + std::to_string(i), "a.scene", date(i == 17 ? 16 : i)});
    save({"err", "unkeyed", "a.scene", date(30)}); // not a replay number: skipped
    Screen_ReplayList* list = show();
    const auto columns = titles(*list);
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_EQ(columns[0].size(), 16u);
    ASSERT_EQ(columns[1].size(), 1u);
    // The date alone cannot settle this pair, so the later replay number has to go first.
    EXPECT_EQ(columns[0][0], "run 17"); // same second as run 16, saved later
    EXPECT_EQ(columns[0][1], "run 16");
    // Row k of the first column is run 17 - k, so row 15 is run 2 and run 1 spills over. The
    // header does not count towards the sixteen.
    EXPECT_EQ(columns[0][15], "run 2");
    EXPECT_EQ(columns[1][0], "run 1");
    // The seventeenth hangs from nothing: a fixed block at (30, 0).
    const MenuBlock* seventeenth = list->mColumns[1][0];
    EXPECT_EQ(seventeenth->mParent, nullptr);
    EXPECT_NEAR(seventeenth->mDerivedPosition.X, 30.0f, 0.01f);
    EXPECT_NEAR(seventeenth->mDerivedPosition.Y, 0.0f, 0.01f);
    // Bin ids follow the blocks column by column; the camera sits beside the title.
    ASSERT_EQ(list->mDeleteButtons.size(), 17u);
    // Ids count from 0 over the replays alone: 0 to 3 are runs 17, 16, 15 and 14. Id 16 is the
    // first block of the second column, so the count does not restart there.
    EXPECT_EQ(list->mDeleteButtons.at(3)->mText, "run 14");
    EXPECT_EQ(list->mDeleteButtons.at(16)->mText, "run 1");
    ASSERT_NE(list->mWatchAllButton, nullptr);
    frames(2);
    // The expected place is worked out from the header's current position, 9.6 menu units to its
    // right, and then turned into screen coordinates.
    EXPECT_EQ(list->mWatchAllButton->getPosition(),
              list->_worldToScreen(list->mColumns[0][0]->mDerivedPosition + Vector2(9.6f, 0.0f)));
}

TEST_F(ReplayListTest, BinAndCameraButtonsFollowTheRule)
{
    // There is one bin for each row, while the camera needs at least two replays and a single
    // level among them.
    const struct {
        const char* what;
        std::vector<Saved> rows;
        std::size_t bins;
        bool camera;
    } cases[] = {
        {"none", {}, 0, false},
        {"one", {{"1", "a", "x.scene", date(1)}}, 1, false},
        {"two of one level", {{"1", "a", "x.scene", date(1)}, {"2", "b", "x.scene", date(2)}}, 2, true},
        {"two levels", {{"1", "a", "x.scene", date(1)}, {"2", "b", "y.scene", date(2)}}, 2, false},
    };
    for (const auto& c : cases) {
        // The filter stays empty throughout, so rows left from the case before would be listed
        // too.
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        for (const Saved& s : c.rows) save(s);
        Screen_ReplayList* list = show();
        EXPECT_EQ(list->mDeleteButtons.size(), c.bins) << c.what;
        EXPECT_EQ(list->mWatchAllButton != nullptr, c.camera) << c.what;
        // The way back must be there even when the list is empty.
        EXPECT_NE(list->mWidgetMgr->getWidget(Screen_ReplayList::kBackButtonId), nullptr) << c.what;
        // The title is no button.
        list->_buttonTouched(list->mColumns[0][0]);
        // A screen pushed by the touch would only be queued, so a frame has to pass before the top
        // of the stack proves anything.
        frame();
        EXPECT_EQ(ScreenManager::peekTop(), list) << c.what;
        emptyStack();
    }
}

TEST_F(ReplayListTest, DeleteAfterYesTakesRowAndFilesTogether)
{
    save({"1", "keep", "x.scene", date(1)});
    save({"2", "bin me", "x.scene", date(2)});
    // save() writes no ".png", so this replay gets one to show that the delete takes it too.
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(file("2", ".png"), "skin"));
    Screen_ReplayList* list = show();
    // The newer replay has bin 0, which is the widget tapped below.
    ASSERT_EQ(list->mDeleteButtons.at(0)->mText, "bin me");

    // NO deletes nothing.
    tapWidget(0);
    frame();
    ASSERT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
    // The list remembers which replay the question is about while the dialogue is up.
    EXPECT_EQ(list->mPendingDeleteId, 2);
    // In the dialogue widget 1 is YES and widget 2 is NO; these ids are separate from the bin ids
    // of the list beneath.
    tapWidget(2);
    frames(2);
    EXPECT_EQ(ScreenManager::peekTop(), list);
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "2");
    EXPECT_TRUE(fs::exists(file("2", ".replay")));

    // YES takes the row and every file of that replay, and brings a fresh list.
    tapWidget(0);
    frame();
    tapWidget(1);
    frames(2);
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo WHERE ID = '2'"), "0");
    for (const char* kind : {".replay", ".carreplay", ".carinfo", ".png"}) EXPECT_FALSE(fs::exists(file("2", kind))) << kind;
    for (const char* kind : {".replay", ".carreplay", ".carinfo"}) EXPECT_TRUE(fs::exists(file("1", kind))) << kind;
    // The list is looked up again because YES replaces the screen; the old pointer must not be
    // used from here on. A count of 1 shows that neither the dialogue nor the old list is left
    // below.
    auto* fresh = dynamic_cast<Screen_ReplayList*>(ScreenManager::peekTop());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(titles(*fresh), (std::vector<std::vector<std::string>>{{"keep"}}));
}

TEST_F(ReplayListTest, ARowThatCannotBeDeletedKeepsItsFiles)
{
    save({"1", "kept", "x.scene", date(1)});
    // The trigger aborts each delete on this table, so the row stays. The files must then stay
    // too, or the list would offer a replay with nothing behind it.
    mDatabase->exec("CREATE TRIGGER no_delete BEFORE DELETE ON SavedReplaysInfo BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(Screen_ReplayList::deleteSavedReplay(1));
    EXPECT_TRUE(fs::exists(file("1", ".replay")));
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "1");
}

TEST_F(ReplayListTest, WatchingAllPicksTheLargestFileAndRacesTheOthers)
{
    GameSettings::SelectedCar = "8.car";
    // Newest first: 900, 1200, 1200 bytes.
    save({"3", "first", "playground.scene", date(3)}, 900);
    // Ties with replay 1 on size. The first of the largest in list order wins, so replay 2 is the
    // one watched.
    save({"2", "second", "playground.scene", date(2)}, 1200);
    save({"1", "third", "playground.scene", date(1)}, 1200);
    Screen_ReplayList* list = show();
    ASSERT_TRUE(list->goWatchReplayAll());
    EXPECT_TRUE(GameSettings::PlayingReplay);
    EXPECT_TRUE(GameSettings::PlayingAll);
    EXPECT_EQ(GameSettings::SelectedReplay, "2");
    EXPECT_EQ(GameSettings::SelectedLevel, "playground.scene");
    EXPECT_EQ(GameSettings::LaunchedGameplayFromScreen, 2);
    // The ghosts are the remaining replays, still in list order: 3, then 1. They are loaded from
    // the ".carreplay" files, although the choice was made by the size of the ".replay".
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 2u);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, file("3", ".carreplay"));
    EXPECT_EQ(GameSettings::GhostCarsToLoad[1].mFile, file("1", ".carreplay"));
    EXPECT_TRUE(GameSettings::GhostCarsToLoad[0].mLocal);
    frame();
    // The game under the controller (these files are no replays: it says so).
    ASSERT_NE(ScreenManager::getScreenWithName(Plonko::Screen_Game::kScreenId), nullptr);
    EXPECT_NE(ScreenManager::getScreenWithName(Plonko::Screen_ReplayController::kScreenId), nullptr);
}

TEST_F(ReplayListTest, WatchingAllWithoutAnyReplayBytesStartsNothing)
{
    // The rows and files exist but each ".replay" has 0 bytes, so no largest file can be picked
    // and the call returns false with the play flag untouched.
    save({"1", "a", "x.scene", date(1)}, 0);
    save({"2", "b", "x.scene", date(2)}, 0);
    Screen_ReplayList* list = show();
    EXPECT_FALSE(list->goWatchReplayAll());
    frame();
    EXPECT_EQ(ScreenManager::peekTop(), list);
    EXPECT_FALSE(GameSettings::PlayingReplay);
}

TEST_F(ReplayListTest, TappingAReplayWatchesIt)
{
    GameSettings::SelectedCar = "8.car";
    save({"4", "tap me", "playground.scene", date(1)});
    Screen_ReplayList* list = show();
    // Block 0 is the title, so block 1 is the first replay.
    list->_buttonTouched(list->mColumns[0][1]);
    EXPECT_TRUE(GameSettings::PlayingReplay);
    EXPECT_FALSE(GameSettings::PlayingAll);
    EXPECT_EQ(GameSettings::SelectedReplay, "4");
    // The level comes from the replay's own row, as the list is unfiltered here.
    EXPECT_EQ(GameSettings::SelectedLevel, "playground.scene");
    EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty());
    frame();
    EXPECT_NE(ScreenManager::getScreenWithName(Plonko::Screen_ReplayController::kScreenId), nullptr);
}

TEST_F(ReplayListTest, ARestoredSelectionRebuildsAListThatHasAlreadyEntered)
{
    save({"1", "a", "x.scene", date(1)});
    save({"2", "b", "y.scene", date(2)});
    Screen_ReplayList::mWhereComponent = "x.scene";
    Screen_ReplayList::mLevelName = "X";
    std::stringstream block;
    {
        Orvane::BinaryWriter writer(block);
        // A list that was never shown can write the block, because the filter and title it saves
        // are statics.
        Screen_ReplayList().saveState(writer);
    }
    // The list now opens unfiltered with both replays, so the drop to one below can only come from
    // the restore.
    Screen_ReplayList::mWhereComponent.clear();
    Screen_ReplayList* list = show();
    ASSERT_EQ(titles(*list)[0].size(), 2u);
    Orvane::BinaryReader reader(block);
    list->restoreState(reader);
    frame();
    // The same screen object is checked again: the restore changes the list in place on the next
    // frame, and its bins go from two to one with it.
    EXPECT_EQ(titles(*list), (std::vector<std::vector<std::string>>{{"a"}}));
    EXPECT_EQ(list->mColumns[0][0]->mText, "X");
    EXPECT_EQ(list->mDeleteButtons.size(), 1u);
}

TEST_F(ReplayListTest, TheSuspendBlockKeepsTheFilterAndTitle)
{
    // The empty filter is a case of its own: it must come back as empty and not leave the earlier
    // value standing.
    const struct {
        std::string where;
        std::string title;
    } cases[] = {{"it's.scene", "It's"}, {"", "All"}};
    for (const auto& c : cases) {
        Screen_ReplayList::mWhereComponent = c.where;
        Screen_ReplayList::mLevelName = c.title;
        Screen_ReplayList list;
        std::stringstream block;
        {
            Orvane::BinaryWriter writer(block);
            list.saveState(writer);
        }
        // Different values go in between, so a restore that did nothing could not pass.
        Screen_ReplayList::mWhereComponent = "stale.scene";
        Screen_ReplayList::mLevelName = "stale";
        Orvane::BinaryReader reader(block);
        list.restoreState(reader);
        EXPECT_EQ(Screen_ReplayList::mWhereComponent, c.where);
        EXPECT_EQ(Screen_ReplayList::mLevelName, c.title);
    }
}

} // namespace

} // namespace Screen_ReplayListTests
