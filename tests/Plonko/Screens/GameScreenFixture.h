#pragma once

// A played level for the tests of the game screen's snapshots, rewind,
// ghosts and rewind chooser: the playground level pushed straight onto the
// stack, driven by holding full throttle.
#include <fstream>
#include <sstream>
#include <string>

#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Game.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"

namespace PlonkoTest {

using Plonko::GameScreenPeer;

class GameScreenFixture : public ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        Plonko::GameSettings::ReplayManager = &mReplays;
        Plonko::GameSettings::SelectedLevel = "playground.scene";
        Plonko::GameSettings::SelectedCar = "8.car";
        // A test before may have left a skin of the player's own selected.
        Plonko::GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
        Plonko::GameSettings::PlayingReplay = false;
        Plonko::GameSettings::PlayingAll = false;
        Plonko::GameSettings::IgnoreScoring = true;
        Plonko::GameSettings::CurrentGameMode = 0;
        Plonko::GameSettings::DownloadFriendGhosts = false;
        Plonko::GameSettings::GhostCarsToLoad.clear();
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Plonko::GameSettings::ReplayManager = nullptr;
        Plonko::GameSettings::GhostCarsToLoad.clear();
    }

    // Pushed straight onto the stack: enter runs the five load states at once.
    Plonko::Screen_Game* play()
    {
        auto* game = new Plonko::Screen_Game();
        Orvane::ScreenManager::prepPushScreen(game);
        Orvane::ScreenManager::flushPrepScreens();
        Orvane::ScreenManager::update(0.0f);
        return game;
    }

    // Frames with the throttle held (set before each frame, so no widget
    // event in between decides the torque).
    void drive(Plonko::Screen_Game& game, int count, float torque = 1.0f)
    {
        for (int i = 0; i < count; ++i) {
            GameScreenPeer(game).carTorque()[0] = torque;
            frame();
        }
    }

    // The record as the in-memory snapshots write it.
    static std::string snapshotOf(Plonko::Screen_Game& game)
    {
        std::stringstream out;
        GameScreenPeer(game).snapshotInProgress() = true;
        {
            Orvane::BinaryWriter writer(out);
            game.saveState(writer);
        }
        GameScreenPeer(game).snapshotInProgress() = false;
        return out.str();
    }

    // The whole record, as the suspend file holds it.
    static std::string suspendRecordOf(Plonko::Screen_Game& game)
    {
        std::stringstream out;
        {
            Orvane::BinaryWriter writer(out);
            game.saveState(writer);
        }
        return out.str();
    }

    // The recording as a replay file holds it.
    std::string recordingOf(const std::string& name)
    {
        const std::string path = userPath(name);
        mReplays.saveToFile(path);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    Orvane::ReplayManager mReplays;
};

} // namespace PlonkoTest
