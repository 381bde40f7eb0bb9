// A FIFO in place of each file of the user folder a level reads as it
// starts and plays, through the game's own screens: the screen goes on at
// once with the file's usual fallback, nothing waiting for a writer that
// never comes. A watch over this thread lets go of a read held in open(), so
// that the fault fails the case instead of hanging the tes
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScreenFixture.h"
#include "GameScreenPeer.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/World/Car.h"
#include "support/FifoWatch.h"

namespace UserFolderFifoPlayTests {

namespace {

using Orvane::ScreenManager;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::GhostCarDescription;
namespace fs = std::filesystem;

class UserFolderFifo : public PlonkoTest::GameScreenFixture {
protected:
    // The level's screen pushed as the level list pushes it, and a while of play.
    void playLevel()
    {
        play();
        frames(30);
    }
};

struct Case {
    const char* what;
    std::vector<std::string> fifos;  // below the user folder
    std::function<void()> prepare;
    std::function<void()> act;
    const char* logged;  // part of a logged problem that tells the fallback was taken
    std::function<void()> check;
};

TEST_F(UserFolderFifo, EachFileALevelReadsIsRefusedAtOnceWithItsUsualFallback)
{
    const std::string layout = fs::path(Plonko::Screen_Game::uiLayoutPath()).filename().string();
    const auto play = [this] { playLevel(); };
    const auto carInPlay = [] {
        auto* game = dynamic_cast<Plonko::Screen_Game*>(ScreenManager::peekTop());
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->loadError().empty()) << game->loadError();
        ASSERT_NE(GameScreenPeer(*game).cars()[0], nullptr);
    };
    const auto noGhost = [] {
        auto* game = dynamic_cast<Plonko::Screen_Game*>(ScreenManager::peekTop());
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(GameScreenPeer(*game).ghostCars().empty());
    };
    const std::vector<Case> cases = {
        {"the controls' layout", {layout}, nullptr, play, "control layout file ignored", carInPlay},
        {"a car of the player's own",
         {"Cars/mine.car"},
         [] { GameSettings::SelectedCar = "mine.car"; },
         play,
         "was refused; using the default car",
         carInPlay},
        {"a level of the player's own",
         {"Scenes/mine.scene"},
         [] { GameSettings::SelectedLevel = "mine.scene"; },
         play,
         "mine.scene cannot be played",
         nullptr},
        {"a skin of the player's own",
         {"Materials/mine.png"},
         [] { GameSettings::SelectedMaterial = Plonko::MaterialInfo("mine.png", false, false); },
         play,
         "mine.png could not be loaded",
         carInPlay},
        {"the best time's ghost",
         {"GhostReplays/playground.carreplay", "GhostReplays/playground.carinfo", "GhostReplays/playground.ghostset"},
         [this] {
             GameSettings::GhostCarsToLoad = {
                 GhostCarDescription{true, userPath("GhostReplays/playground.carreplay"), "Mine", ""}};
         },
         play,
         "do not belong together",
         noGhost},
        {"a downloaded ghost",
         {QuivoConstant::GhostDownloadFile, QuivoConstant::GhostDownloadMetaDataFile},
         [this] {
             GameSettings::GhostCarsToLoad = {GhostCarDescription{false, userPath(QuivoConstant::GhostDownloadFile),
                                                                  "Friend",
                                                                  userPath(QuivoConstant::GhostDownloadMetaDataFile)}};
         },
         play,
         "is not a zip archive",
         noGhost},
        {"a saved replay's files",
         {"Replays/7.replay", "Replays/7.carreplay", "Replays/7.carinfo"},
         [this] {
             mDatabase->exec("DELETE FROM SavedReplaysInfo");
             mDatabase->row("SavedReplaysInfo", {{"Name", "piped"}, {"ID", "7"}, {"LevelName", "playground.scene"}});
             Plonko::Screen_ReplayList::mWhereComponent.clear();
         },
         [this] { watchSavedReplay("playground.scene", "7"); },
         "The replay cannot be shown",
         [] {
             auto* notice = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
             ASSERT_NE(notice, nullptr);
             EXPECT_EQ(notice->mLine1, "This replay cannot be played.");
         }},
        {"the picked photo",
         {"Materials/imported.png"},
         nullptr,
         [this] {
             auto* chooser = new Plonko::Screen_CarChooser();
             ScreenManager::prepPushScreen(chooser);
             ScreenManager::flushPrepScreens();
             frames(2);
             Orvane::BroadcastManager::getInstancePtr()->messageTx(
                 Plonko::Message_ImportMaterialWithImg(userPath("Materials/imported.png")));
             frame();
         },
         "imported.png cannot be read",
         [this] { EXPECT_FALSE(fs::exists(userPath("Materials/0.png"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> fifos;
        for (const std::string& relative : c.fifos) {
            fs::create_directories(fs::path(userPath(relative)).parent_path());
            fifos.push_back(userPath(relative));
            ASSERT_TRUE(TestSupport::FifoWatch::make(fifos.back()));
        }
        if (c.prepare) c.prepare();
        const std::size_t problemsBefore = loggedProblems().size();
        {
            TestSupport::FifoWatch watch(fifos);
            c.act();
            EXPECT_EQ(watch.stop(), std::vector<std::string>()) << "held in open()";
        }
        if (c.logged != nullptr) {
            bool told = false;
            for (std::size_t i = problemsBefore; i < loggedProblems().size(); ++i) {
                told = told || loggedProblems()[i].find(c.logged) != std::string::npos;
            }
            EXPECT_TRUE(told) << ::testing::PrintToString(loggedProblems());
        }
        if (c.check) c.check();
        emptyStack();
        for (const std::string& fifo : fifos) fs::remove(fifo);
        GameSettings::SelectedLevel = "playground.scene";
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
        GameSettings::GhostCarsToLoad.clear();
    }
}

} // namespace

} // namespace UserFolderFifoPlayTests
