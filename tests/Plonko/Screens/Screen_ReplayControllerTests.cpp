// The replay controller over a driven level: scrubbing with the speed
// buttons and the dial, saving the run under a typed name (row and files),
// the flipbook export's pages, and a saved replay that cannot be played.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SavedReplayFiles.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"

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
        // The start's tidy tries a replay of unknown level as the shell has it do.
        Plonko::SavedReplayFiles::setLevelFit(&Controller::savedReplayFitsLevel);
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Plonko::SavedReplayFiles::setLevelFit(nullptr);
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

    // The saved replays as "key=name", by key.
    std::string listed() const
    {
        return mDatabase->query("SELECT group_concat(ID || '=' || Name, ';') FROM "
                                "(SELECT ID, Name FROM SavedReplaysInfo ORDER BY CAST(ID AS INTEGER))");
    }

    std::string bytesOf(const std::string& relative) const
    {
        std::string bytes;
        return Orvane::FileHelper::readWholeFile(userPath(relative), bytes) ? bytes : std::string("<missing>");
    }

    // Every file of the replays' folder by name, with its bytes.
    std::map<std::string, std::string> replayFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(userPath("Replays"))) {
            if (!entry.is_directory()) files[entry.path().filename().string()] = bytesOf("Replays/" + entry.path().filename().string());
        }
        return files;
    }

    // The bytes of the one copy the start kept aside of a replay file
    // ("<name>.backup-<time>"); "<none>" or "<several>" otherwise.
    std::string keptAside(const std::string& name) const
    {
        std::string found = "<none>";
        for (const auto& [file, bytes] : replayFiles()) {
            if (file.rfind(name + ".backup-", 0) != 0) continue;
            found = found == "<none>" ? bytes : std::string("<several>");
        }
        return found;
    }

    // The game starting: the progress database prepared, its replays tidied.
    static void startGame(int times)
    {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(GameSettings::prepareProgressDatabase()) << "start " << i;
    }

    // A skin the player painted ("painted bytes"), chosen.
    void choosePaintedSkin()
    {
        fs::create_directories(userPath("Materials"));
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Materials/mine.png"), "painted bytes"));
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("mine.png", false, true);
    }

    // Saves the run just driven under the name; the key it got.
    std::string save(Controller* controller, const std::string& name)
    {
        controller->_goSaveReplay("REPLAY_TEST");
        type(name);
        return controller->mSavedReplayId;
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

// What the replays' folder held each time the database wrote or deleted a
// row of SavedReplaysInfo (SQLite's own update hook), so a test sees the
// order of row and files, which a save that tidies up after a failure would hide.
class RowWatch {
public:
    explicit RowWatch(std::string folder) : mFolder(std::move(folder))
    {
        sqlite3_update_hook(GameSettings::Database, &RowWatch::_changed, this);
    }
    ~RowWatch() { sqlite3_update_hook(GameSettings::Database, nullptr, nullptr); }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    // One entry per inserted or deleted row: the file names in the folder at that moment.
    std::vector<std::set<std::string>> mAtInsert;
    std::vector<std::set<std::string>> mAtDelete;

private:
    static void _changed(void* self, int operation, const char*, const char* table, sqlite3_int64)
    {
        auto* watch = static_cast<RowWatch*>(self);
        if (std::string(table) != "SavedReplaysInfo" || (operation != SQLITE_INSERT && operation != SQLITE_DELETE)) {
            return;
        }
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(watch->mFolder)) names.insert(entry.path().filename().string());
        (operation == SQLITE_INSERT ? watch->mAtInsert : watch->mAtDelete).push_back(names);
    }

    std::string mFolder;
};

// The file operations the kernel saw in a folder (inotify), in order, so a
// test can rebuild every state a kill between two of them would leave.
class FolderSteps {
public:
    explicit FolderSteps(const std::string& folder) : mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(mFd, 0) << "inotify";
        if (mFd >= 0) {
            EXPECT_GE(inotify_add_watch(mFd, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
        }
    }
    ~FolderSteps()
    {
        if (mFd >= 0) close(mFd);
    }
    FolderSteps(const FolderSteps&) = delete;
    FolderSteps& operator=(const FolderSteps&) = delete;

    // The folder's names from the given ones on: before the first operation,
    // then after each (a rename is one operation).
    std::vector<std::set<std::string>> states(std::set<std::string> names)
    {
        struct Event {
            std::uint32_t mask;
            std::uint32_t cookie;
            std::string name;
        };
        std::vector<Event> events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(mFd, buffer, sizeof(buffer))) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                events.push_back({event->mask, event->cookie, event->len > 0 ? std::string(event->name) : ""});
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        EXPECT_FALSE(events.empty()) << "the kernel saw no operation in the folder";
        std::vector<std::set<std::string>> out = {names};
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            EXPECT_EQ(e.mask & IN_Q_OVERFLOW, 0u) << "events were lost";
            if (e.mask & (IN_CREATE | IN_MOVED_TO)) names.insert(e.name);
            if (e.mask & (IN_DELETE | IN_MOVED_FROM)) names.erase(e.name);
            if ((e.mask & IN_MOVED_FROM) && i + 1 < events.size() && (events[i + 1].mask & IN_MOVED_TO) &&
                events[i + 1].cookie == e.cookie) {
                names.insert(events[++i].name);
            }
            out.push_back(names);
        }
        return out;
    }

private:
    int mFd;
};

// A save cut short at each of its steps: the mark, each file in turn (a
// folder squats on its temporary name; the earlier ones are written) or the
// row (the database refuses it). The row is never written, nothing of the
// cut save stays, now or after two starts, the replay saved before is
// untouched, and the next save goes through; a save that succeeds writes its
// row when all its files are there.
TEST_F(ReplayControllerTest, ASaveCutAtEachStepLeavesNoRowNorHalfAReplay)
{
    choosePaintedSkin();
    drive();
    Controller* controller = open();
    const std::vector<std::string> kinds = {".replay", ".carreplay", ".png", ".carinfo"};
    std::vector<std::set<std::string>> atInsert;
    {
        RowWatch rows(userPath("Replays"));
        ASSERT_EQ(save(controller, "first"), "1");
        atInsert = rows.mAtInsert;
    }
    ASSERT_EQ(atInsert.size(), 1u);
    for (const std::string& kind : kinds) EXPECT_EQ(atInsert[0].count("1" + kind), 1u) << kind << " after the row";
    const std::map<std::string, std::string> first = replayFiles();

    // (A skin copy that cannot be written is skipped: the replay plays in the skin's stead.)
    const char* const refuseRow = "CREATE TRIGGER refuse BEFORE INSERT ON SavedReplaysInfo "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    for (const char* blocked : {".pending", ".replay", ".carreplay", ".carinfo", "row"}) {
        SCOPED_TRACE(blocked);
        const std::string obstacle = userPath("Replays/2" + std::string(blocked) + ".tmp");
        if (std::string(blocked) == "row") {
            mDatabase->exec(refuseRow);
        } else {
            fs::create_directories(obstacle);
        }
        EXPECT_EQ(save(controller, "cut"), "");
        EXPECT_EQ(listed(), "1=first");
        EXPECT_TRUE(controller->mWidgetMgr->getWidget(Controller::W_SAVE)->isVisible()) << "may be tried again";
        fs::remove(obstacle);
        mDatabase->exec("DROP TRIGGER IF EXISTS refuse");
        EXPECT_EQ(replayFiles(), first);
        startGame(2);
        EXPECT_EQ(replayFiles(), first);
        EXPECT_EQ(listed(), "1=first");
    }
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REPLAY), 1);
    EXPECT_EQ(save(controller, "second"), "2");
}

// A folder at any temporary name of the next save (the player's, perhaps,
// with a file in it) costs that save at most once: the next one goes
// through, and the folder is kept whole, now and after two starts.
TEST_F(ReplayControllerTest, AFolderAtATemporaryNameCostsOneSaveAtMostAndKeepsWhatItHolds)
{
    choosePaintedSkin();
    drive();
    Controller* controller = open();
    // Every file named "mine" below the replays' folder, by the bytes it holds.
    auto mine = [&] {
        std::multiset<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(userPath("Replays"))) {
            if (entry.path().filename() == "mine") found.insert(TestSupport::readFileBytes(entry.path().string()));
        }
        return found;
    };
    std::multiset<std::string> placed;
    std::string expected;
    for (const std::string kind : {".pending", ".replay", ".carreplay", ".png", ".carinfo"}) {
        SCOPED_TRACE(kind);
        const std::string next = std::to_string(placed.size() + 1);
        const std::string obstacle = userPath("Replays/" + next + kind + ".tmp");
        fs::create_directories(obstacle + "/inner");
        std::ofstream(obstacle + "/inner/mine") << "the player's " << kind;
        placed.insert("the player's " + kind);
        std::string key = save(controller, "run" + kind);
        if (key.empty()) key = save(controller, "run" + kind);
        EXPECT_EQ(key, next);
        expected += (expected.empty() ? "" : ";") + next + "=run" + kind;
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(mine(), placed);
    }
    startGame(2);
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(mine(), placed);
    for (std::size_t key = 1; key <= placed.size(); ++key) {
        for (const char* kind : {".replay", ".carreplay", ".carinfo"}) {
            EXPECT_TRUE(fs::is_regular_file(userPath("Replays/" + std::to_string(key) + kind))) << key << kind;
        }
    }
}

// Keys past what an int holds (a replay listed again from files named so)
// neither overflow the key chosen nor wrap it onto a key already taken (one
// whose files are gone): the save goes through under a key of its own, and
// so does the next.
TEST_F(ReplayControllerTest, AKeyPastAnIntNeitherOverflowsNorWrapsOntoATakenKey)
{
    drive();
    Controller* controller = open();
    for (const char* far : {"4294967297", "2147483647"}) {
        SCOPED_TRACE(far);
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        mDatabase->exec(std::string("INSERT INTO SavedReplaysInfo (Name, ID, LevelName) VALUES ('far', '") + far +
                        "', 'playground.scene'), ('gone', '2', 'playground.scene')");
        EXPECT_EQ(save(controller, "mine"), "3");
        EXPECT_EQ(save(controller, "again"), "4");
        EXPECT_EQ(listed(), "2=gone;3=mine;4=again;" + std::string(far) + "=far");
        for (const char* key : {"3", "4"}) ASSERT_TRUE(Plonko::SavedReplayFiles::removeFiles(key));
    }
}

// What a kill between any two file operations of a save or a delete leaves,
// as the kernel saw them, with the row written (or deleted) or not as it
// stood then: after two starts the replay is whole and listed, or gone
// without a trace; the other replay is never touched. When the database is
// lost as well before those starts (a copy of it kept, or none), no file
// goes: a replay whose row was written is whole and listed, and the rest of
// what the kill left is listed again or kept aside.
TEST_F(ReplayControllerTest, AKillAtAnyStepOfASaveOrDeleteLeavesAWholeReplayOrNothing)
{
    choosePaintedSkin();
    drive();
    Controller* controller = open();
    ASSERT_EQ(save(controller, "first"), "1");
    const std::map<std::string, std::string> first = replayFiles();
    std::set<std::string> firstNames;
    for (const auto& entry : first) firstNames.insert(entry.first);

    struct Operation {
        const char* what;
        std::vector<std::set<std::string>> states;
        std::set<std::string> atRow; // the folder when the row was written or deleted
        bool rowBefore;               // whether the row stands before that
    };
    std::vector<Operation> operations;
    std::map<std::string, std::string> whole;
    {
        FolderSteps steps(userPath("Replays"));
        RowWatch rows(userPath("Replays"));
        ASSERT_EQ(save(controller, "second"), "2");
        ASSERT_EQ(rows.mAtInsert.size(), 1u);
        operations.push_back({"save", steps.states(firstNames), rows.mAtInsert[0], false});
    }
    whole = replayFiles();
    {
        std::set<std::string> names;
        for (const auto& entry : whole) names.insert(entry.first);
        FolderSteps steps(userPath("Replays"));
        RowWatch rows(userPath("Replays"));
        ASSERT_TRUE(Plonko::Screen_ReplayList::deleteSavedReplay(2));
        ASSERT_EQ(rows.mAtDelete.size(), 1u);
        operations.push_back({"delete", steps.states(names), rows.mAtDelete[0], true});
    }
    ASSERT_EQ(replayFiles(), first);
    GameSettings::closeDatabase();
    std::string database;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("Zq3.db"), database));
    enum class Loss { None, CopyKept, NoCopy };

    for (const Operation& op : operations) {
        const auto atRow = std::find(op.states.begin(), op.states.end(), op.atRow);
        ASSERT_NE(atRow, op.states.end()) << op.what;
        ASSERT_EQ(std::count(op.states.begin(), op.states.end(), op.atRow), 1) << op.what;
        const std::size_t rowStep = static_cast<std::size_t>(atRow - op.states.begin());
        for (std::size_t step = 0; step < op.states.size(); ++step) {
            // At the row's own step the kill may come before or after its commit.
            std::vector<bool> rowCases;
            if (step <= rowStep) rowCases.push_back(op.rowBefore);
            if (step >= rowStep) rowCases.push_back(!op.rowBefore);
            for (const bool withRow : rowCases) {
                for (const Loss loss : {Loss::None, Loss::CopyKept, Loss::NoCopy}) {
                    std::string names;
                    for (const std::string& name : op.states[step]) names += name + " ";
                    SCOPED_TRACE(std::string(op.what) + " killed with " + names + (withRow ? "and" : "without") +
                                 " its row" + (loss == Loss::None       ? ""
                                               : loss == Loss::CopyKept ? ", the database lost, a copy kept"
                                                                        : ", the database lost"));
                    GameSettings::closeDatabase();
                    for (const auto& entry : fs::directory_iterator(mUserPath)) {
                        if (entry.path().filename().string().rfind("Zq3.db", 0) == 0) fs::remove(entry.path());
                    }
                    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Zq3.db"), database));
                    fs::remove_all(userPath("Replays"));
                    fs::create_directories(userPath("Replays"));
                    for (const std::string& name : op.states[step]) {
                        const auto bytes = whole.find(name);
                        // A temporary holds part of its file, a mark nothing.
                        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(
                            userPath("Replays/" + name), bytes != whole.end() ? bytes->second : std::string("part")));
                    }
                    if (withRow) {
                        mDatabase->row("SavedReplaysInfo",
                                       {{"Name", "second"}, {"ID", "2"}, {"LevelName", "playground.scene"}});
                    }
                    if (loss == Loss::CopyKept) {
                        fs::copy_file(userPath("Zq3.db"), userPath("Zq3.db.backup-20260101-000000"));
                    }
                    if (loss != Loss::None) fs::remove(userPath("Zq3.db"));
                    startGame(2);
                    EXPECT_FALSE(fs::exists(userPath("Replays/2.pending")));
                    if (loss == Loss::None) {
                        EXPECT_EQ(replayFiles(), withRow ? whole : first);
                        EXPECT_EQ(listed(), withRow ? "1=first;2=second" : "1=first");
                        continue;
                    }
                    const std::string one = loss == Loss::CopyKept ? "1=first" : "1=first (recovered)";
                    if (withRow) {
                        EXPECT_EQ(replayFiles(), whole);
                        EXPECT_EQ(listed(), one + (loss == Loss::CopyKept ? ";2=second" : ";2=second (recovered)"));
                        continue;
                    }
                    // What is left of the cut save or delete is listed again or kept aside.
                    const std::string now = listed();
                    EXPECT_TRUE(now == one || now == one + ";2=second (recovered)") << now;
                    const std::map<std::string, std::string> after = replayFiles();
                    for (const std::string& name : op.states[step]) {
                        if (whole.count(name) == 0) continue; // a temporary or the mark
                        const auto there = after.find(name);
                        EXPECT_EQ(there != after.end() ? there->second : keptAside(name), whole.at(name)) << name;
                    }
                }
            }
        }
    }
}

TEST_F(ReplayControllerTest, ASkinOfThePlayersOwnTravelsWithTheReplay)
{
    choosePaintedSkin();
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
    // By its place in the user folder, which may be moved.
    EXPECT_EQ(reader.ReadString(), "Replays/1.png");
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

    // As the player finds a saved replay: the level list of the first pack,
    // the replay button of the selected level, the replay's block in the
    // list it opens. The screen on top once the replay has come up (or has
    // said why not).
    Orvane::GameScreen* watchFromTheLevelList(const std::string& id)
    {
        Plonko::Screen_LevelList::mLevelPackName = "a_introduction";
        Plonko::Screen_LevelList::mLevelPackDisplayName = "Introduction";
        auto* levels = new Plonko::Screen_LevelList();
        ScreenManager::prepPushScreen(levels);
        ScreenManager::flushPrepScreens();
        frames(30);
        int button = -1;
        for (const auto& [widget, block] : levels->mReplayButtons) {
            if (block->mData == GameSettings::SelectedLevel) button = widget;
        }
        if (button < 0) {
            ADD_FAILURE() << "the level list shows no replay of " << GameSettings::SelectedLevel;
            return nullptr;
        }
        tapWidget(button);
        frames(2);
        auto* list = dynamic_cast<Plonko::Screen_ReplayList*>(ScreenManager::peekTop());
        if (list == nullptr) {
            ADD_FAILURE() << "the replay button opened no replay list";
            return nullptr;
        }
        for (auto& column : list->mColumns) {
            for (auto* block : column) {
                if (block->mData != id) continue;
                list->_buttonTouched(block);
                frames(2);
                return ScreenManager::peekTop();
            }
        }
        ADD_FAILURE() << "replay " << id << " is not in the list";
        return nullptr;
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

        // Its button leads back to the list, which still shows the replay
        // (one whose replay file is missing once it is back).
        tapWidget(1);
        frames(2);
        auto* back = dynamic_cast<Plonko::Screen_ReplayList*>(ScreenManager::peekTop());
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->mReplayLevels.count(7), c.write ? 1u : 0u) << c.what;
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

// The record a car record file holds: car, skin, built in.
std::string carRecordOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    Orvane::BinaryReader reader(in);
    std::string car = reader.ReadString();
    std::string skin = reader.ReadString();
    bool builtIn = false;
    reader.Read(builtIn);
    return car + " " + skin + (builtIn ? " built in" : " painted");
}

// A car record as the game wrote it before records named the level and the replay.
void writeOldCarRecord(const std::string& path)
{
    Orvane::BinaryOutputFile file(path);
    {
        Orvane::BinaryWriter writer(file.stream());
        writer.Write(std::string("8.car"));
        writer.Write(std::string("car_classic.jpg"));
        writer.Write(true);
    }
    file.commit();
}

// The file names of a folder listing with the time of a kept-aside copy left out.
std::set<std::string> withoutTimes(const std::map<std::string, std::string>& files)
{
    std::set<std::string> names;
    for (const auto& entry : files) {
        const std::size_t at = entry.first.find(".backup-");
        names.insert(at == std::string::npos ? entry.first : entry.first.substr(0, at) + ".backup");
    }
    return names;
}

// The next start after cuts, old and new, and files lost by hand: marked
// files no row names (a save or delete cut short) and temporaries go, and
// nothing else; marked files a kept copy of the database still lists are
// listed again from it. A replay no row names is listed again from its car record,
// or kept aside when its level is not known; a row without its replay file
// keeps its name and the rest of its files, left out of the list until the
// file is back; a row without its car record gets the default car's. Every step says what it did. Files that
// are not a replay's stay as they are, and a second start changes nothing.
TEST_F(SavedReplayErrorTest, TheNextStartRemovesWhatCutsLeftAndKeepsEveryRecording)
{
    drive();
    Controller* controller = open();
    ASSERT_EQ(save(controller, "one"), "1");
    ASSERT_EQ(save(controller, "two"), "2");
    const std::map<std::string, std::string> saved = replayFiles();
    const auto copy = [&](const std::string& from, const std::string& to) {
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/" + to), saved.at(from))) << to;
    };
    // Row 3: no file at all. Row 4: its car record lost. Row 8: its replay file lost.
    for (const char* id : {"3", "4", "8"}) {
        mDatabase->row("SavedReplaysInfo", {{"Name", std::string("cut ") + id}, {"ID", id}, {"LevelName", "playground.scene"}});
    }
    copy("1.replay", "4.replay");
    copy("1.carreplay", "4.carreplay");
    copy("2.carreplay", "8.carreplay");
    copy("2.carinfo", "8.carinfo");
    // Marked: a save cut before its row (5); a save or delete cut after its row (1).
    copy("1.replay", "5.replay");
    copy("1.carinfo", "5.carinfo");
    // Marked too, but a kept copy of the database lists it (11): perhaps a
    // delete cut short after the copy was kept, perhaps a replay kept.
    for (const char* kind : {".replay", ".carreplay", ".carinfo"}) copy(std::string("2") + kind, std::string("11") + kind);
    const std::string keptCopy = userPath("Zq3.db.backup-20200101-000000");
    TestSupport::execOn(keptCopy, "CREATE TABLE SavedReplaysInfo (Name TEXT, ID TEXT, LevelName TEXT, CreationDate TEXT);"
                                  "INSERT INTO SavedReplaysInfo VALUES ('kept elsewhere', '11', 'playground.scene', "
                                  "'2020-01-01 00:00:00')");
    for (const char* mark : {"5.pending", "1.pending", "11.pending"}) {
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath(std::string("Replays/") + mark), ""));
    }
    // Temporaries of writes cut short.
    copy("1.carinfo", "1.carinfo.tmp");
    copy("1.replay", "6.replay.tmp");
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/9.pending.tmp"), ""));
    // A whole replay whose row was lost (6), and one whose car record is from
    // before records named the level (7).
    for (const char* kind : {".replay", ".carreplay", ".carinfo"}) copy(std::string("2") + kind, std::string("6") + kind);
    copy("1.replay", "7.replay");
    copy("1.carreplay", "7.carreplay");
    writeOldCarRecord(userPath("Replays/7.carinfo"));
    const std::string oldRecord = bytesOf("Replays/7.carinfo");
    // Not ours: other names, a folder, other folders, the suspended run.
    const std::vector<std::string> others = {"Replays/notes.txt", "Replays/mine.png", "Replays/5.replay.bak",
                                             "GhostReplays/playground.carreplay", "GhostReplays/9.carinfo",
                                             "restore_replay.bin"};
    for (const std::string& other : others) {
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath(other), "keep me")) << other;
    }
    fs::create_directories(userPath("Replays/10.replay"));

    startGame(1);
    const std::string expected = "1=one;2=two;3=cut 3;4=cut 4;6=two (recovered);8=cut 8;11=kept elsewhere";
    EXPECT_EQ(listed(), expected);
    const std::map<std::string, std::string> after = replayFiles();
    EXPECT_EQ(withoutTimes(after),
              (std::set<std::string>{"1.replay", "1.carreplay", "1.carinfo", "2.replay", "2.carreplay", "2.carinfo",
                                     "4.replay", "4.carreplay", "4.carinfo", "6.replay", "6.carreplay", "6.carinfo",
                                     "11.replay", "11.carreplay", "11.carinfo", "7.replay.backup",
                                     "7.carreplay.backup", "7.carinfo.backup", "8.carreplay", "8.carinfo",
                                     "notes.txt", "mine.png", "5.replay.bak"}));
    for (const char* id : {"1", "2"}) {
        for (const char* kind : {".replay", ".carreplay", ".carinfo"}) {
            const std::string name = std::string(id) + kind;
            EXPECT_EQ(after.at(name), saved.at(name)) << name;
            EXPECT_EQ(after.at("6" + std::string(kind)), saved.at("2" + std::string(kind))) << kind;
            EXPECT_EQ(after.at("11" + std::string(kind)), saved.at("2" + std::string(kind))) << kind;
        }
    }
    EXPECT_EQ(after.at("4.replay"), saved.at("1.replay"));
    EXPECT_EQ(carRecordOf(userPath("Replays/4.carinfo")), "8.car car_classic.jpg built in");
    EXPECT_EQ(keptAside("7.replay"), saved.at("1.replay"));
    EXPECT_EQ(keptAside("7.carreplay"), saved.at("1.carreplay"));
    EXPECT_EQ(keptAside("7.carinfo"), oldRecord);
    EXPECT_EQ(after.at("8.carreplay"), saved.at("2.carreplay"));
    EXPECT_EQ(after.at("8.carinfo"), saved.at("2.carinfo"));
    for (const std::string& other : others) EXPECT_EQ(bytesOf(other), "keep me") << other;
    EXPECT_TRUE(fs::is_directory(userPath("Replays/10.replay")));

    const std::string replays = userPath("Replays/");
    const std::vector<std::string> said = {
        "saved replay 3 {cut 3} is left out of the list until its file 3.replay is back",
        "saved replay 8 {cut 8} is left out of the list until its file 8.replay is back",
        "saved replay 4 {cut 4}: its car record 4.carinfo was missing; the default car's record (8.car) was "
        "written in its place",
        "saved replay 6 is listed again from its own files as {two (recovered)}",
        "saved replay 11 {kept elsewhere} is listed again as the kept copy {" + keptCopy + "} names it",
    };
    for (const std::string& line : said) {
        EXPECT_EQ(std::count(loggedProblems().begin(), loggedProblems().end(), line), 1) << line;
    }
    for (const char* name : {"7.replay", "7.carreplay", "7.carinfo"}) {
        const std::string start = "the file {" + replays + name + "} is kept as {" + replays + name + ".backup-";
        EXPECT_EQ(std::count_if(loggedProblems().begin(), loggedProblems().end(),
                                [&](const std::string& line) { return line.rfind(start, 0) == 0; }),
                  1)
            << name;
    }

    // Nothing more at the next start.
    startGame(1);
    EXPECT_EQ(replayFiles(), after);
    EXPECT_EQ(listed(), expected);

    // The list: the whole replays. Row 8's replay file back, row 8 is
    // listed again, under its own name and key.
    const auto shownAtStart = [&] {
        startGame(1);
        auto* list = new Plonko::Screen_ReplayList();
        ScreenManager::prepPushScreen(list);
        ScreenManager::flushPrepScreens();
        frame();
        std::vector<int> shown;
        for (const auto& entry : list->mReplayLevels) shown.push_back(entry.first);
        return shown;
    };
    EXPECT_EQ(shownAtStart(), (std::vector<int>{1, 2, 4, 6, 11}));
    copy("2.replay", "8.replay");
    EXPECT_EQ(shownAtStart(), (std::vector<int>{1, 2, 4, 6, 8, 11}));
    EXPECT_EQ(listed(), expected);
}

// The progress database made anew: deleted, or moved aside when damaged,
// with the player's replays in the folder. At this start and the next, every
// whole replay is listed (its own row when a kept copy still has it, in a
// level it plays in, else from its car record as recovered), one whose level
// cannot be known is kept aside, and not one file is deleted: not even of a
// replay whose save was cut between its row and the removal of its mark,
// whose row went with the database. A recovered replay plays from the list.
TEST_F(SavedReplayErrorTest, ADatabaseMadeAnewListsEveryReplayAgainAndDeletesNone)
{
    // A level of the seed's first pack, which every database made anew lists.
    GameSettings::SelectedLevel = "intro_little_hill.scene";
    drive();
    Controller* controller = open();
    ASSERT_EQ(save(controller, "one"), "1");
    choosePaintedSkin();
    ASSERT_EQ(save(controller, "two"), "2");
    // A replay saved before car records named the level.
    for (const char* kind : {".replay", ".carreplay"}) {
        fs::copy_file(userPath(std::string("Replays/1") + kind), userPath(std::string("Replays/3") + kind));
    }
    writeOldCarRecord(userPath("Replays/3.carinfo"));
    mDatabase->row("SavedReplaysInfo", {{"Name", "old"}, {"ID", "3"}, {"LevelName", GameSettings::SelectedLevel}});
    emptyStack();
    mReplays.reset(); // the level's objects went with it
    GameSettings::closeDatabase();
    const std::map<std::string, std::string> files = replayFiles();
    std::string database;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(userPath("Zq3.db"), database));

    const std::string recovered = "1=one (recovered);2=two (recovered)";
    const std::string own = "1=one;2=two;3=old";
    const std::string fifoJournal = userPath("Zq3.db.backup-20200101-000000-journal");
    const std::string older = userPath("Zq3.db.backup-20200101-000000");
    const std::string newer = userPath("Zq3.db.backup-20200202-000000");
    // A kept copy whose row for replay 3 names another level, whose replays it does not fit.
    const auto elsewhere = [&](const std::string& copy) {
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(copy, database));
        TestSupport::execOn(copy, "UPDATE SavedReplaysInfo SET Name = 'elsewhere', LevelName = 'playground.scene' "
                                  "WHERE ID = '3'");
    };
    const struct {
        const char* what;
        std::function<void()> remake;
        std::string listed;
        std::vector<std::string> fifos;
    } cases[] = {
        {"deleted", [&] { fs::remove(userPath("Zq3.db")); }, recovered, {}},
        {"deleted, an older copy kept", [&] { fs::rename(userPath("Zq3.db"), older); }, own, {}},
        {"deleted, a copy of it kept",
         [&] {
             fs::copy_file(userPath("Zq3.db"), userPath("Zq3.db.backup-20260101-000000"));
             fs::remove(userPath("Zq3.db"));
         },
         own,
         {}},
        // SQLite would open the copy's journal itself and wait on it: the copy is not read.
        {"deleted, an older copy kept beside a journal that is a FIFO",
         [&] {
             fs::rename(userPath("Zq3.db"), older);
             ASSERT_TRUE(TestSupport::FifoWatch::make(fifoJournal));
         },
         recovered,
         {fifoJournal}},
        // Replay 3's car record names no level: the newest copy whose level it plays in names it.
        {"deleted, a newer copy naming replay 3 in a level it does not fit",
         [&] {
             fs::rename(userPath("Zq3.db"), older);
             elsewhere(newer);
         },
         own,
         {}},
        {"deleted, the only copy naming replay 3 in a level it does not fit",
         [&] {
             fs::remove(userPath("Zq3.db"));
             elsewhere(older);
         },
         "1=one;2=two",
         {}},
        {"its replays' table damaged", [&] { TestSupport::garbleTablePage(userPath("Zq3.db"), "SavedReplaysInfo"); },
         recovered,
         {}},
        {"another table damaged", [&] { TestSupport::garbleTablePage(userPath("Zq3.db"), "LevelInfo"); }, own, {}},
    };
    for (const auto& c : cases) {
        // Unmarked, or with replay 1's save cut after its row was written, its mark still there.
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (marked ? ", replay 1 marked" : ""));
            GameSettings::closeDatabase();
            for (const auto& entry : fs::directory_iterator(mUserPath)) {
                if (entry.path().filename().string().rfind("Zq3.db", 0) == 0) fs::remove(entry.path());
            }
            fs::remove_all(userPath("Replays"));
            fs::create_directories(userPath("Replays"));
            for (const auto& [name, bytes] : files) {
                ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/" + name), bytes));
            }
            if (marked) {
                ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/1.pending"), ""));
            }
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Zq3.db"), database));
            c.remake();

            const bool threeListed = c.listed.find("3=") != std::string::npos;
            for (int start = 0; start < 2; ++start) {
                {
                    TestSupport::FifoWatch watch(c.fifos);
                    startGame(1);
                    EXPECT_EQ(watch.stop(), std::vector<std::string>{}) << "the start waited on a FIFO";
                }
                EXPECT_EQ(listed(), c.listed) << "start " << start;
                // Every file is where it was, or kept aside with its bytes.
                for (const auto& [name, bytes] : files) {
                    if (threeListed || name.rfind("3.", 0) != 0) {
                        EXPECT_EQ(bytesOf("Replays/" + name), bytes) << name << " start " << start;
                    } else {
                        EXPECT_EQ(keptAside(name), bytes) << name << " start " << start;
                    }
                }
                EXPECT_FALSE(fs::exists(userPath("Replays/1.pending"))) << "start " << start;
            }
            // The painted one (in its own skin) and an old one listed again play from the list.
            for (const std::string id : {"2", "3"}) {
                if (id == "3" && !threeListed) continue;
                auto* watching = dynamic_cast<Controller*>(watchFromTheLevelList(id));
                ASSERT_NE(watching, nullptr) << id;
                EXPECT_TRUE(watching->mLoadError.empty()) << watching->mLoadError;
                EXPECT_GT(mReplays.getLength(), 1.5f) << id;
                emptyStack();
                mReplays.reset();
            }
            EXPECT_EQ(carRecordOf(userPath("Replays/2.carinfo")), "8.car Replays/2.png painted");
        }
    }
}

// A listed replay whose car record is lost is kept and plays with the
// default car's record, which the start writes in its place and says so. A
// recording made with a stock car (all are built as the default car is)
// plays; one made with a pack car of another build cannot, and the player is
// told while its files stay listed.
TEST_F(SavedReplayErrorTest, AReplayWithoutItsCarRecordPlaysWithTheDefaultCars)
{
    // A pack car with a third tyre: another build than the default car's.
    std::string stock;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(contentPath("Cars/8.car"), stock));
    const std::size_t tyre = stock.find("<Tire ");
    const std::size_t tyreEnd = stock.find("</Tire>", tyre) + std::string("</Tire>").size();
    std::string trike = stock;
    trike.insert(trike.find("</Car>"), stock.substr(tyre, tyreEnd - tyre) + "\n");
    fs::create_directories(userPath("Cars"));
    ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Cars/trike.car"), trike));

    GameSettings::SelectedLevel = "intro_little_hill.scene";
    const struct {
        const char* car;
        bool plays;
    } cases[] = {{"zippy.car", true}, {"trike.car", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.car);
        emptyStack();
        mReplays.reset();
        mDatabase->exec("DELETE FROM SavedReplaysInfo");
        fs::remove_all(userPath("Replays"));
        GameSettings::SelectedCar = c.car;
        drive();
        ASSERT_EQ(save(open(), "run"), "1");
        ASSERT_EQ(carRecordOf(userPath("Replays/1.carinfo")), std::string(c.car) + " car_classic.jpg built in");
        emptyStack();
        mReplays.reset();
        GameSettings::SelectedCar = "8.car";
        const std::map<std::string, std::string> before = replayFiles();
        fs::remove(userPath("Replays/1.carinfo"));

        const std::string said = "saved replay 1 {run}: its car record 1.carinfo was missing; the default car's "
                                 "record (8.car) was written in its place";
        const auto saidBefore = std::count(loggedProblems().begin(), loggedProblems().end(), said);
        startGame(1);
        EXPECT_EQ(listed(), "1=run");
        EXPECT_EQ(std::count(loggedProblems().begin(), loggedProblems().end(), said), saidBefore + 1);
        EXPECT_EQ(carRecordOf(userPath("Replays/1.carinfo")), "8.car car_classic.jpg built in");

        Orvane::GameScreen* top = watchFromTheLevelList("1");
        if (c.plays) {
            auto* watching = dynamic_cast<Controller*>(top);
            ASSERT_NE(watching, nullptr);
            EXPECT_GT(mReplays.getLength(), 1.5f);
        } else {
            auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(top);
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->mLine1, "This replay cannot be played.");
        }
        for (const char* kind : {".replay", ".carreplay"}) {
            EXPECT_EQ(bytesOf(std::string("Replays/1") + kind), before.at(std::string("1") + kind)) << kind;
        }
        EXPECT_EQ(listed(), "1=run");
    }
}

} // namespace

} // namespace Screen_ReplayControllerTests
