// A run through the custom sounds as a player makes it: from the main menu
// into My Sounds, a new "HIT" recorded from the microphone and saved,
// switched on, and a level played afterwards that sounds it when the car
// lands hard.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeMicrophone.h"
#include "GameScreenFixture.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_RecordSound.h"

namespace CustomSoundRunTests {

namespace {

using Orvane::ScreenManager;
using Plonko::GameSettings;
using Plonko::Screen_MySounds;
using Plonko::Screen_RecordSound;

// The microphone hears one steady tone level, so every sample of the new
// recording is this value and the mixer's first sample of it tells it apart.
constexpr std::int16_t kVoice = 9000;

class CustomSoundRun : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        GameSettings::mCustomSoundSettings.clear();
        mMic = std::make_shared<PlonkoTest::FakeMicrophone>([](unsigned int) { return kVoice; });
        mSounds->manager().getAudioSystem()->setCaptureBackend(mMic);
        mPerFrame.push_back([this](float) { mMic->feed(6000); });
        mPlatform.answer(QuivoConstant::MID_MICROPHONE_STATUS_REQUEST, [](const Orvane::Message&) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyMicrophoneConnection(true));
            return true;
        });
        GameSettings::loadCustomizableSounds(0);
    }
    void TearDown() override
    {
        GameScreenFixture::TearDown();
        GameSettings::mCustomSoundSettings.clear();
    }

    // A tap, then the frame in which the screens it queued come up.
    void press(int id)
    {
        tapWidget(id);
        frame();
    }

    bool topIs(unsigned int id) const
    {
        return ScreenManager::peekTop() != nullptr && ScreenManager::peekTop()->getName() == id;
    }

    std::shared_ptr<PlonkoTest::FakeMicrophone> mMic;
};

TEST_F(CustomSoundRun, ANewHitRecordedAndSwitchedOnIsWhatTheNextLevelPlaysOnImpact)
{
    mDatabase->exec("DELETE FROM MainMenuInfo");
    mDatabase->row("MainMenuInfo", {{"Column", "0"}, {"Priority", "1"}, {"ID", "11"}, {"Name", "MENU_PLAY"}});
    Plonko::Screen_MainMenu::mFirstLaunch = false;
    auto* menu = new Plonko::Screen_MainMenu();
    ScreenManager::prepPushScreen(menu);
    ScreenManager::flushPrepScreens();
    frame();
    menu->_buttonTouched(menu->mColumns[0].back());
    frame();
    ASSERT_TRUE(framesUntil([&] { return topIs(Screen_MySounds::kScreenId); }, 60));

    press(Screen_MySounds::W_RECORD + 0);
    ASSERT_TRUE(topIs(Screen_RecordSound::kScreenId));
    auto* recorder = static_cast<Screen_RecordSound*>(ScreenManager::peekTop());
    EXPECT_EQ(recorder->mSoundIndex, 0);
    press(Screen_RecordSound::W_RECORD);
    ASSERT_TRUE(framesUntil([&] { return recorder->mRecordingTarget == nullptr; }, 100));
    snapshot("record_sound_run");
    press(Screen_RecordSound::W_SAVE);
    ASSERT_TRUE(topIs(Plonko::Screen_DialogueBox::kScreenId));
    press(1);
    ASSERT_TRUE(topIs(Screen_MySounds::kScreenId)) << "saved and back on the list";
    EXPECT_EQ(mSounds->manager().soundCountForGroup(900), 1);

    press(Screen_MySounds::W_SWITCH + 0);
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("HIT"));
    press(Screen_MySounds::W_BACK);
    ASSERT_TRUE(topIs(Plonko::Screen_MainMenu::kScreenId));

    emptyStack();
    Plonko::Screen_Game* game = play();
    mSounds->take();
    std::vector<PlonkoTest::SoundRecorder::Played> heard;
    for (int i = 0; i < 900 && heard.empty(); ++i) {
        drive(*game, 1, i < 300 ? 1.0f : -1.0f);
        heard = mSounds->take();
    }
    ASSERT_EQ(heard.size(), 1u) << "the car hit something hard enough to be heard";
    EXPECT_EQ(heard[0].group, -1) << "not one of the game's own sounds";
    // The hit's volume is between 0.3 and 1 of the recording's level.
    EXPECT_GT(heard[0].volume, 0.3f * kVoice);
    EXPECT_LE(heard[0].volume, static_cast<float>(kVoice));
}

} // namespace

} // namespace CustomSoundRunTests
