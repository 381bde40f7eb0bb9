// The game screen's snapshots: pausing and resuming, the suspend record's
// round trip, the rewind ring and going back, and a level object's restore
// that either completes or changes nothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScreenFixture.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/Level.h"
#include "QuivoPhysics/World.h"
#include "Plonko/World/GameSoftBody.h"
#include "support/TempFolder.h"
#include "GameScreenPeer.h"

namespace Screen_GameSnapshotTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::Screen_Game;

std::size_t firstDiffOf(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class GameSnapshotTest : public PlonkoTest::GameScreenFixture {
protected:
    // Resumes the paused level as the overlay's resume button does; the pop
    // is carried out by the next frame, which drives.
    void resume(Screen_Game& game)
    {
        GameScreenPeer(game).resumeAction() = 1;
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
    }

    static void restoreInto(Screen_Game& game, const std::string& record)
    {
        std::istringstream in(record);
        Orvane::BinaryReader reader(in);
        game.restoreState(reader);
    }

    static std::string slotBytes(const Screen_Game& game, float time)
    {
        for (const auto& point : GameScreenPeer(game).rewindPoints()) {
            if (point.mTime == time) return point.mStream->str();
        }
        return std::string();
    }
};

TEST_F(GameSnapshotTest, PausedAndResumedRunEqualsAnUninterruptedOneBitwise)
{
    struct Case {
        int before, paused, after;
    };
    for (const Case c : {Case{30, 1, 60}, Case{120, 40, 25}}) {
        Screen_Game* straight = play();
        drive(*straight, c.before + c.after);
        const std::string expected = snapshotOf(*straight);
        const std::string expectedRecording = recordingOf("straight.replay");
        const float expectedX = GameScreenPeer(straight).cars()[0]->mChassis->mDerivedPosition.X;
        emptyStack();

        Screen_Game* game = play();
        drive(*game, c.before);
        ASSERT_TRUE(game->canPause());
        game->goPause();
        EXPECT_FALSE(game->canPause()); // the overlay's push is queued
        frames(c.paused);
        ASSERT_NE(dynamic_cast<Plonko::Screen_PauseGameOver*>(ScreenManager::peekTop()), nullptr);
        resume(*game);
        drive(*game, c.after);
        ASSERT_EQ(ScreenManager::peekTop(), game);

        EXPECT_GT(std::fabs(expectedX - GameScreenPeer(game).carStartPositions()[0].X), 1.0f)
            << "the car should have moved";
        EXPECT_TRUE(snapshotOf(*game) == expected) << c.before << "+" << c.after;
        EXPECT_TRUE(recordingOf("paused.replay") == expectedRecording) << c.before << "+" << c.after;
        emptyStack();
    }
}

TEST_F(GameSnapshotTest, ResumeAfterAWatchedReplayPutsThePausedMomentBack)
{
    Screen_Game* game = play();
    drive(*game, 80);
    game->goPause();
    const std::string paused = GameScreenPeer(game).pauseSnapshot().str();
    const float pausedTime = mReplays.getTime();
    frame();
    // A replay watched from the pause moves the level's bodies.
    for (float t : {pausedTime * 0.5f, pausedTime * 0.25f, pausedTime * 0.75f}) {
        mReplays.playbackSetTime(t);
        frame();
    }
    ASSERT_FALSE(snapshotOf(*game) == paused);
    GameScreenPeer(game).resumeAction() = 1;
    game->regainedTop();
    EXPECT_TRUE(snapshotOf(*game) == paused);
    EXPECT_EQ(mReplays.getTime(), pausedTime);
    EXPECT_EQ(mReplays.mMode, Orvane::ReplayManager::MODE_RECORD);
}

TEST_F(GameSnapshotTest, SuspendRecordRoundTripsAndTheRestoredLevelGoesOnTheSame)
{
    for (int before : {0, 45, 150}) {
        Screen_Game* game = play();
        // A point taken before the recording has advanced carries time 0.
        GameScreenPeer(game).rewindTimer() = 0.0f;
        GameScreenPeer(game).captureRewindPoint(0.0f);
        ASSERT_EQ(GameScreenPeer(game).rewindPoints()[0].mTime, 0.0f);
        drive(*game, before);
        game->goPause(); // as the shell does before it writes the suspend file
        const float savedTime = mReplays.getTime();
        const std::string record = suspendRecordOf(*game);
        const std::vector<float> times = game->getRewindPointTimeList();
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(times.back(), 0.0f);
        const std::string zeroSlot = slotBytes(*game, 0.0f);
        ASSERT_GT(zeroSlot.size(), 1u);
        const std::string paused = GameScreenPeer(game).pauseSnapshot().str();
        frame();
        resume(*game);
        drive(*game, 40);
        const Vector2 expectedCar = GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition;
        const float expectedLength = mReplays.getLength();
        emptyStack();

        Screen_Game* restored = play();
        restoreInto(*restored, record);
        // All but the closing replay time and the recording's size and
        // checksum: a reloaded recording ends at its last keyframe, at most a
        // frame before the time it was saved at, and writes out accordingly.
        const std::string again = suspendRecordOf(*restored);
        ASSERT_EQ(again.size(), record.size());
        const std::size_t timeAt = record.size() - 4 - 8;
        EXPECT_TRUE(again.compare(0, timeAt, record, 0, timeAt) == 0)
            << before << " differs at byte " << firstDiffOf(again, record) << " of " << record.size();
        EXPECT_NEAR(mReplays.getTime(), savedTime, 1.5f * kStep) << before;
        EXPECT_EQ(restored->getRewindPointTimeList(), times) << before;
        EXPECT_TRUE(slotBytes(*restored, 0.0f) == zeroSlot) << "the time-0 point keeps its snapshot";
        // The shell brings a level back under the pause overlay.
        auto* overlay = new Plonko::Screen_PauseGameOver();
        ScreenManager::prepPushScreen(overlay);
        ScreenManager::flushPrepScreens();
        frame();
        EXPECT_TRUE(snapshotOf(*restored) == paused) << before;
        resume(*restored);
        drive(*restored, 40);
        // The run goes on from the same moment; what the record does not hold
        // (the bodies' boxes and edges of the last step) only lets it drift a little.
        EXPECT_LT((restored->playerCar()->mChassis->mDerivedPosition - expectedCar).length(), 0.2f) << before;
        EXPECT_NEAR(mReplays.getLength(), expectedLength, 0.05f) << before;
        emptyStack();
    }
}

// The recording beside the suspend file is used only with the block of the
// same suspend: a kill between the two writes, a lost or damaged recording
// bring the level back without it, never with another run's recording.
TEST_F(GameSnapshotTest, TheKeptRecordingComesBackOnlyWithItsOwnSuspend)
{
    const std::string recording = userPath("restore_replay.bin");
    Screen_Game* game = play();
    drive(*game, 60);
    game->goPause();
    const std::string older = suspendRecordOf(*game);
    const std::string olderRecording = TestSupport::readFileBytes(recording);
    frame();
    resume(*game);
    drive(*game, 30);
    game->goPause();
    const float savedTime = mReplays.getTime();
    const std::string record = suspendRecordOf(*game);
    const std::string newer = TestSupport::readFileBytes(recording);
    const Vector2 savedCar = GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition;
    emptyStack();
    ASSERT_GT(savedTime, 1.0f);

    std::string damaged = newer;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
    struct Case {
        const char* what;
        std::string block;
        std::string recording; // "" : none on the disk
        bool used;
    };
    const Case cases[] = {
        {"the matching pair", record, newer, true},
        {"the recording of an earlier suspend", record, olderRecording, false},
        {"a recording newer than the block", older, newer, false},
        {"no recording", record, "", false},
        {"a damaged recording", record, damaged, false},
    };
    for (const Case& c : cases) {
        std::remove(recording.c_str());
        if (!c.recording.empty()) {
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(recording, c.recording));
        }
        Screen_Game* restored = play();
        restoreInto(*restored, c.block);
        if (c.used) {
            EXPECT_NEAR(mReplays.getTime(), savedTime, 1.5f * kStep) << c.what;
        } else {
            EXPECT_LT(mReplays.getLength(), 0.5f) << c.what << ": another run's recording was taken";
        }
        // The level itself comes back from its block either way.
        if (c.block == record) {
            EXPECT_LT((restored->playerCar()->mChassis->mDerivedPosition - savedCar).length(), 1e-4f) << c.what;
        }
        emptyStack();
    }
}

// Values a damaged block may hold and no level could: refused before they
// are used (a huge view would hang every frame drawing it).
TEST_F(GameSnapshotTest, ABlockWithValuesOutOfRangeIsRefused)
{
    Screen_Game* game = play();
    drive(*game, 20);
    game->goPause();
    const std::string record = suspendRecordOf(*game);
    emptyStack();
    const std::size_t header = 36;
    auto withFloat = [&](std::size_t at, float value) {
        std::string bytes = record;
        std::memcpy(&bytes[header + at], &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"camera width", withFloat(8, 1e9f)},
        {"camera height", withFloat(12, -3.0f)},
        {"camera far out", withFloat(0, 3e9f)},
        {"camera not a number", withFloat(4, std::nanf(""))},
        {"the recording's time", withFloat(record.size() - header - 12, 1e20f)},
    };
    for (const Case& c : cases) {
        Screen_Game* restored = play();
        const Vector2 size = GameScreenPeer(restored).cameraSize();
        EXPECT_THROW(restoreInto(*restored, c.bytes), std::runtime_error) << c.what;
        // The view is the first thing read: a bad one is never taken.
        if (std::string(c.what).rfind("camera", 0) == 0) {
            EXPECT_EQ(GameScreenPeer(restored).cameraSize(), size) << c.what;
        }
        emptyStack();
    }
}

TEST_F(GameSnapshotTest, RewindRestoresThePointExactlyAndCutsTheRecording)
{
    for (const bool oldest : {false, true}) {
        Screen_Game* game = play();
        ASSERT_TRUE(game->getRewindPointTimeList().empty());
        ASSERT_TRUE(framesUntil(
            [&] {
                GameScreenPeer(game).carTorque()[0] = 1.0f;
                return game->getRewindPointTimeList().size() >= 3;
            },
            2000));
        drive(*game, 20);
        const std::vector<float> times = game->getRewindPointTimeList();
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i], times[i - 1]);
        const float target = oldest ? times.back() : times.front();
        const std::string point = slotBytes(*game, target);

        // A time that differs in the last bit names no point and changes nothing.
        const std::string before = snapshotOf(*game);
        game->goRewindPoint(std::nextafter(target, 1000.0f));
        EXPECT_TRUE(snapshotOf(*game) == before);
        EXPECT_EQ(game->getRewindPointTimeList(), times);

        game->goRewindPoint(target);
        EXPECT_TRUE(snapshotOf(*game) == point) << (oldest ? "oldest" : "newest");
        EXPECT_TRUE(game->getRewindPointTimeList().empty());
        EXPECT_EQ(mReplays.getTime(), target);
        EXPECT_EQ(mReplays.getLength(), target);
        EXPECT_EQ(mReplays.mMode, Orvane::ReplayManager::MODE_RECORD);

        // With the ring empty the next point is taken once the timer runs out, moved or not.
        GameScreenPeer(game).rewindTimer() = 0.05f;
        drive(*game, 2, 0.0f);
        EXPECT_TRUE(game->getRewindPointTimeList().empty());
        drive(*game, 2, 0.0f);
        EXPECT_EQ(game->getRewindPointTimeList().size(), 1u);
        emptyStack();
    }
}

TEST_F(GameSnapshotTest, TimeListWalksTheRingNewestFirst)
{
    Screen_Game* game = play();
    struct Case {
        int captures;
        std::vector<float> expected;
    };
    std::vector<float> lastTwenty;
    for (int t = 25; t >= 6; --t) lastTwenty.push_back(static_cast<float>(t));
    for (const Case& c : {Case{0, {}}, Case{3, {3.0f, 2.0f, 1.0f}}, Case{20, {}}, Case{25, lastTwenty}}) {
        GameScreenPeer(game).clearRewindPoints();
        for (int i = 0; i < c.captures; ++i) {
            const GameScreenPeer peer(game);
            peer.rewindPoints()[static_cast<std::size_t>(peer.rewindIndex())].mTime = static_cast<float>(i + 1);
            peer.rewindIndex() = (peer.rewindIndex() + 1) % Screen_Game::kRewindSlots;
        }
        std::vector<float> expected = c.expected;
        if (c.captures == 20) {
            for (int t = 20; t >= 1; --t) expected.push_back(static_cast<float>(t));
        }
        EXPECT_EQ(game->getRewindPointTimeList(), expected) << c.captures;
    }
}

TEST_F(GameSnapshotTest, ButtonsFlagsAndPauseRulesComeBackWithTheRecord)
{
    Screen_Game* game = play();
    auto* sticky = dynamic_cast<Orvane::Widget_TimedButton*>(game->mWidgetMgr->getWidget(Screen_Game::W_STICKY_BUTTON));
    auto* balloon = dynamic_cast<Orvane::Widget_TimedButton*>(game->mWidgetMgr->getWidget(Screen_Game::W_BALLOON_BUTTON));
    ASSERT_NE(sticky, nullptr);
    ASSERT_NE(balloon, nullptr);
    sticky->setTimeRemaining(12.0f);
    sticky->setRunning(true);
    balloon->setTimeRemaining(0.0f);
    GameScreenPeer(game).levelOver() = true;
    EXPECT_FALSE(game->canPause());
    const std::string record = snapshotOf(*game);

    sticky->setTimeRemaining(0.0f);
    balloon->setTimeRemaining(20.0f);
    balloon->setVisible(true);
    GameScreenPeer(game).levelOver() = false;
    game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->setEnabled(true);
    GameScreenPeer(game).snapshotInProgress() = true;
    restoreInto(*game, record);
    GameScreenPeer(game).snapshotInProgress() = false;
    EXPECT_TRUE(sticky->isVisible());
    EXPECT_TRUE(sticky->isActive());
    EXPECT_TRUE(sticky->isRunning());
    EXPECT_FLOAT_EQ(sticky->getTimeRemaining(), 12.0f);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_FALSE(balloon->isActive());
    EXPECT_FALSE(balloon->isRunning());
    EXPECT_TRUE(GameScreenPeer(game).levelOver());
    EXPECT_FALSE(game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->isEnabled());

    GameScreenPeer(game).restoreFromRetry();
    EXPECT_FALSE(GameScreenPeer(game).levelOver());
    EXPECT_TRUE(game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->isEnabled());
    EXPECT_TRUE(game->canPause());

    // A pause snapshot of one byte counts as none.
    drive(*game, 20);
    const std::string now = snapshotOf(*game);
    GameScreenPeer(game).pauseSnapshot().str(std::string(1, '\0'));
    GameScreenPeer(game).restoreFromPause();
    EXPECT_TRUE(snapshotOf(*game) == now);
}

TEST_F(GameSnapshotTest, WatchingAReplayLeavesTheRingAndTheRecordingOut)
{
    Screen_Game* game = play();
    drive(*game, 30);
    const std::string inMemory = snapshotOf(*game);
    Plonko::GameSettings::PlayingReplay = true;
    const std::string record = suspendRecordOf(*game);
    Plonko::GameSettings::PlayingReplay = false;
    EXPECT_TRUE(record == inMemory);
    EXPECT_FALSE(std::ifstream(userPath("restore_replay.bin")).good());
    suspendRecordOf(*game);
    EXPECT_TRUE(std::ifstream(userPath("restore_replay.bin")).good());
}

// A tyre that a step breaks (a force no number holds, forced here) is put
// back whole, so every snapshot taken after it holds a whole level: a rewind
// to a point taken after the break, and the level resumed from the suspend
// record, come back exactly.
TEST_F(GameSnapshotTest, ABodyAStepBreaksLeavesRewindAndResumeWhole)
{
    Screen_Game* game = play();
    drive(*game, 60);
    Plonko::CarTire* tire = GameScreenPeer(game).cars()[0]->mTires[0];
    tire->mExtraForce = Vector2(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    const float brokenAt = mReplays.getTime();
    drive(*game, 1);
    EXPECT_EQ(game->level().nonFiniteCount(), 1);
    for (const QuivoPhysics::Body* body : game->level().world().mBodies) EXPECT_TRUE(body->hasFinitePositions());

    ASSERT_TRUE(framesUntil(
        [&] {
            GameScreenPeer(game).carTorque()[0] = 1.0f;
            const std::vector<float> times = game->getRewindPointTimeList();
            return !times.empty() && times.front() > brokenAt;
        },
        600))
        << "no rewind point was taken after the break";
    const float after = game->getRewindPointTimeList().front();
    const std::string point = slotBytes(*game, after);
    drive(*game, 30);
    game->goRewindPoint(after);
    EXPECT_TRUE(snapshotOf(*game) == point);
    EXPECT_EQ(mReplays.getLength(), after);

    drive(*game, 30);
    game->goPause();
    const std::string record = suspendRecordOf(*game);
    emptyStack();
    Screen_Game* restored = play();
    EXPECT_NO_THROW(restoreInto(*restored, record));
    // All but the closing replay time and the recording's tie (see the round trip above).
    const std::string again = suspendRecordOf(*restored);
    ASSERT_EQ(again.size(), record.size());
    const std::size_t timeAt = record.size() - 4 - 8;
    EXPECT_TRUE(again.compare(0, timeAt, record, 0, timeAt) == 0) << "differs at byte " << firstDiffOf(again, record);
}

// A snapshot the level cannot take back (a body in it is not a number, as
// in a record damaged or taken while a body was broken) changes nothing:
// not from the pause, not from a rewind point, whose recording also stays
// whole. The level is exactly as it was, and the log says why.
TEST_F(GameSnapshotTest, ASnapshotThatCannotBeRestoredChangesNothing)
{
    Screen_Game* game = play();
    ASSERT_TRUE(framesUntil(
        [&] {
            GameScreenPeer(game).carTorque()[0] = 1.0f;
            return !game->getRewindPointTimeList().empty();
        },
        600));
    QuivoPhysics::PointMass& pm = GameScreenPeer(game).cars()[0]->mTires[0]->mPointMasses[0];
    const Vector2 kept = pm.Position;
    pm.Position = Vector2(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    const std::string bad = snapshotOf(*game);
    pm.Position = kept;
    drive(*game, 30);

    const std::string before = snapshotOf(*game);
    const float length = mReplays.getLength();
    const std::vector<float> times = game->getRewindPointTimeList();
    const auto said = [this] {
        return std::count_if(loggedProblems().begin(), loggedProblems().end(), [](const std::string& line) {
            return line.find("could not be restored") != std::string::npos &&
                   line.find("the level stays as it was") != std::string::npos;
        });
    };

    GameScreenPeer(game).pauseSnapshot().str(bad);
    GameScreenPeer(game).restoreFromPause();
    EXPECT_TRUE(snapshotOf(*game) == before) << "from the pause: differs at byte " << firstDiffOf(snapshotOf(*game), before);
    EXPECT_EQ(said(), 1);

    for (auto& point : GameScreenPeer(game).rewindPoints()) {
        if (point.mTime != times.front()) continue;
        point.mStream->reset();
        point.mStream->write(bad.data(), static_cast<std::streamsize>(bad.size()));
    }
    game->goRewindPoint(times.front());
    EXPECT_TRUE(snapshotOf(*game) == before) << "from a rewind point: differs at byte " << firstDiffOf(snapshotOf(*game), before);
    EXPECT_EQ(mReplays.getLength(), length);
    EXPECT_EQ(game->getRewindPointTimeList(), times);
    EXPECT_EQ(said(), 2);
}

TEST_F(GameSnapshotTest, LevelObjectRestoreCompletesOrChangesNothing)
{
    Screen_Game* game = play();
    std::vector<std::string> earlier;
    for (const auto& object : game->level().objects()) {
        std::ostringstream out;
        Orvane::BinaryWriter writer(out);
        object->saveState(writer);
        earlier.push_back(out.str());
    }
    drive(*game, 90);
    for (std::size_t i = 0; i < game->level().objects().size(); ++i) {
        Plonko::GameSoftBody* object = game->level().objects()[i].get();
        auto bytesOf = [&] {
            std::ostringstream out;
            Orvane::BinaryWriter writer(out);
            object->saveState(writer);
            return out.str();
        };
        const std::string now = bytesOf();
        // Every cut of the earlier record, at the end (in the controls) and in the middle.
        for (std::size_t keep : {earlier[i].size() - 1, earlier[i].size() / 2}) {
            std::istringstream in(earlier[i].substr(0, keep));
            EXPECT_THROW(
                {
                    Orvane::BinaryReader reader(in);
                    object->restoreState(reader);
                },
                std::exception)
                << i << " cut at " << keep;
            EXPECT_TRUE(bytesOf() == now) << "object " << i << " changed by a record cut at " << keep;
        }
        std::istringstream whole(earlier[i]);
        Orvane::BinaryReader reader(whole);
        EXPECT_TRUE(object->restoreState(reader));
        EXPECT_TRUE(bytesOf() == earlier[i]) << i;
    }
}

} // namespace

} // namespace Screen_GameSnapshotTests
