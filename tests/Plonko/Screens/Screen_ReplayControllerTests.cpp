// The replay controller over a driven level: scrubbing with the speed
// buttons and the dial, saving the run under a typed name (row and files),
// the flipbook export's pages, and a saved replay that cannot be played.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"

namespace Screen_ReplayControllerTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;
using Controller = Plonko::Screen_ReplayController;

class ReplayControllerTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        GameSettings::SelectedLevel = "playground.scene";
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
        GameSettings::PlayingReplay = false;
        GameSettings::PlayingAll = false;
        GameSettings::IgnoreScoring = false;
        GameSettings::CurrentGameMode = 0;
        GameSettings::GhostCarsToLoad.clear();
        // The export waits for a running celebration; none is left from before.
        if (Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr()) onTop->mCelebrationTime = -1.0f;
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::ReplayManager = nullptr;
        GameSettings::PlayingReplay = false;
    }

    // The level driven to the right for a second and a half, recording.
    Screen_Game* drive()
    {
        auto* game = new Screen_Game();
        ScreenManager::prepPushScreen(game);
        ScreenManager::flushPrepScreens();
        frame();
        touchDown(Vector2(0.8f * kWidth, 0.55f * kHeight));
        frames(90);
        touchUp(Vector2(0.8f * kWidth, 0.55f * kHeight));
        frames(10);
        return game;
    }

    Controller* open()
    {
        auto* controller = new Controller();
        ScreenManager::prepPushScreen(controller);
        ScreenManager::flushPrepScreens();
        frame();
        return controller;
    }

    static void press(Controller* controller, int id)
    {
        Orvane::Widget::WidgetActionRet ret;
        controller->handleEvent(id, ret, nullptr);
    }

    static void type(const std::string& text)
    {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_TextResult(text));
    }

    std::string pose(Screen_Game* game) const
    {
        const Plonko::CarChassis* chassis = GameScreenPeer(game).cars()[0]->mChassis;
        std::ostringstream out;
        out.precision(9);
        out << chassis->mDerivedPosition.X << ' ' << chassis->mDerivedPosition.Y << ' ' << chassis->mDerivedAngle;
        return out.str();
    }

    static Vector2 chassisAt(Screen_Game* game) { return GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition; }

    std::string savedCell(const std::string& column, const std::string& id) const
    {
        return mDatabase->query("SELECT " + column + " FROM SavedReplaysInfo WHERE ID = '" + id + "'");
    }

    Orvane::ReplayManager mReplays;
};

TEST_F(ReplayControllerTest, ScrubbingForwardAndBackLandsOnTheSamePoses)
{
    Screen_Game* game = drive();
    const float length = mReplays.getLength();
    ASSERT_GT(length, 1.0f);
    Controller* controller = open();
    frames(5);
    // It stands at the start until told to move.
    EXPECT_EQ(mReplays.mMode, Orvane::ReplayManager::MODE_PLAYBACK);
    EXPECT_EQ(mReplays.getTime(), 0.0f);
    const std::string atStart = pose(game);

    press(controller, Controller::W_FORWARD);
    frames(30);
    const float tA = mReplays.getTime();
    EXPECT_NEAR(tA, 0.5f, 0.02f);
    const std::string atA = pose(game);
    EXPECT_NE(atA, atStart);

    press(controller, Controller::W_FORWARD_FAST);
    frames(20);
    const std::string atB = pose(game);
    const float tB = mReplays.getTime();
    press(controller, Controller::W_BACKWARD_FAST);
    frames(10);
    press(controller, Controller::W_BACKWARD);
    frames(15);
    press(controller, Controller::W_STOP);
    const float tC = mReplays.getTime();
    const std::string atC = pose(game);
    frames(3);
    EXPECT_EQ(mReplays.getTime(), tC);

    // Whatever way a time was reached, the level shows the same poses there.
    for (const auto& [t, expected] : {std::pair{tA, atA}, std::pair{tB, atB}, std::pair{tC, atC}}) {
        press(controller, Controller::W_TO_END);
        frame();
        mReplays.playbackSetTime(t);
        EXPECT_EQ(pose(game), expected) << t;
    }
    press(controller, Controller::W_TO_START);
    frame();
    EXPECT_EQ(mReplays.getTime(), 0.0f);
    EXPECT_EQ(pose(game), atStart);
}

TEST_F(ReplayControllerTest, SpeedButtonsAndTheDial)
{
    drive();
    Controller* controller = open();
    ASSERT_NE(controller->mSpinner, nullptr);
    const float length = mReplays.getLength();

    const struct {
        int button;
        float speed;
    } buttons[] = {{Controller::W_FORWARD, 1.0f},       {Controller::W_FORWARD_FAST, 4.0f},
                   {Controller::W_BACKWARD, -1.0f},     {Controller::W_BACKWARD_FAST, -4.0f},
                   {Controller::W_STOP, 0.0f}};
    for (const auto& b : buttons) {
        controller->mSpinnerHeld = true;
        mReplays.playbackSetTime(length * 0.5f);
        press(controller, b.button);
        EXPECT_FALSE(controller->mSpinnerHeld) << b.button;
        EXPECT_EQ(controller->mSpeed, b.speed) << b.button;
        frame();
        // The dial turns with the playback: 100 units of angular speed per unit of speed.
        EXPECT_FLOAT_EQ(controller->mSpinner->getAngularVelocity(), b.speed * 100.0f) << b.button;
        EXPECT_NEAR(mReplays.getTime(), length * 0.5f + b.speed * kStep, 1e-4f) << b.button;
    }

    // A turned dial drives the speed until a button takes over again.
    press(controller, Controller::W_DIAL);
    EXPECT_TRUE(controller->mSpinnerHeld);
    controller->mSpinner->setAngularVelocity(250.0f);
    frame();
    EXPECT_NEAR(controller->mSpeed, 2.5f * controller->mSpinner->getFriction(), 0.3f);
    press(controller, Controller::W_FORWARD);
    frame();
    EXPECT_FLOAT_EQ(controller->mSpinner->getAngularVelocity(), 100.0f);

    // Fast forward at the end: the time stays at the length and the dial stops.
    press(controller, Controller::W_TO_END);
    EXPECT_EQ(mReplays.getTime(), length);
    EXPECT_EQ(controller->mSpeed, 0.0f);
    press(controller, Controller::W_FORWARD_FAST);
    frames(3);
    EXPECT_EQ(mReplays.getTime(), length);
    EXPECT_EQ(controller->mSpinner->getAngularVelocity(), 0.0f);
    // And backward at the start.
    press(controller, Controller::W_TO_START);
    press(controller, Controller::W_BACKWARD_FAST);
    frames(3);
    EXPECT_EQ(mReplays.getTime(), 0.0f);
    EXPECT_EQ(controller->mSpinner->getAngularVelocity(), 0.0f);
}

TEST_F(ReplayControllerTest, SaveOrExportShowsAsTheRunCounts)
{
    const struct {
        bool ignoreScoring;
        bool saveShown;
    } cases[] = {{false, true}, {true, false}};
    drive();
    for (const auto& c : cases) {
        GameSettings::IgnoreScoring = c.ignoreScoring;
        Controller* controller = open();
        Orvane::WidgetManager& widgets = *controller->mWidgetMgr;
        for (int id = Controller::W_BACK; id <= Controller::W_TO_END; ++id) EXPECT_NE(widgets.getWidget(id), nullptr) << id;
        EXPECT_EQ(widgets.getWidget(Controller::W_SAVE)->isVisible(), c.saveShown);
        EXPECT_EQ(widgets.getWidget(Controller::W_SAVE)->isEnabled(), c.saveShown);
        EXPECT_EQ(widgets.getWidget(Controller::W_EXPORT)->isVisible(), !c.saveShown);
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
        frame();
    }
    // Every picture of the layout is there.
    for (const std::string& line : loggedProblems()) EXPECT_EQ(line.find("Textures/UI"), std::string::npos) << line;
}

TEST_F(ReplayControllerTest, SavesUnderTheTypedNameWithRowAndFilesTogether)
{
    Screen_Game* game = drive();
    Controller* controller = open();
    mReplays.playbackSetTime(1.0f);
    const Vector2 atOne = chassisAt(game);
    mReplays.playbackSetTime(0.0f);
    const std::string name = "Bob's \"best\" run; DROP TABLE x";

    tapWidget(Controller::W_SAVE);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_TEXT_REQUEST), 1);
    EXPECT_TRUE(controller->mAwaitingReplayName);
    EXPECT_FALSE(controller->mWidgetMgr->getWidget(Controller::W_SAVE)->isVisible());
    type(name);
    EXPECT_FALSE(controller->mAwaitingReplayName);
    ASSERT_EQ(controller->mSavedReplayId, "1");
    EXPECT_EQ(savedCell("Name", "1"), name);
    EXPECT_EQ(savedCell("LevelName", "1"), "playground.scene");
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REPLAY), 1);

    // The files sit under the row's own key, and read back.
    const std::string base = userPath("Replays/1");
    for (const char* kind : {".replay", ".carreplay", ".carinfo"}) {
        EXPECT_TRUE(fs::exists(base + kind)) << kind;
        EXPECT_FALSE(fs::exists(base + kind + std::string(".tmp"))) << kind;
    }
    EXPECT_FALSE(fs::exists(base + ".png")); // a built-in skin is not copied
    std::ifstream info(base + ".carinfo", std::ios::binary);
    Orvane::BinaryReader reader(info);
    EXPECT_EQ(reader.ReadString(), "8.car");
    EXPECT_EQ(reader.ReadString(), "car_classic.jpg");
    bool builtIn = false;
    reader.Read(builtIn);
    EXPECT_TRUE(builtIn);
    mReplays.clearAllKeyframes();
    ASSERT_EQ(mReplays.getLength(), 0.0f);
    mReplays.overwriteWithFileData(base + ".replay");
    EXPECT_GT(mReplays.getLength(), 1.5f);
    mReplays.playbackSetTime(1.0f);
    // The file keeps the run within its codec's tolerance.
    EXPECT_LT((chassisAt(game) - atOne).length(), 0.25f);

    // A second save gets a key of its own; an answer nobody waits for saves nothing.
    controller->_goSaveReplay("REPLAY_TEST");
    type("second");
    EXPECT_EQ(controller->mSavedReplayId, "2");
    type("stray");
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "2");
}

TEST_F(ReplayControllerTest, ASaveThatCannotWriteLeavesNoRowAndMayBeTriedAgain)
{
    drive();
    Controller* controller = open();
    // A file where the folder should be: no replay file can be written.
    fs::remove_all(userPath("Replays"));
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays"), "not a folder"));
    tapWidget(Controller::W_SAVE);
    type("lost");
    EXPECT_EQ(controller->mSavedReplayId, "");
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "0");
    EXPECT_TRUE(controller->mWidgetMgr->getWidget(Controller::W_SAVE)->isVisible());
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REPLAY), 0);
}

// What the replays' folder held each time the database wrote a row of
// SavedReplaysInfo (SQLite's own update hook), so a test sees the order of
// row and files, which a save that tidies up after a failure would hide.
class RowWatch {
public:
    explicit RowWatch(std::string folder) : mFolder(std::move(folder))
    {
        sqlite3_update_hook(GameSettings::Database, &RowWatch::_changed, this);
    }
    ~RowWatch() { sqlite3_update_hook(GameSettings::Database, nullptr, nullptr); }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    // One entry per inserted row: the file names in the folder at that moment.
    std::vector<std::set<std::string>> mAtInsert;

private:
    static void _changed(void* self, int operation, const char*, const char* table, sqlite3_int64)
    {
        auto* watch = static_cast<RowWatch*>(self);
        if (operation != SQLITE_INSERT || std::string(table) != "SavedReplaysInfo") return;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(watch->mFolder)) names.insert(entry.path().filename().string());
        watch->mAtInsert.push_back(names);
    }

    std::string mFolder;
};

// A save cut short between its writes: each file in turn cannot be written
// (a folder squats on its temporary name), the earlier ones already are.
// The row is never written, nothing of the cut save stays, the replay saved
// before is untouched, and the next save goes through; a save that succeeds
// writes its row when all its files are there.
TEST_F(ReplayControllerTest, ASaveCutBetweenItsFilesLeavesNoRowNorHalfAReplay)
{
    fs::create_directories(userPath("Materials"));
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Materials/mine.png"), "painted bytes"));
    GameSettings::SelectedMaterial = Plonko::MaterialInfo("mine.png", false, true);
    drive();
    Controller* controller = open();
    RowWatch rows(userPath("Replays"));
    const std::vector<std::string> kinds = {".replay", ".carreplay", ".png", ".carinfo"};
    const auto wholeAtInsert = [&](std::size_t insert, const std::string& id) {
        if (insert >= rows.mAtInsert.size()) return false;
        for (const std::string& kind : kinds) {
            if (rows.mAtInsert[insert].count(id + kind) == 0) return false;
        }
        return true;
    };
    controller->_goSaveReplay("REPLAY_TEST");
    type("first");
    ASSERT_EQ(controller->mSavedReplayId, "1");
    EXPECT_TRUE(wholeAtInsert(0, "1"));
    std::vector<std::string> first;
    for (const std::string& kind : kinds) {
        std::string bytes;
        ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("Replays/1" + kind), bytes)) << kind;
        first.push_back(bytes);
    }

    // (A skin copy that cannot be written is skipped: the replay plays in the skin's stead.)
    for (const char* blocked : {".replay", ".carreplay", ".carinfo"}) {
        SCOPED_TRACE(blocked);
        const std::string obstacle = userPath("Replays/2" + std::string(blocked) + ".tmp");
        fs::create_directories(obstacle);
        controller->_goSaveReplay("REPLAY_TEST");
        type("cut");
        EXPECT_EQ(controller->mSavedReplayId, "");
        EXPECT_EQ(rows.mAtInsert.size(), 1u) << "a row was written for the cut save";
        EXPECT_EQ(mDatabase->query("SELECT group_concat(ID) FROM SavedReplaysInfo"), "1");
        for (const std::string& kind : kinds) EXPECT_FALSE(fs::exists(userPath("Replays/2" + kind))) << kind;
        EXPECT_TRUE(controller->mWidgetMgr->getWidget(Controller::W_SAVE)->isVisible()) << "may be tried again";
        fs::remove(obstacle);
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::string bytes;
        EXPECT_TRUE(Orvane::FileHelper::readWholeFile(userPath("Replays/1" + kinds[i]), bytes));
        EXPECT_EQ(bytes, first[i]) << kinds[i];
    }
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REPLAY), 1);
    controller->_goSaveReplay("REPLAY_TEST");
    type("second");
    EXPECT_EQ(controller->mSavedReplayId, "2");
    EXPECT_TRUE(wholeAtInsert(1, "2"));
}

TEST_F(ReplayControllerTest, ASkinOfThePlayersOwnTravelsWithTheReplay)
{
    fs::create_directories(userPath("Materials"));
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Materials/mine.png"), "painted bytes"));
    GameSettings::SelectedMaterial = Plonko::MaterialInfo("mine.png", false, true);
    drive();
    Controller* controller = open();
    controller->_goSaveReplay("REPLAY_TEST");
    type("painted");
    ASSERT_EQ(controller->mSavedReplayId, "1");
    std::string copy;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("Replays/1.png"), copy));
    EXPECT_EQ(copy, "painted bytes");
    std::ifstream info(userPath("Replays/1.carinfo"), std::ios::binary);
    Orvane::BinaryReader reader(info);
    reader.ReadString();
    EXPECT_EQ(reader.ReadString(), userPath("Replays/1.png"));
}

TEST_F(ReplayControllerTest, ExportAsksForAPageEveryQuarterSecondAndFiveAtTheEnd)
{
    drive();
    GameSettings::IgnoreScoring = true;
    Controller* controller = open();
    const float length = mReplays.getLength();
    controller->_exportPDFConfirmationResult(1);
    EXPECT_TRUE(controller->mAwaitingFlipbookName);
    type("my book");
    EXPECT_TRUE(controller->mExporting);
    EXPECT_FALSE(controller->mWidgetMgr->isActive());
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_PDF_BEGIN), 1);
    ASSERT_TRUE(framesUntil([&] { return !controller->mExporting; }, 600));
    const int pages = static_cast<int>(std::floor(length / 0.25f + 1e-4f));
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_PDF_ADD_PAGE), pages + 5);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_PDF_END), 1);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_PROGRESS_INDICATOR), 2);
    EXPECT_TRUE(controller->mWidgetMgr->isActive());
    EXPECT_EQ(mReplays.getTime(), length);
}

TEST_F(ReplayControllerTest, TheReplayTimeSurvivesTheSuspendFile)
{
    drive();
    Controller* controller = open();
    mReplays.playbackSetTime(0.75f);
    std::stringstream block;
    {
        Orvane::BinaryWriter writer(block);
        controller->saveState(writer);
    }
    auto* rebuilt = new Controller();
    Orvane::BinaryReader reader(block);
    rebuilt->restoreState(reader);
    mReplays.playbackSetTime(0.0f);
    ScreenManager::prepPushScreen(rebuilt);
    ScreenManager::flushPrepScreens();
    EXPECT_EQ(mReplays.getTime(), 0.75f);
}

// A saved replay that cannot be played is told, not fatal, and nothing of it is deleted.
class SavedReplayErrorTest : public ReplayControllerTest {
protected:
    void SetUp() override
    {
        ReplayControllerTest::SetUp();
        // The list's level filter outlives its screens: another test's level must not hide these replays.
        Plonko::Screen_ReplayList::mWhereComponent.clear();
    }
};

TEST_F(SavedReplayErrorTest, ADamagedOrForeignReplayShowsTheErrorAndKeepsTheFiles)
{
    // A real replay of this level to damage in several ways.
    drive();
    std::string good;
    mReplays.saveToFile(userPath("good.replay"));
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("good.replay"), good));
    // A sound container of other objects (none): another level's or version's replay.
    std::string foreign;
    Orvane::ReplayManager other;
    other.saveToFile(userPath("foreign.replay"));
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("foreign.replay"), foreign));
    emptyStack();
    const struct {
        const char* what;
        std::string bytes;
        bool write;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), true},
        {"not a replay", "this is not a replay at all", true},
        {"of other objects", foreign, true},
        {"no bytes", "", true},
        {"missing", "", false},
    };
    for (const auto& c : cases) {
        fs::remove_all(userPath("Replays"));
        fs::create_directories(userPath("Replays"));
        if (c.write) {
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/7.replay"), c.bytes));
        }
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/7.carreplay"), "car"));
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        mDatabase->row("SavedReplaysInfo", {{"Name", "broken"}, {"ID", "7"}, {"LevelName", "playground.scene"}});

        watchSavedReplay("playground.scene", "7");
        auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
        ASSERT_NE(notice, nullptr) << c.what;
        EXPECT_EQ(notice->mLine1, "This replay cannot be played.") << c.what;
        EXPECT_EQ(fs::exists(userPath("Replays/7.replay")), c.write) << c.what;
        EXPECT_TRUE(fs::exists(userPath("Replays/7.carreplay"))) << c.what;
        EXPECT_EQ(mDatabase->query("SELECT Name FROM SavedReplaysInfo WHERE ID = '7'"), "broken") << c.what;

        // Its button leads back to the list, which still shows the replay.
        tapWidget(1);
        frames(2);
        auto* back = dynamic_cast<Plonko::Screen_ReplayList*>(ScreenManager::peekTop());
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->mReplayLevels.count(7), 1u) << c.what;
        EXPECT_EQ(ScreenManager::getScreenCount(), 1) << c.what;
        emptyStack();
    }
}

TEST_F(SavedReplayErrorTest, ASoundSavedReplayPlaysFromTheList)
{
    drive();
    Controller* controller = open();
    controller->_goSaveReplay("REPLAY_TEST");
    type("keeper");
    ASSERT_EQ(controller->mSavedReplayId, "1");
    emptyStack();
    mReplays.reset(); // the level's objects went with it

    watchSavedReplay("playground.scene", "1");
    auto* watching = dynamic_cast<Controller*>(ScreenManager::peekTop());
    ASSERT_NE(watching, nullptr);
    EXPECT_NE(watching->mGame, nullptr);
    EXPECT_GT(mReplays.getLength(), 1.5f);
    EXPECT_TRUE(GameSettings::PlayingReplay);
    // A saved replay exports; it is not saved again.
    EXPECT_FALSE(watching->mWidgetMgr->getWidget(Controller::W_SAVE)->isVisible());
    EXPECT_TRUE(watching->mWidgetMgr->getWidget(Controller::W_EXPORT)->isVisible());
    press(watching, Controller::W_FORWARD_FAST);
    frames(20);
    EXPECT_GT(mReplays.getTime(), 1.0f);
    snapshot("replay_controller");
    // Back leaves the level for a fresh list.
    press(watching, Controller::W_BACK);
    frame();
    EXPECT_NE(dynamic_cast<Plonko::Screen_ReplayList*>(ScreenManager::peekTop()), nullptr);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}

// The next start after cuts, old and new: rows without their files (the
// row was committed first, before this game wrote files first), files and
// temporaries no row names. The start leaves out the broken rows with a
// line each, sweeps the leftovers of the replay kinds from the replays'
// folder and nothing else, and the list shows the whole replays only. A
// database made anew keeps the unnamed files, and a new save steps round them.
TEST_F(SavedReplayErrorTest, TheNextStartLeavesOutBrokenRowsAndSweepsLeftovers)
{
    drive();
    Controller* controller = open();
    for (const char* name : {"one", "two"}) {
        controller->_goSaveReplay("REPLAY_TEST");
        type(name);
    }
    ASSERT_EQ(controller->mSavedReplayId, "2");
    const auto bytesOf = [this](const std::string& relative) {
        std::string bytes;
        return Orvane::FileHelper::readWholeFile(userPath(relative), bytes) ? bytes : std::string("<missing>");
    };
    const auto copy = [this](const std::string& from, const std::string& to) {
        fs::copy_file(userPath("Replays/" + from), userPath("Replays/" + to));
    };
    std::map<std::string, std::string> kept;
    for (const char* id : {"1", "2"}) {
        for (const char* kind : {".replay", ".carreplay", ".carinfo"}) kept[std::string(id) + kind] = bytesOf(std::string("Replays/") + id + kind);
    }
    // Row 3: no file at all. Row 4: cut before its car record.
    for (const char* id : {"3", "4"}) {
        mDatabase->row("SavedReplaysInfo", {{"Name", std::string("cut ") + id}, {"ID", id}, {"LevelName", "playground.scene"}});
    }
    copy("1.replay", "4.replay");
    copy("1.carreplay", "4.carreplay");
    // Files without a row, and temporaries of writes cut short.
    copy("1.replay", "5.replay");
    copy("1.carinfo", "5.carinfo");
    copy("1.carinfo", "1.carinfo.tmp");
    copy("1.replay", "6.replay.tmp");
    // Not ours to sweep: other names, a folder, other folders, the suspended run.
    for (const char* other : {"Replays/notes.txt", "Replays/mine.png", "Replays/5.replay.bak",
                              "GhostReplays/playground.carreplay", "GhostReplays/9.carinfo", "restore_replay.bin"}) {
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath(other), "keep me")) << other;
    }
    fs::create_directories(userPath("Replays/7.replay"));

    ASSERT_TRUE(GameSettings::prepareProgressDatabase());
    EXPECT_EQ(mDatabase->query("SELECT group_concat(ID) FROM (SELECT ID FROM SavedReplaysInfo ORDER BY ID)"), "1,2");
    std::vector<std::string> warnings;
    for (const std::string& line : loggedProblems()) {
        if (line.find("left out") != std::string::npos) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("{cut 3}"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("4.carinfo"), std::string::npos) << warnings[1];
    for (const auto& [file, bytes] : kept) EXPECT_EQ(bytesOf("Replays/" + file), bytes) << file;
    for (const char* gone : {"4.replay", "4.carreplay", "5.replay", "5.carinfo", "1.carinfo.tmp", "6.replay.tmp"}) {
        EXPECT_FALSE(fs::exists(userPath(std::string("Replays/") + gone))) << gone;
    }
    for (const char* other : {"Replays/notes.txt", "Replays/mine.png", "Replays/5.replay.bak",
                              "GhostReplays/playground.carreplay", "GhostReplays/9.carinfo", "restore_replay.bin"}) {
        EXPECT_EQ(bytesOf(other), "keep me") << other;
    }
    EXPECT_TRUE(fs::is_directory(userPath("Replays/7.replay")));

    // The list: the two whole replays and no broken entry.
    auto* list = new Plonko::Screen_ReplayList();
    ScreenManager::prepPushScreen(list);
    ScreenManager::flushPrepScreens();
    frame();
    std::vector<int> listed;
    for (const auto& entry : list->mReplayLevels) listed.push_back(entry.first);
    EXPECT_EQ(listed, (std::vector<int>{1, 2}));
    EXPECT_EQ(list->mDeleteButtons.size(), 2u);
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    frame();

    // A copy that cannot be read is replaced by the seed, which names no
    // replay: the files stay, and the next save takes a key none of them has.
    copy("1.replay", "5.replay");
    GameSettings::closeDatabase();
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Zq3.db"), "not a database"));
    ASSERT_TRUE(GameSettings::prepareProgressDatabase());
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "0");
    for (const auto& [file, bytes] : kept) EXPECT_EQ(bytesOf("Replays/" + file), bytes) << file;
    EXPECT_TRUE(fs::exists(userPath("Replays/5.replay")));
    controller->_goSaveReplay("REPLAY_TEST");
    type("three");
    EXPECT_EQ(controller->mSavedReplayId, "3");
    for (const auto& [file, bytes] : kept) EXPECT_EQ(bytesOf("Replays/" + file), bytes) << file;
}

} // namespace

} // namespace Screen_ReplayControllerTests
