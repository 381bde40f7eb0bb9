// Every shipped level played through the game's own screen with its recorded
// drive, as a player plays it: started from the level list, through the
// loading screen and the countdown, the drive area held on its right or left
// side, the transform, balloon and sticky buttons tapped. Each drive must
// reach the goal (the secret exit, for a secret drive) within the level's
// three-star time and a margin, and must still do so when every input comes
// a tenth of a second early or late, as a person's hand would give them.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "DriveTrack.h"
#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GhostCar.h"
#include "Plonko/World/Level.h"
#include "QuivoPhysics/Body.h"
#include "ScreenHarness.h"
#include "support/ShellCommand.h"
#include "GameScreenPeer.h"

namespace RecordedDriveTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;
using Plonko::Screen_PauseGameOver;

const fs::path LevelSources = fs::path(PLONKO_CONTENT_SOURCE_DIR) / "scenes" / "levels";
// What a recorded drive may take beyond the level's three-star time.
const int DriveMarginMs = 1500;
// Levels without star times (the tutorial) and secret drives get this long.
const int UntimedLimitMs = 30000;

struct Drive {
    std::string mTrack;  // file name under the level sources
    std::string mLevel;  // the level file it plays
    bool mSecret = false;
    float mShift = 0.0f; // seconds every input is moved by
};

std::vector<Drive> allDrives()
{
    std::vector<std::string> tracks;
    for (const auto& entry : fs::directory_iterator(LevelSources)) {
        if (entry.path().extension() == ".drive") tracks.push_back(entry.path().filename().string());
    }
    std::sort(tracks.begin(), tracks.end());
    std::vector<Drive> drives;
    for (const std::string& track : tracks) {
        const bool secret = track.find(".secret.") != std::string::npos;
        const std::string level = track.substr(0, track.find('.')) + ".scene";
        for (float shift : {0.0f, -0.1f, 0.1f}) drives.push_back({track, level, secret, shift});
    }
    return drives;
}

std::string driveName(const ::testing::TestParamInfo<Drive>& info)
{
    std::string name = info.param.mTrack.substr(0, info.param.mTrack.rfind('.'));
    std::replace(name.begin(), name.end(), '.', '_');
    if (info.param.mShift < 0.0f) name += "_early";
    if (info.param.mShift > 0.0f) name += "_late";
    return name;
}

enum class Outcome { Finished, SecretExit, OutOfBounds, Broken, TimedOut, NoLevel };

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Finished: return "finished";
    case Outcome::SecretExit: return "secret exit";
    case Outcome::OutOfBounds: return "out of bounds";
    case Outcome::Broken: return "car broken";
    case Outcome::TimedOut: return "timed out";
    case Outcome::NoLevel: return "no level";
    }
    return "?";
}

class DriveHarness : public PlonkoTest::ScreenHarness {
protected:
    // Where a finger holds the drive area: low on the screen, clear of the
    // buttons and of the car.
    static constexpr Vector2 kAhead = Vector2(360.0f, 305.0f);
    static constexpr Vector2 kBack = Vector2(120.0f, 305.0f);
    static constexpr int kDriveFinger = 0;
    static constexpr int kButtonFinger = 1;

    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        GameSettings::SelectedCar = "8.car";
        GameSettings::CurrentGameMode = 0;
        mPerFrame.push_back([](float) { Platform::MainThreadQueue::getShared().drain(); });
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Platform::MainThreadQueue::getShared().drain();
        GameSettings::ReplayManager = nullptr;
    }

    // The level started as the level list starts it, the countdown waited out.
    Screen_Game* start(const std::string& level)
    {
        std::string file = level;
        Plonko::Screen_LevelList::goPlayLevel(file, false, false);
        if (!framesUntil([] { return ScreenManager::getScreenCount() == 1 && ScreenManager::peekTop()->getName() ==
                                                                                   Screen_Game::kScreenId; },
                         600)) {
            return nullptr;
        }
        return dynamic_cast<Screen_Game*>(ScreenManager::peekTop());
    }

    // Sets the drive finger for a drive value: held ahead, held back, or lifted.
    void setDrive(float value)
    {
        if (mDrive == value) return;
        if (mDrive != 0.0f) touchUp(mDrive > 0.0f ? kAhead : kBack, kDriveFinger);
        if (value != 0.0f) touchDown(value > 0.0f ? kAhead : kBack, kDriveFinger);
        mDrive = value;
    }

    // Presses a button with a second finger; it lets go in the next frame.
    void press(Vector2 where)
    {
        touchDown(where, kButtonFinger);
        mButtonDown = true;
        mButtonAt = where;
    }

    // Gives the inputs due at the level clock's time.
    void giveInputs(Screen_Game& game, const std::vector<DriveTrack::Event>& track)
    {
        if (mButtonDown) {
            touchUp(mButtonAt, kButtonFinger);
            mButtonDown = false;
            return; // one button a frame, as one hand taps
        }
        const float now = static_cast<float>(GameScreenPeer(game).levelTimeMs()) / 1000.0f;
        for (; mNext < track.size() && track[mNext].mTime <= now + 1e-4f; ++mNext) {
            const DriveTrack::Event& e = track[mNext];
            if (e.mCommand == "drive") {
                setDrive(e.mValue);
            } else if (e.mCommand == "tilt") {
                tilt(0.0f, -e.mValue, 0.0f);
            } else if (e.mCommand == "transform") {
                press(topWidgetCentre(Screen_Game::W_TRANSFORM));
                ++mNext;
                return;
            } else if (e.mCommand == "balloon" || e.mCommand == "deflate" || e.mCommand == "sticky") {
                press(topWidgetCentre(e.mCommand == "sticky" ? Screen_Game::W_STICKY_BUTTON
                                                             : Screen_Game::W_BALLOON_BUTTON));
                ++mNext;
                return;
            }
        }
    }

    struct Result {
        Outcome mOutcome = Outcome::TimedOut;
        int mLevelTimeMs = 0;
        Vector2 mCarAt;
    };

    // onFrame, when given, sees the level after every frame.
    Result play(const std::vector<DriveTrack::Event>& track, const std::string& level, int limitMs,
                const std::function<void(const Screen_Game&)>& onFrame = {})
    {
        Result r;
        Screen_Game* game = start(level);
        if (game == nullptr || GameScreenPeer(game).cars()[0] == nullptr) {
            r.mOutcome = Outcome::NoLevel;
            return r;
        }
        while (true) {
            if (GameScreenPeer(game).levelOver()) {
                r.mOutcome = GameScreenPeer(game).endSetup() == Screen_PauseGameOver::SD_SECRET_EXIT
                                 ? Outcome::SecretExit
                                 : Outcome::Finished;
                break;
            }
            if (auto* overlay = dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop())) {
                r.mOutcome = overlay->mSetup == Screen_PauseGameOver::SD_OUT_OF_BOUNDS ? Outcome::OutOfBounds
                                                                                      : Outcome::Broken;
                break;
            }
            if (GameScreenPeer(game).levelTimeMs() > limitMs) break;
            giveInputs(*game, track);
            frame();
            if (onFrame) onFrame(*game);
            // PLONKO_DRIVE_TRACE set: the car's way, for tuning a level by its drive.
            // With PLONKO_SCREEN_SHOTS set, a picture every two seconds of the way.
            if (GameScreenPeer(game).levelTimeMs() % 2000 == 0 && mShift == 0.0f) {
                snapshot(mName + "_" + std::to_string(GameScreenPeer(game).levelTimeMs() / 1000));
            }
            if (std::getenv("PLONKO_DRIVE_TRACE") != nullptr && GameScreenPeer(game).levelTimeMs() % 500 == 0) {
                const Plonko::Car& car = *game->playerCar();
                std::printf("%6.2f s (%7.2f, %7.2f) %s\n", GameScreenPeer(game).levelTimeMs() / 1000.0,
                            car.mChassis->mDerivedPosition.X,
                            car.mChassis->mDerivedPosition.Y,
                            car.isMostlyTransformed(Plonko::Car::TransformState_Shape2) ? "grown" : "");
            }
        }
        r.mLevelTimeMs = GameScreenPeer(game).levelTimeMs();
        r.mCarAt = GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition;
        setDrive(0.0f);
        if (mButtonDown) touchUp(mButtonAt, kButtonFinger);
        return r;
    }

    Orvane::ReplayManager mReplays;
    float mDrive = 0.0f;
    bool mButtonDown = false;
    Vector2 mButtonAt;
    std::size_t mNext = 0;
    std::string mName;     // of the drive, for its pictures
    float mShift = 0.0f;
};

class RecordedDrive : public DriveHarness, public ::testing::WithParamInterface<Drive> {};

TEST_P(RecordedDrive, ReachesItsExitInTime)
{
    const Drive& d = GetParam();
    mName = d.mTrack.substr(0, d.mTrack.rfind('.'));
    mShift = d.mShift;
    const auto track = DriveTrack::shifted(DriveTrack::load((LevelSources / d.mTrack).string()), d.mShift);
    int one = 0, two = 0, three = 0;
    GameSettings::getStarTimesForLevel(d.mLevel, one, two, three);
    const int limit = d.mSecret || three <= 0 ? UntimedLimitMs : three + DriveMarginMs;
    const Result r = play(track, d.mLevel, limit);
    const Outcome wanted = d.mSecret ? Outcome::SecretExit : Outcome::Finished;
    EXPECT_EQ(r.mOutcome, wanted) << outcomeName(r.mOutcome) << " at " << r.mLevelTimeMs << " ms with the car at ("
                                  << r.mCarAt.X << ", " << r.mCarAt.Y << ")";
    EXPECT_LE(r.mLevelTimeMs, limit);
    std::printf("%s shift %+.1f: %s at %d ms\n", d.mTrack.c_str(), static_cast<double>(d.mShift),
                outcomeName(r.mOutcome), r.mLevelTimeMs);
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordedDrive, ::testing::ValuesIn(allDrives()), driveName);

// The garage's cars each finish the tutorial and the first two levels of the
// first pack within the level's one-star time, each with its own recorded
// drive (content/cars/drives/<car>.<level>.drive) where the level's own does
// not suit it.
struct CarDrive {
    std::string mCar;
    std::string mLevel;
};

std::vector<CarDrive> garageCarDrives()
{
    std::vector<CarDrive> drives;
    for (const char* car : {"zippy.car", "bulldog.car", "stretch.car"}) {
        for (const char* level : {"tut.scene", "intro_first_roll.scene", "intro_little_hill.scene"}) {
            drives.push_back({car, level});
        }
    }
    return drives;
}

class GarageCarDrive : public DriveHarness, public ::testing::WithParamInterface<CarDrive> {};

TEST_P(GarageCarDrive, FinishesWithinTheOneStarTime)
{
    const CarDrive& d = GetParam();
    const std::string stem = fs::path(d.mLevel).stem().string();
    fs::path track = fs::path(PLONKO_CONTENT_SOURCE_DIR) / "cars" / "drives" /
                     (fs::path(d.mCar).stem().string() + "." + stem + ".drive");
    if (!fs::exists(track)) track = LevelSources / (stem + ".drive");
    GameSettings::SelectedCar = d.mCar;
    int one = 0, two = 0, three = 0;
    GameSettings::getStarTimesForLevel(d.mLevel, one, two, three);
    const int limit = one <= 0 ? UntimedLimitMs : one;
    mName = fs::path(d.mCar).stem().string() + "_" + stem;
    const Result r = play(DriveTrack::load(track.string()), d.mLevel, limit);
    EXPECT_EQ(r.mOutcome, Outcome::Finished) << outcomeName(r.mOutcome) << " at " << r.mLevelTimeMs << " ms ("
                                             << track.string() << ")";
}

INSTANTIATE_TEST_SUITE_P(Cars, GarageCarDrive, ::testing::ValuesIn(garageCarDrives()),
                         [](const ::testing::TestParamInfo<CarDrive>& info) {
                             return fs::path(info.param.mCar).stem().string() + "_" +
                                    fs::path(info.param.mLevel).stem().string();
                         });

using TutorialDrive = DriveHarness;

// The tutorial's hints ask for a grown car in one stretch and a small one in
// the next: its drive must show both where the hints are.
TEST_F(TutorialDrive, GrowsAndShrinksWhereTheHintsAsk)
{
    const Orvane::AABB grow(Vector2(25, -46), Vector2(77, -19));
    const Orvane::AABB shrink(Vector2(85, -42), Vector2(108, -19));
    bool grownInGrow = false, smallInShrink = false, grownInShrink = false;
    const Result r = play(DriveTrack::load((LevelSources / "tut.drive").string()), "tut.scene", UntimedLimitMs,
                          [&](const Screen_Game& game) {
                              const Plonko::Car& car = *game.playerCar();
                              const Vector2 p = car.mChassis->mDerivedPosition;
                              const bool grown = car.isMostlyTransformed(Plonko::Car::TransformState_Shape2);
                              grownInGrow |= grow.contains(p) && grown;
                              smallInShrink |= shrink.contains(p) && !grown;
                              grownInShrink |= shrink.contains(p) && grown;
                          });
    EXPECT_EQ(r.mOutcome, Outcome::Finished) << outcomeName(r.mOutcome);
    EXPECT_TRUE(grownInGrow);
    EXPECT_TRUE(smallInShrink);
    EXPECT_FALSE(grownInShrink) << "the roof is to be passed small";
}

using LevelTitle = DriveHarness;

// A level the level table has no row for is named on every card that names
// the level, never by its file: How to Play by its own name, and any other
// (the main menu's hidden cloud starts one) as a secret level. Each is
// started as the game starts it and ends as a player ends it: paused with
// the pause button, driven to its goal or secret exit, into a pit or under
// a press.
TEST_F(LevelTitle, ALevelWithoutARowIsNamedOnEveryCardNeverByItsFile)
{
    for (const char* fixture : {"outcome_pit.scene", "outcome_crusher.scene", "outcome_secret.scene"}) {
        fs::copy_file(fs::path(PLONKO_TEST_FIXTURES_DIR) / "scenes" / fixture, userPath(std::string("Scenes/") + fixture));
    }
    const std::vector<DriveTrack::Event> ahead = {{0.0f, "drive", 1.0f}};
    struct Case {
        std::string level;
        std::vector<DriveTrack::Event> track; // none: paused at once
        int setup;
        const char* name;
    };
    const Case cases[] = {
        {"tut.scene", DriveTrack::load((LevelSources / "tut.drive").string()), Screen_PauseGameOver::SD_LEVEL_FINISHED,
         "How to Play"},
        {"Three.scene", {}, Screen_PauseGameOver::SD_PAUSE, "Secret Level"},
        {"Three.scene", DriveTrack::load((LevelSources / "Three.drive").string()),
         Screen_PauseGameOver::SD_LEVEL_FINISHED, "Secret Level"},
        {"outcome_secret.scene", ahead, Screen_PauseGameOver::SD_SECRET_EXIT, "Secret Level"},
        {"outcome_pit.scene", ahead, Screen_PauseGameOver::SD_OUT_OF_BOUNDS, "Secret Level"},
        {"outcome_crusher.scene", {{30.0f, "drive", 0.0f}}, Screen_PauseGameOver::SD_CAR_BROKEN, "Secret Level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level + " setup " + std::to_string(c.setup));
        ASSERT_EQ(mDatabase->query("SELECT count(*) FROM LevelInfo WHERE Filename='" + c.level + "'"), "0");
        emptyStack();
        mNext = 0;
        if (c.track.empty()) {
            ASSERT_NE(start(c.level), nullptr);
            frames(20);
            tapWidget(Screen_Game::W_PAUSE);
        } else {
            mName = "title_" + fs::path(c.level).stem().string();
            const Result r = play(c.track, c.level, UntimedLimitMs);
            ASSERT_NE(r.mOutcome, Outcome::TimedOut);
            ASSERT_NE(r.mOutcome, Outcome::NoLevel);
        }
        ASSERT_TRUE(framesUntil([] { return ScreenManager::getScreenWithName(Plonko::SID_PAUSE_GAME_OVER) != nullptr; },
                                900))
            << "no card over the level: " << ::testing::PrintToString(stackIds());
        // A finish taken for a new best time lays the star rewards over the
        // card: a tap ends their count, a second closes them.
        for (int taps = 0; taps < 2 && ScreenManager::peekTop()->getName() == Plonko::SID_STAR_REWARDS; ++taps) {
            frames(2);
            tap(Vector2(10.0f, 310.0f));
            if (taps == 0) snapshot("card_" + fs::path(c.level).stem().string() + "_stars");
        }
        ASSERT_NE(dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop()), nullptr)
            << ::testing::PrintToString(stackIds());
        auto* card = dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop());
        EXPECT_EQ(card->mSetup, c.setup);
        frames(2);
        snapshot("card_" + fs::path(c.level).stem().string() + "_" + std::to_string(c.setup));
        auto* title = dynamic_cast<Orvane::Widget_Label*>(card->mWidgetMgr->getWidget(Screen_PauseGameOver::kLevelNameLabel));
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->getTextLines().size(), 1u);
        EXPECT_EQ(title->getTextLines()[0].mText, c.name);
        EXPECT_TRUE(footprint(*card->mWidgetMgr, {Screen_PauseGameOver::kLevelNameLabel}).isValid()) << "drawn";
    }
}

// A level driven to its goal, and what its finish then showed and left.
class FinishRecord : public DriveHarness {
protected:
    struct Seen {
        int mTimeMs = 0;
        bool mStarRewards = false; // laid over the card: taken for a new best time
        bool mCelebrated = false;  // the card played the finish's celebration as it came
    };

    Seen finish(const std::vector<DriveTrack::Event>& track, const std::string& level)
    {
        Seen seen;
        emptyStack();
        mNext = 0;
        const Result r = play(track, level, UntimedLimitMs);
        EXPECT_EQ(r.mOutcome, Outcome::Finished) << outcomeName(r.mOutcome) << " at " << r.mLevelTimeMs << " ms";
        seen.mTimeMs = r.mLevelTimeMs;
        // A best-time ghost is written first: the card waits for it.
        EXPECT_TRUE(framesUntil(
            [] { return ScreenManager::getScreenWithName(Plonko::SID_PAUSE_GAME_OVER) != nullptr; }, 900))
            << ::testing::PrintToString(stackIds());
        frames(2);
        seen.mStarRewards = ScreenManager::getScreenWithName(Plonko::SID_STAR_REWARDS) != nullptr;
        if (auto* card = dynamic_cast<Screen_PauseGameOver*>(
                ScreenManager::getScreenWithName(Plonko::SID_PAUSE_GAME_OVER))) {
            seen.mCelebrated = card->mCelebrated;
        }
        return seen;
    }

    // The player's ghost files of a level, and the upload package, by name.
    std::vector<std::string> ghostFiles(const std::string& level) const
    {
        std::vector<std::string> names;
        const std::string stem = fs::path(level).stem().string() + ".";
        if (fs::is_directory(userPath("GhostReplays"))) {
            for (const auto& entry : fs::directory_iterator(userPath("GhostReplays"))) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(stem, 0) == 0) names.push_back("GhostReplays/" + name);
            }
        }
        for (const std::string& name : {QuivoConstant::GhostMetaDataFile, QuivoConstant::GhostReplayFile}) {
            if (fs::exists(userPath(name))) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// How to Play and the main menu's hidden levels have no row in the level
// table: the game keeps no time of them, so no finish of theirs is a new best
// time, the first or a slower one. Each finish shows the level-finished card,
// celebrating, and no star rewards; no best-time ghost is written, queued or
// sent, and no time is posted. The hidden level is played scored, as it is
// once the game was closed in it and started again (what the suspend file
// keeps does not say that its score was ignored).
TEST_F(FinishRecord, ALevelWithoutARowKeepsNoBestTimeAndSendsNoGhost)
{
    // Its recorded drive, with every input a second late for one of the two
    // runs: the car takes another way, the faster or the slower.
    struct Case {
        std::string level;
        float firstShift, slowerShift;
    };
    const Case cases[] = {{"tut.scene", 1.0f, 0.0f}, {"Three.scene", 0.0f, 1.0f}};
    for (const Case& c : cases) {
        const std::string& level = c.level;
        SCOPED_TRACE(level);
        ASSERT_EQ(mDatabase->query("SELECT count(*) FROM LevelInfo WHERE Filename='" + level + "'"), "0");
        mName = "norecord_" + fs::path(level).stem().string();
        const auto track = DriveTrack::load((LevelSources / (fs::path(level).stem().string() + ".drive")).string());
        const Seen first = finish(DriveTrack::shifted(track, c.firstShift), level);
        const Seen slower = finish(DriveTrack::shifted(track, c.slowerShift), level);
        ASSERT_GT(slower.mTimeMs, first.mTimeMs);
        for (const Seen& seen : {first, slower}) {
            EXPECT_FALSE(seen.mStarRewards) << "a finish in " << seen.mTimeMs << " ms taken for a new best time";
            EXPECT_TRUE(seen.mCelebrated) << "the card of a finish in " << seen.mTimeMs << " ms did not celebrate";
        }
        EXPECT_EQ(ghostFiles(level), std::vector<std::string>{});
        EXPECT_EQ(mDatabase->query("SELECT count(*) FROM LevelInfo WHERE Filename='" + level + "'"), "0");
    }
    EXPECT_TRUE(GameSettings::QueuedGhostUploads.empty());
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_UPLOAD_GHOST), 0);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_POST_LEVEL_TIME), 0);
}

// The control: a level of the level list keeps its first finish as its best
// time, shows the star rewards over the card, and its ghost is written,
// queued with that time and sent, and the time posted.
TEST_F(FinishRecord, ALevelsFirstFinishIsANewBestTimeWithItsGhost)
{
    const std::string level = "intro_first_roll.scene";
    mName = "record_first_roll";
    const Seen seen = finish(DriveTrack::load((LevelSources / "intro_first_roll.drive").string()), level);
    EXPECT_TRUE(seen.mStarRewards);
    EXPECT_FALSE(seen.mCelebrated) << "it celebrates once the star rewards are closed";
    EXPECT_EQ(mDatabase->query("SELECT BestTime FROM LevelInfo WHERE Filename='" + level + "'"),
              std::to_string(seen.mTimeMs));
    const std::vector<std::string> files = ghostFiles(level);
    for (const char* name : {"GhostReplays/intro_first_roll.carreplay", "GhostReplays/intro_first_roll.carinfo",
                             "ghost.bin", "ghost.metadata"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    }
    ASSERT_EQ(GameSettings::QueuedGhostUploads.size(), 1u);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mLevelFile, level);
    EXPECT_EQ(GameSettings::QueuedGhostUploads[0].mBestTime, seen.mTimeMs);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_UPLOAD_GHOST), 1);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_POST_LEVEL_TIME), 1);
}

using HelperGhost = DriveHarness;

// A player stuck on a level retries from the pause overlay; the fourth retry
// offers the level's reference ghost (built with the content from the
// level's recorded drive). Taking it races that ghost, which drives the
// level's way: driven with the same inputs, the car and the ghost go side by
// side to the goal.
TEST_F(HelperGhost, OfferedOnTheFourthRetryAndRacedToTheGoal)
{
    const std::string level = "intro_first_roll.scene";
    const auto track = DriveTrack::load((LevelSources / "intro_first_roll.drive").string());
    Screen_Game* game = start(level);
    ASSERT_NE(game, nullptr);
    for (int retry = 1; retry <= Screen_Game::kRetriesBeforeHelperGhost; ++retry) {
        SCOPED_TRACE(retry);
        frames(20);
        tapWidget(Screen_Game::W_PAUSE);
        ASSERT_TRUE(framesUntil([] { return dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop()) != nullptr; },
                                120));
        tapWidget(Screen_PauseGameOver::PB_RETRY);
        ASSERT_TRUE(framesUntil([] { return dynamic_cast<Screen_PauseGameOver*>(ScreenManager::peekTop()) == nullptr; },
                                120));
        EXPECT_EQ(GameScreenPeer(game).retryCount(), retry);
        EXPECT_EQ(ScreenManager::peekTop() == game, retry < Screen_Game::kRetriesBeforeHelperGhost);
    }
    auto* offer = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(offer, nullptr) << "no helper-ghost offer on the fourth retry";
    EXPECT_EQ(offer->mLine1, Orvane::TextManager::getString("HELPER_GHOST_PROMPT_LINE1"));
    EXPECT_EQ(offer->mLine2, Orvane::TextManager::getString("HELPER_GHOST_PROMPT_LINE2"));
    frames(30);
    snapshot("helper_ghost_offer");
    tapWidget(1); // YES
    ASSERT_TRUE(framesUntil([game] { return ScreenManager::peekTop() == game; }, 120));
    ASSERT_EQ(GameScreenPeer(game).ghostCars().size(), 1u);
    Plonko::GhostCar& ghost = *GameScreenPeer(game).ghostCars()[0];
    ASSERT_NE(ghost.mCar, nullptr);
    EXPECT_EQ(ghost.mName, Orvane::TextManager::getString("GHOST_HELPER_DISPLAYNAME"));
    ASSERT_NE(ghost.mReplayManager, nullptr);
    EXPECT_GT(ghost.mReplayManager->getLength(), 1.0f);

    float widest = 0.0f;
    const Vector2 start = ghost.mCar->mChassis->mDerivedPosition;
    mName = "helper_ghost";
    mNext = 0;
    while (!GameScreenPeer(game).levelOver() && GameScreenPeer(game).levelTimeMs() < UntimedLimitMs &&
           ScreenManager::peekTop() == static_cast<Orvane::GameScreen*>(game)) {
        giveInputs(*game, track);
        frame();
        if (GameScreenPeer(game).levelTimeMs() == 3000) snapshot("helper_ghost_race");
        const Vector2 apart = ghost.mCar->mChassis->mDerivedPosition - game->playerCar()->mChassis->mDerivedPosition;
        widest = std::max(widest, apart.length());
    }
    setDrive(0.0f);
    EXPECT_TRUE(GameScreenPeer(game).levelOver()) << "the car did not finish beside its ghost";
    EXPECT_GT(ghost.mCar->mChassis->mDerivedPosition.X - start.X, 30.0f) << "the ghost did not drive";
    EXPECT_LT(widest, 3.0f) << "the ghost went its own way";
}

using TutorialFilms = DriveHarness;

// The tutorial's films hang in the level: the first shows at the start and
// plays its frames, a new picture every quarter second, in the place of its
// object.
TEST_F(TutorialFilms, TheFirstFilmShowsAndPlaysAtTheStart)
{
    Screen_Game* game = start("tut.scene");
    ASSERT_NE(game, nullptr);
    const auto& books = game->level().flipbooks();
    ASSERT_EQ(books.size(), 3u);
    for (const auto& book : books) {
        ASSERT_NE(book, nullptr);
        EXPECT_NE(book->mTexture, nullptr);
        EXPECT_EQ(book->mFrames.size(), 8u);
    }
    const Plonko::GameSoftBody* film = nullptr;
    for (const auto& object : game->level().objects()) {
        if (object->mBody->mTag == Plonko::Level::TAG_FLIPBOOK) film = object.get();
    }
    ASSERT_NE(film, nullptr);
    frames(30); // the car settles; nothing drives, so the view stands still

    // The film's box on the screen, a little inside its edges.
    const Orvane::AABB& box = film->mBody->mAABB;
    const Vector2 a = game->worldToScreen(box.Min), b = game->worldToScreen(box.Max);
    const int x0 = static_cast<int>(std::min(a.X, b.X)) + 4, x1 = static_cast<int>(std::max(a.X, b.X)) - 4;
    const int y0 = static_cast<int>(std::min(a.Y, b.Y)) + 4, y1 = static_cast<int>(std::max(a.Y, b.Y)) - 4;
    ASSERT_GT(x1 - x0, 10);
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 < kWidth && y1 < kHeight) << "the film is not in view at the start";
    auto picture = [&] {
        std::vector<Orvane::Color> out;
        for (int y = y0; y < y1; y += 2) {
            for (int x = x0; x < x1; x += 2) out.push_back(pixel(x, y));
        }
        return out;
    };
    // Ink of the frame's card and of the car in it: dark pixels the paper
    // background does not have.
    auto inkPixels = [](const std::vector<Orvane::Color>& p) {
        return std::count_if(p.begin(), p.end(), [](const Orvane::Color& c) { return c.R + c.G + c.B < 200; });
    };
    const std::vector<Orvane::Color> first = picture();
    const int shown = books[0]->mCurrentFrame;
    snapshot("tutorial_film");
    EXPECT_GT(inkPixels(first), static_cast<long>(first.size() / 100)) << "no film drawn";

    ASSERT_TRUE(framesUntil([&] { return books[0]->mCurrentFrame != shown; }, 20)) << "the film does not play";
    frame();
    const std::vector<Orvane::Color> next = picture();
    long changed = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const Orvane::Color& p = first[i];
        const Orvane::Color& q = next[i];
        changed += std::abs(p.R - q.R) + std::abs(p.G - q.G) + std::abs(p.B - q.B) > 60;
    }
    EXPECT_GT(changed, 10) << "the next frame shows the same picture";
}

#ifdef PLONKO_REFGHOST
// The content build records the tutorial's reference ghost with the tool,
// headless: the tool drives the level without drawing its films, and says
// nothing about them.
TEST(TutorialFilmsHeadless, TheReferenceGhostToolRecordsTheTutorialWithoutAWordOnItsFilms)
{
    const fs::path folder = fs::temp_directory_path() / ("refghost_tut_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + PLONKO_REFGHOST + "' '" +
                                PLONKO_TEST_CONTENT_DIR + "' tut.scene '" + (LevelSources / "tut.drive").string() +
                                "' '" + (folder / "tut.carreplay").string() + "' 2>&1";
    std::string out;
    EXPECT_EQ(TestSupport::ShellCommand::run(command, out), 0) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("tutorial video"), std::string::npos) << out;
    EXPECT_NE(out.find("tut.scene: finished"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder / "tut.carreplay"));
    fs::remove_all(folder);
}
#endif

TEST(DriveTrackFile, OnlyAPlayersInputsAreRead)
{
    const fs::path folder = fs::temp_directory_path() / "drive_track_inputs";
    fs::create_directories(folder);
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"0 drive 1\n2 transform\n3.5 drive -1\n4 drive 0\n# a comment\n\n5 sticky 1\n6 balloon\n7 deflate\n", true},
        {"0 drive 0.6\n", false},   // the drive area gives all or nothing
        {"0 tilt 0.5\n", false},
        {"0 sticky 2\n", false},
        {"0 jump\n", false},
        {"1 drive 1\n0.5 drive 0\n", false}, // times go back
        {"drive 1\n", false},
        {"0 drive\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(folder / "t.drive") << c.text;
        if (c.readable) {
            const auto track = DriveTrack::load((folder / "t.drive").string());
            ASSERT_EQ(track.size(), 7u);
            const auto early = DriveTrack::shifted(track, -0.1f);
            EXPECT_FLOAT_EQ(early[0].mTime, 0.0f) << "nothing before the start";
            EXPECT_FLOAT_EQ(early[1].mTime, 1.9f);
            EXPECT_EQ(early[2].mCommand, "drive");
            EXPECT_FLOAT_EQ(early[2].mValue, -1.0f);
        } else {
            EXPECT_THROW(DriveTrack::load((folder / "t.drive").string()), std::runtime_error);
        }
    }
    fs::remove_all(folder);
}

} // namespace

} // namespace RecordedDriveTests
