// Ghost cars in play: the player's best-time ghost written and raced, a
// broken ghost dropped (the best-time ghost kept aside, only a download's
// copy deleted), a best-time ghost its manifest refuses checked against the
// best time, and the fetch of a friend's ghost with its time limits and late
// answers.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScreenFixture.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Messaging/Message.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/LeaderboardEntry.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/BestTimeGhostWriter.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GhostCar.h"
#include "GameScreenPeer.h"
#include "support/FifoWatch.h"

namespace Screen_GameGhostsTests {

namespace {

using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::GhostCarDescription;
using Plonko::Screen_Game;
namespace fs = std::filesystem;

class GhostTest : public PlonkoTest::GameScreenFixture {
protected:
    // The centre of a body's point masses, as the keyframes hold them.
    static Orvane::Vector2 centreOf(const QuivoPhysics::Body& body)
    {
        Orvane::Vector2 sum;
        for (const auto& point : body.mPointMasses) sum += point.Position;
        return sum / static_cast<float>(body.mPointMasses.size());
    }

    static GhostCarDescription localGhost(const std::string& file, const std::string& name)
    {
        GhostCarDescription desc;
        desc.mLocal = true;
        desc.mFile = file;
        desc.mName = name;
        return desc;
    }

    void writeJunk(const std::string& relative)
    {
        fs::create_directories(fs::path(userPath(relative)).parent_path());
        std::ofstream(userPath(relative), std::ios::binary) << "not a replay";
    }

    // Each file of before is still there with its bytes, at its name or kept
    // aside as <name>.backup-<time>.
    static void expectKept(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after)
    {
        for (const auto& [name, bytes] : before) {
            bool kept = false;
            for (const auto& [now, nowBytes] : after) {
                kept = kept || ((now == name || now.rfind(name + ".backup-", 0) == 0) && nowBytes == bytes);
            }
            EXPECT_TRUE(kept) << name << " was lost";
        }
    }

    static std::shared_ptr<Plonko::Message_NotifyLeaderboardForLevel::Leaderboards> friends(
        const std::vector<std::pair<unsigned int, std::string>>& ranks)
    {
        auto boards = std::make_shared<Plonko::Message_NotifyLeaderboardForLevel::Leaderboards>();
        auto& list = (*boards)[1];
        for (const auto& [rank, name] : ranks) {
            Plonko::LeaderboardEntry entry;
            entry.mPlayerName = name;
            entry.mTimeText = "0:30.00";
            entry.mGhostURL = "https://ghosts.example/" + name;
            list.emplace(rank, entry);
        }
        return boards;
    }
};

TEST_F(GhostTest, SecondRunRacesTheFirstRunsGhostWithinTheCodecTolerance)
{
    Screen_Game* first = play();
    // Where the car was at each level time.
    std::map<int, Orvane::Vector2> firstRun;
    for (int i = 0; i < 150; ++i) {
        GameScreenPeer(first).carTorque()[0] = 1.0f;
        frame();
        firstRun[GameScreenPeer(first).levelTimeMs()] = centreOf(*GameScreenPeer(first).cars()[0]->mChassis);
    }
    GameScreenPeer(first).startBestTimeGhostWriter();
    GameScreenPeer(first).ghostWriter()->join();
    Platform::MainThreadQueue::getShared().drain();
    EXPECT_TRUE(GameScreenPeer(first).bestTimeGhostSaved());
    const std::string base = userPath("GhostReplays/playground");
    ASSERT_TRUE(fs::exists(base + ".carreplay"));
    EXPECT_FALSE(fs::exists(base + ".png")) << "a built-in skin is named, not copied";
    {
        std::ifstream info(base + ".carinfo", std::ios::binary);
        ASSERT_TRUE(info.good());
        Orvane::BinaryReader reader(info);
        EXPECT_EQ(reader.ReadString(), GameSettings::SelectedCar);
        EXPECT_EQ(reader.ReadString(), GameSettings::SelectedMaterial.mFilename);
        bool builtIn = false;
        reader.Read(builtIn);
        EXPECT_TRUE(builtIn);
    }
    emptyStack();

    GameSettings::GhostCarsToLoad = {localGhost(base + ".carreplay", "Me")};
    Screen_Game* second = play();
    ASSERT_EQ(GameScreenPeer(second).ghostCars().size(), 1u);
    Plonko::GhostCar* ghost = GameScreenPeer(second).ghostCars()[0];
    EXPECT_EQ(ghost->mName, "Me");
    float worst = 0.0f;
    int compared = 0;
    for (int i = 0; i < 140; ++i) {
        GameScreenPeer(second).carTorque()[0] = i < 60 ? 1.0f : -1.0f; // the player does something else
        frame();
        if (i == 50) snapshot("game_ghost");
        auto it = firstRun.find(GameScreenPeer(second).levelTimeMs());
        if (it == firstRun.end()) continue;
        worst = std::max(worst, (centreOf(*ghost->mCar->mChassis) - it->second).length());
        ++compared;
    }
    EXPECT_GT(compared, 100);
    // The file keeps positions to 1/64 unit and each delta key's time step to
    // whole 1/4096 s (cut, not rounded: a 0.02 s frame is kept as 81/4096 s),
    // so between full keys the ghost runs up to a few hundredths of a second
    // behind its run: at this car's 8 units/s, under 0.25 units.
    EXPECT_LT(worst, 0.25f) << "the ghost strays from the run it recorded";
    std::printf("ghost fidelity: %d frames compared, worst distance %.6f units \n", compared, worst);
}

TEST_F(GhostTest, WatchingAllFramesTheCarAndTheGhostsStillRunning)
{
    Screen_Game* first = play();
    drive(*first, 120);
    GameScreenPeer(first).startBestTimeGhostWriter();
    GameScreenPeer(first).ghostWriter()->join();
    Platform::MainThreadQueue::getShared().drain();
    ASSERT_TRUE(GameScreenPeer(first).bestTimeGhostSaved());
    emptyStack();

    GameSettings::PlayingAll = true;
    GameSettings::GhostCarsToLoad = {localGhost(userPath("GhostReplays/playground.carreplay"), "Me")};
    Screen_Game* game = play();
    ASSERT_EQ(GameScreenPeer(game).ghostCars().size(), 1u);
    Plonko::GhostCar* ghost = GameScreenPeer(game).ghostCars()[0];
    const float length = ghost->mReplayManager->getLength();
    ASSERT_GT(length, 1.0f);
    // Watching: the screen sits under the replay controls.
    GameScreenPeer(game).isTopmost() = false;
    const Orvane::AABB car(Orvane::Vector2(0.0f, 0.0f), Orvane::Vector2(2.0f, 1.0f));
    struct Case {
        const char* what;
        float ghostX;    // left edge of the ghost's chassis box
        bool ghostDone;  // the watched time is past the ghost's run
        float centreX;   // where the view settles
    };
    const Case cases[] = {
        {"a running ghost widens the view to hold both", 20.0f, false, 11.0f},
        // Both boxes span 202 units: the view stops at 100 wide and keeps the
        // car 5 units inside its left edge.
        {"too far apart for one view", 200.0f, false, 45.0f},
        {"a finished ghost is left out", 20.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ghostDone && mReplays.getTime() <= length) mReplays.addKeyframes(length + 1.0f);
        for (int i = 0; i < 90; ++i) {
            GameScreenPeer(game).cars()[0]->mChassis->mAABB = car;
            ghost->mCar->mChassis->mAABB =
                Orvane::AABB(Orvane::Vector2(c.ghostX, 0.0f), Orvane::Vector2(c.ghostX + 2.0f, 1.0f));
            game->update(1.0f / 60.0f, false);
        }
        EXPECT_NEAR(GameScreenPeer(game).cameraPos().X, c.centreX, 0.05f);
        if (c.ghostX > 100.0f) {
            EXPECT_NEAR(GameScreenPeer(game).cameraSize().X, 100.0f, 0.05f);
            const GameScreenPeer peer(game);
            EXPECT_NEAR(car.Min.X - (peer.cameraPos().X - 0.5f * peer.cameraSize().X), 5.0f, 0.05f);
        }
    }
}

TEST_F(GhostTest, ABrokenGhostIsDroppedAndOnlyTheBestTimeGhostIsKeptAside)
{
    struct Case {
        const char* file;
        bool keptAside;
    };
    const Case cases[] = {
        {"GhostReplays/playground.carreplay", true},  // the player's best-time ghost
        {"Replays/my run.carreplay", false},          // a saved replay watched together
        {"ReferenceGhosts/playground.carreplay", false}, // a helper ghost
    };
    Screen_Game* game = play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string info = fs::path(c.file).replace_extension(".carinfo").string();
        const std::string folder = fs::path(userPath(c.file)).parent_path().string();
        writeJunk(c.file);
        writeJunk(info);
        const std::map<std::string, std::string> before = TestSupport::regularFilesIn(folder);
        GameSettings::GhostCarsToLoad = {localGhost(userPath(c.file), "ghost")};
        GameScreenPeer(game).loadGhostCar(0);
        EXPECT_TRUE(GameScreenPeer(game).ghostCars().empty());
        EXPECT_EQ(fs::exists(userPath(c.file)), !c.keptAside);
        EXPECT_EQ(fs::exists(userPath(info)), !c.keptAside);
        expectKept(before, TestSupport::regularFilesIn(folder));
    }
    // Out of range: nothing.
    GameScreenPeer(game).loadGhostCar(5);
    GameScreenPeer(game).loadGhostCar(-1);
    EXPECT_TRUE(GameScreenPeer(game).ghostCars().empty());
}

// The player's best-time ghost whose manifest refuses its files, loaded as a
// level loads it: shown, with a manifest made anew, only when its replay runs
// the car its information names and ends at the level's best time; else not
// shown and kept aside. Either way no file the player had is lost, and the
// log says what was done.
TEST_F(GhostTest, ARefusedBestTimeGhostIsShownOnlyAsTheBestRunAndNeverDeleted)
{
    Screen_Game* first = play();
    drive(*first, 150);
    const int bestMs = GameScreenPeer(first).levelTimeMs();
    GameScreenPeer(first).startBestTimeGhostWriter();
    GameScreenPeer(first).ghostWriter()->join();
    Platform::MainThreadQueue::getShared().drain();
    emptyStack();
    const fs::path folder = userPath("GhostReplays");
    const std::string base = userPath("GhostReplays/playground");
    const std::string manifest = base + Plonko::GhostFileSet::kManifestExtension;
    const std::map<std::string, std::string> saved = TestSupport::regularFilesIn(folder.string());
    ASSERT_EQ(saved.size(), 3u) << "the replay, the car information and the manifest";
    mDatabase->level("playground.scene", "z_fixture", bestMs, 1);
    // A manifest the writer made for other files.
    Plonko::GhostFileSet::write(userPath("other"), {{".carreplay", "another run"}, {".carinfo", "another car"}});

    const auto damageManifest = [&] { ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(manifest, "damaged")); };
    // Car information naming the given car, with the built-in skin.
    const auto writeInfo = [&](const std::string& car) {
        std::ofstream info(base + ".carinfo", std::ios::binary | std::ios::trunc);
        Orvane::BinaryWriter writer(info);
        writer.Write(car);
        writer.Write(std::string("car_classic.jpg"));
        writer.Write(true);
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        int bestTimeMs;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"a damaged manifest", damageManifest, bestMs, true},
        {"a folder at the manifest's name",
         [&] {
             fs::remove(manifest);
             fs::create_directories(manifest);
             std::ofstream(manifest + "/inside") << "kept";
         },
         bestMs, true},
        {"a FIFO at the manifest's name", [&] { ASSERT_TRUE(TestSupport::FifoWatch::make(manifest)); }, bestMs, true},
        {"a manifest naming other files",
         [&] { fs::copy_file(userPath("other.ghostset"), manifest, fs::copy_options::overwrite_existing); }, bestMs,
         true},
        // The run of a best time beaten since, whose own ghost was not saved.
        {"a damaged manifest and a better best time", damageManifest, bestMs / 2, false},
        {"a damaged manifest and no best time", damageManifest, 0, false},
        {"a damaged manifest and information naming a car of another build",
         [&] {
             damageManifest();
             // Six points a shape where the run's car has eleven.
             std::ofstream(userPath("Cars/small.car")) << R"(<Car>
<Shape1><Point x="-1" y="-0.5"/><Point x="-1" y="0.5"/><Point x="0" y="0.8"/><Point x="1" y="0.5"/>
<Point x="1" y="-0.5"/><Point x="0" y="-0.6"/></Shape1>
<Shape2><Point x="-2" y="-0.5"/><Point x="-2" y="1.5"/><Point x="0" y="1.8"/><Point x="2" y="1.5"/>
<Point x="2" y="-0.5"/><Point x="0" y="-0.6"/></Shape2>
<Tire PosX="-1" PosY="-1" Drive="1"/><Tire PosX="1" PosY="-1" Drive="0.5"/>
</Car>)";
             writeInfo("small.car");
         },
         bestMs, false},
        {"a damaged manifest and information naming the car by a path",
         [&] {
             damageManifest();
             writeInfo("../Cars/8.car");
         },
         bestMs, false},
        {"a damaged manifest and no car information",
         [&] {
             damageManifest();
             fs::remove(base + ".carinfo");
         },
         bestMs, false},
        {"a damaged manifest and a replay cut short",
         [&] {
             damageManifest();
             fs::resize_file(base + ".carreplay", saved.at("playground.carreplay").size() / 2);
         },
         bestMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : saved) {
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile((folder / name).string(), bytes));
        }
        c.damage();
        mDatabase->exec("UPDATE LevelInfo SET BestTime=" + std::to_string(c.bestTimeMs) +
                        " WHERE Filename='playground.scene'");
        const std::map<std::string, std::string> before = TestSupport::regularFilesIn(folder.string());
        const std::size_t problemsBefore = loggedProblems().size();

        GameSettings::GhostCarsToLoad = {localGhost(base + ".carreplay", "Me")};
        Screen_Game* game = nullptr;
        {
            TestSupport::FifoWatch watch({manifest});
            game = play();
            EXPECT_EQ(watch.stop(), std::vector<std::string>()) << "held in open()";
        }
        const std::map<std::string, std::string> after = TestSupport::regularFilesIn(folder.string());
        expectKept(before, after);
        std::string told;
        for (std::size_t i = problemsBefore; i < loggedProblems().size(); ++i) told += loggedProblems()[i] + "\n";
        int manifestsKept = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            manifestsKept += entry.path().filename().string().rfind("playground.ghostset.backup-", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(manifestsKept, 1) << "what stood at the manifest's name, kept aside";
        if (c.shown) {
            ASSERT_EQ(GameScreenPeer(game).ghostCars().size(), 1u) << told;
            EXPECT_NEAR(GameScreenPeer(game).ghostCars()[0]->mReplayManager->getLength(), bestMs / 1000.0f, 0.1f);
            // The manifest the writer made for these very files.
            EXPECT_EQ(after.count("playground.ghostset") == 1 ? after.at("playground.ghostset") : "",
                      saved.at("playground.ghostset"));
            EXPECT_NE(told.find("manifest made anew"), std::string::npos) << told;
        } else {
            EXPECT_TRUE(GameScreenPeer(game).ghostCars().empty());
            for (const char* left : {".carreplay", ".carinfo", ".ghostset"}) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(base + left))) << left << " not kept aside";
            }
            EXPECT_NE(told.find("playground.carreplay} is kept as"), std::string::npos) << told;
        }
        emptyStack();
    }
}

TEST_F(GhostTest, FriendRankedJustAboveThePlayerIsDownloadedAndRaced)
{
    GameSettings::SelectedLevel = "friends_next.scene";
    GameSettings::DownloadFriendGhosts = true;
    GameSettings::UserName = "Pat";
    GameSettings::GhostCarsToLoad = {localGhost(userPath("GhostReplays/friends_next.carreplay"), "Pat")};
    Screen_Game game;
    GameScreenPeer(game).prepGhosts();
    EXPECT_EQ(GameScreenPeer(game).friendGhostState(), 1);
    EXPECT_FLOAT_EQ(GameScreenPeer(game).loadGhostCarsStep(), 0.2f);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_LEADERBOARD_REQUEST), 1);
    EXPECT_FLOAT_EQ(GameScreenPeer(game).loadGhostCarsStep(), 0.25f);

    EXPECT_TRUE(game.messageRx(Plonko::Message_NotifyLeaderboardForLevel(
        friends({{3, "Ann"}, {5, "Bo"}, {6, "Pat"}, {8, "Cy"}}))));
    EXPECT_EQ(GameScreenPeer(game).friendGhostState(), 3);
    EXPECT_EQ(GameSettings::friendGhostURLForLevel("friends_next.scene"), "https://ghosts.example/Bo");
    EXPECT_FLOAT_EQ(GameScreenPeer(game).loadGhostCarsStep(), 0.6f);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_DOWNLOAD_GHOST), 1);
    EXPECT_EQ(GameScreenPeer(game).friendGhostState(), 4);

    game.messageRx(Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_GHOST_DOWNLOADED));
    EXPECT_EQ(GameScreenPeer(game).friendGhostState(), 5);
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    EXPECT_FALSE(GameSettings::GhostCarsToLoad[0].mLocal);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mName, "Bo");
    EXPECT_TRUE(GameSettings::IsRacingFriendGhost);

    // Not on the list at all: the lowest-ranked friend; first among friends: "ME", no fetch for a while.
    struct Case {
        const char* level;
        std::vector<std::pair<unsigned int, std::string>> ranks;
        const char* url;
    };
    for (const Case& c : {Case{"friends_absent.scene", {{2, "Ann"}, {4, "Bo"}, {7, "Cy"}}, "https://ghosts.example/Cy"},
                          Case{"friends_leader.scene", {{1, "Pat"}, {2, "Ann"}}, "ME"},
                          Case{"friends_none.scene", {}, "ME"}}) {
        GameSettings::SelectedLevel = c.level;
        GameSettings::GhostCarsToLoad.clear();
        Screen_Game other;
        GameScreenPeer(other).prepGhosts();
        GameScreenPeer(other).loadGhostCarsStep();
        EXPECT_TRUE(other.messageRx(Plonko::Message_NotifyLeaderboardForLevel(friends(c.ranks)))) << c.level;
        EXPECT_EQ(GameSettings::friendGhostURLForLevel(c.level), c.url) << c.level;
        Screen_Game again;
        GameScreenPeer(again).prepGhosts();
        EXPECT_EQ(GameScreenPeer(again).friendGhostState(), std::string(c.url) == "ME" ? 0 : 3) << c.level;
    }
    GameSettings::DownloadFriendGhosts = false;
}

TEST_F(GhostTest, WaitsEndAfterTheirLimitAndLateAnswersAreIgnored)
{
    GameSettings::SelectedLevel = "friends_silent.scene";
    GameSettings::DownloadFriendGhosts = true;
    GameSettings::UserName = "Pat";
    const GhostCarDescription own = localGhost(userPath("GhostReplays/friends_silent.carreplay"), "Pat");
    GameSettings::GhostCarsToLoad = {own};
    Screen_Game game;
    GameScreenPeer(game).prepGhosts();
    GameScreenPeer(game).loadGhostCarsStep();
    int steps = 0;
    while (GameScreenPeer(game).friendGhostState() == 2 && steps < 100000) {
        GameScreenPeer(game).loadGhostCarsStep();
        ++steps;
    }
    EXPECT_EQ(GameScreenPeer(game).friendGhostState(), 5);
    EXPECT_EQ(steps, Screen_Game::kFriendGhostWaitLimit + 1);

    // The board arrives after all: it is not ours any more.
    EXPECT_FALSE(game.messageRx(Plonko::Message_NotifyLeaderboardForLevel(friends({{1, "Ann"}, {2, "Pat"}}))));
    EXPECT_FALSE(GameSettings::friendGhostListHasURLForLevel("friends_silent.scene"));
    game.messageRx(Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_GHOST_DOWNLOADED));
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, own.mFile);
    EXPECT_FALSE(GameSettings::IsRacingFriendGhost);
    // With nothing to wait for, the own ghost (here a missing file) is tried and the step completes.
    EXPECT_FLOAT_EQ(GameScreenPeer(game).loadGhostCarsStep(), 1.0f);

    // While waiting, a failure for another level is someone else's.
    Screen_Game waiting;
    GameScreenPeer(waiting).prepGhosts();
    GameScreenPeer(waiting).loadGhostCarsStep();
    waiting.messageRx(Plonko::Message_NotifyLeaderboardFailed("offline", "other.scene"));
    EXPECT_EQ(GameScreenPeer(waiting).friendGhostState(), 2);
    waiting.messageRx(Plonko::Message_NotifyLeaderboardFailed("offline", "friends_silent.scene"));
    EXPECT_EQ(GameScreenPeer(waiting).friendGhostState(), 5);
    GameSettings::DownloadFriendGhosts = false;
}

} // namespace

} // namespace Screen_GameGhostsTests
