// The level's own sounds at the moments they belong to, heard through the
// game's sound manager: the sproing at the exit, the lose sound when the car
// breaks or falls out, the inflate sound when the car grows big. Each row
// plays a small level until its event and listens to every frame.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "GameScreenFixture.h"
#include "GameScreenPeer.h"

namespace Screen_GameSoundsTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;

// The game's default groups of the three sounds.
constexpr int kLoseGroup = 5;
constexpr int kInflateGroup = 7;
constexpr int kSproingGroup = 17;

class GameSoundsTest : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        const std::string folder = mFolder.path() + "/sounds24";
        fs::create_directories(folder);
        mSounds.reset();
        mSounds = std::make_unique<PlonkoTest::SoundRecorder>(folder, 24);
        for (const char* level : {"outcome_finish.scene", "outcome_pit.scene", "outcome_crusher.scene"}) {
            fs::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/scenes/" + level,
                          userPath(std::string("Scenes/") + level));
            // Finished once, so no tutorial holds back the transform.
            mDatabase->level(level, "z_fixture", 0, 1);
        }
        // The impact thump is switched to recordings the player never made,
        // so it stays silent: a thump in the same frame would hide the event's
        // sound in the mixed sample.
        GameSettings::setCustomizableSoundSetting("HIT", true);
    }

    // Whether group at volume started in the last frame: alone, or mixed with
    // one other sound at full volume (a button's own click comes in the same
    // frame as what the button does). A lone other sound at full volume never
    // passes: with samples of 1000 + 2000 k and 1700 + 2000 k, no difference
    // of it and the wanted one is a group's sample.
    bool heard(int group, float volume)
    {
        using PlonkoTest::SoundRecorder;
        for (const auto& played : mSounds->take()) {
            const float sample = played.group >= 0
                                     ? played.volume * static_cast<float>(SoundRecorder::valueOfGroup(played.group))
                                     : played.volume;
            const float rest = sample - volume * static_cast<float>(SoundRecorder::valueOfGroup(group));
            if (std::abs(rest) < 20.0f) return true;
            for (int other = 0; other < 24; ++other) {
                if (std::abs(rest - static_cast<float>(SoundRecorder::valueOfGroup(other))) < 20.0f) return true;
            }
        }
        return false;
    }
};

TEST_F(GameSoundsTest, EachEventOfTheLevelIsHeardInItsFrame)
{
    struct Event {
        const char* what;
        const char* level;
        bool drive;     // the throttle held
        bool transform; // the transform button tapped at the start
        std::function<bool(Screen_Game&)> happened;
        int group;
        float volume;
    };
    // A loss disables the pause button in its frame; the result overlay covers the level after it.
    const auto lost = [](Screen_Game& game) { return !game.mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->isEnabled(); };
    const Event events[] = {
        {"the finish at the exit", "outcome_finish.scene", true, false,
         [](Screen_Game& game) { return GameScreenPeer(game).levelOver(); }, kSproingGroup, 1.0f},
        {"the car broken under a press", "outcome_crusher.scene", false, false, lost, kLoseGroup, 1.0f},
        {"the car fallen out", "outcome_pit.scene", true, false, lost, kLoseGroup, 1.0f},
        {"the car grows big", "outcome_finish.scene", false, true,
         [](Screen_Game& game) { return game.playerCar()->mTransformSpeed > 0.0f; }, kInflateGroup, 0.9f},
    };
    for (const Event& event : events) {
        SCOPED_TRACE(event.what);
        GameSettings::SelectedLevel = event.level;
        Screen_Game* game = play();
        ASSERT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
        frame();
        mSounds->take(); // the landing
        const Orvane::Vector2 button = topWidgetCentre(Screen_Game::W_TRANSFORM);
        int eventFrame = -1;
        int heardFrame = -1;
        for (int i = 0; i < 900 && eventFrame < 0; ++i) {
            if (event.drive) GameScreenPeer(game).carTorque()[0] = 1.0f;
            if (event.transform && i == 10) touchDown(button, 1);
            if (event.transform && i == 11) touchUp(button, 1);
            frame();
            if (event.happened(*game)) eventFrame = i;
            if (heard(event.group, event.volume) && heardFrame < 0) heardFrame = i;
        }
        ASSERT_GE(eventFrame, 0) << "the level reached its event";
        EXPECT_EQ(heardFrame, eventFrame) << "heard in the frame of the event, not before, not missing";
        if (event.group == kLoseGroup) {
            EXPECT_TRUE(framesUntil([&] { return ScreenManager::peekTop() != game; }, 3)) << "the loss overlay";
        }
        emptyStack();
    }
}

} // namespace

} // namespace Screen_GameSoundsTests
