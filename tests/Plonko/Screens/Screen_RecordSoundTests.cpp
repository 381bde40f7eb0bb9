// The sound recorder: recording from a generated microphone, the trim
// handles, playing, saving the WAV files (read back by python's wave
// module), leaving, and the suspension with its side files.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeMicrophone.h"
#include "Orvane/Audio/RecordableSoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_Manipulator.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/AudioTestFiles.h"
#include "Platform/PythonWave.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsMySoundsEvent.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "ScreenHarness.h"

namespace Screen_RecordSoundTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_DialogueBox;
using Plonko::Screen_RecordSound;

// Three seconds at 22,050 Hz, so 66,150 samples. The literal sample numbers in the cases below are
// worked out from this length.
constexpr unsigned int kFull = Screen_RecordSound::kRecordSamples;

// The microphone's sample i. The values climb in steps of 37 from -30000 and stay below 30000, so
// the cast never overflows: ramp(0) is -30000, ramp(1) is -29963 and ramp(22050) is 5850.
// Neighbouring samples differ, so a copy shifted by even one sample is caught. The pattern repeats
// after 60,000 samples.
std::int16_t ramp(unsigned int i)
{
    return static_cast<std::int16_t>(static_cast<int>((i * 37u) % 60000u) - 30000);
}

using Wave = AudioTest::PythonWave;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a little-endian number byte by byte, whatever the byte order of the machine. A string that
// ends too early gives 0 instead of a read past its end, so a truncated file shows up as a wrong
// size. The top byte is widened to unsigned first, because shifting it as an int could reach the
// sign bit.
std::uint32_t u32At(const std::string& bytes, std::size_t at)
{
    if (bytes.size() < at + 4) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The count is in samples, but getData answers in bytes, hence the division by two. A sound
// shorter than the count gives a shorter vector, so callers compare the size as well as the
// values.
std::vector<int> samplesOf(Orvane::SoundEffectInstance& sound, unsigned int count)
{
    std::vector<std::int16_t> raw(count);
    const unsigned int bytes = sound.getData(0, count, reinterpret_cast<unsigned char*>(raw.data()));
    return std::vector<int>(raw.begin(), raw.begin() + bytes / 2);
}

class RecordSoundTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mMic = std::make_shared<PlonkoTest::FakeMicrophone>(ramp);
        // The capture backend has to be in place before a recorder starts recording, or the
        // samples would not come from the ramp.
        mSounds->manager().getAudioSystem()->setCaptureBackend(mMic);
        // A frame's worth of microphone after the screens' update, as the capture thread would deliver it.
        mPerFrame.push_back([this](float) { mMic->feed(mMicPerFrame); });
        // Loads the group of each of the nine customizable sounds, so a test starts from what its
        // own user folder holds.
        for (int i = 0; i < 9; ++i) GameSettings::loadCustomizableSounds(i);
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
    }

    // A tap, then the frame in which the screens it queued come up.
    void press(int id)
    {
        tapWidget(id);
        frame();
    }

    // The sound index is set before the push, because the screen shows that sound as soon as it is
    // entered. Pushing only queues the screen; the flush puts it on the stack and the frame lets
    // it update once. The stack then owns the recorder, so tests don't delete the pointer, and
    // they don't use it once the recorder has left.
    Screen_RecordSound* open(int soundIndex)
    {
        auto* recorder = new Screen_RecordSound();
        recorder->mSoundIndex = soundIndex;
        ScreenManager::prepPushScreen(recorder);
        ScreenManager::flushPrepScreens();
        frame();
        return recorder;
    }

    // A stored recording of variation k of a sound, then its group reloaded.
    void store(int soundIndex, int k, const std::vector<int>& samples)
    {
        // Mono, 16 bit at 22,050 Hz, the same format the recorder saves. Writing the file is not
        // enough by itself: the sound manager plays from the loaded group, so the reload has to
        // follow.
        AudioTest::writeWav(Screen_RecordSound::variationPath(soundIndex, k), 22050, 1, 16, samples);
        GameSettings::loadCustomizableSounds(soundIndex);
    }

    // Taps record and runs frames until the recording has come in whole.
    void recordWhole(Screen_RecordSound* recorder)
    {
        press(Screen_RecordSound::W_RECORD);
        // The recorder clears its target when the last sample is in. With 368 samples a frame that
        // takes about 180 frames, and with 6,000 about 12, so 400 is a generous limit. A failed
        // ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(framesUntil([&] { return recorder->mRecordingTarget == nullptr; }, 400));
    }

    // Hands the recorder the event of a dragged handle directly, without touches or frames, so
    // positions and trims can be checked straight after the call. The x is where the finger asks
    // the handle to go; the recorder does the clamping.
    void moveHandle(Screen_RecordSound* recorder, int id, float x)
    {
        Orvane::Widget::WidgetActionRet ret;
        ret.mFloat1 = x;
        ret.mFloat2 = recorder->handleCentreY();
        recorder->handleEvent(id, ret, recorder->mWidgetMgr->getWidget(id));
    }

    // Answers the dialogue on top with its button (1 YES, 2 NO).
    void answer(int button)
    {
        // The check comes before the tap because the recorder has widgets 1 and 2 of its own.
        // Without a dialogue on top, the tap could land on those instead.
        auto* dialogue = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
        ASSERT_NE(dialogue, nullptr) << "a question is up";
        press(button);
    }

    // Lists whatever lies in the folder, not only the WAV files, so a leftover temporary or side
    // file makes a comparison fail. The names are sorted because a directory iterator promises no
    // order.
    std::vector<std::string> customSoundFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mUserPath + "/CustomSounds"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<PlonkoTest::FakeMicrophone> mMic;
    // The per-frame hook reads this through the fixture, so a test can change it at any time and
    // the next frame delivers the new amount. Tests that only need a finished recording raise it
    // to 6,000 to save frames.
    unsigned int mMicPerFrame = 368; // a 60th of a second at 22,050 Hz
};

TEST_F(RecordSoundTest, RecordingGrowsTheWaveformFrameByFrameAndStopsByItselfAtThreeSeconds)
{
    Screen_RecordSound* recorder = open(0);
    // Opening the screen reports itself once.
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_MY_SOUNDS), 1);
    press(Screen_RecordSound::W_RECORD);
    ASSERT_TRUE(mMic->isOpen());
    EXPECT_EQ(mMic->getFrequency(), 22050);
    ASSERT_NE(recorder->mRecordingTarget, nullptr);

    // A mark the recorder must not overwrite: only samples new since the last
    // frame are copied, never the whole buffer again.
    frame();
    const unsigned int marked = recorder->mSamplesCopied;
    ASSERT_GT(marked, 0u);
    // The ramp starts at -30000, so a second copy of the first sample would replace this value and
    // be noticed at the end.
    recorder->mWaveform[0] = 12345;
    int frameCount = 0;
    while (recorder->mRecordingTarget != nullptr && frameCount < 400) {
        // Read before the frame, because the microphone is fed after the screens have updated. The
        // recorder can only have copied what was delivered by the end of the previous frame.
        const unsigned int delivered = mMic->getDelivered();
        frame();
        ++frameCount;
        const unsigned int copied = recorder->mSamplesCopied;
        // The last delivery may overshoot: 180 frames of 368 make 66,240 samples, of which only
        // 66,150 fit. Hence the smaller of the two numbers.
        ASSERT_EQ(copied, std::min(delivered, kFull)) << "the waveform holds what had come in by the frame";
        EXPECT_EQ(recorder->mWaveform[copied - 1], ramp(copied - 1));
        // When the waveform is full there is no sample after the last copied one to look at.
        if (copied < kFull) {
            EXPECT_EQ(recorder->mWaveform[copied], 0) << "nothing ahead of the recording";
        }
    }
    EXPECT_EQ(recorder->mSamplesCopied, kFull);
    EXPECT_EQ(recorder->mWaveform[0], 12345) << "copied once only";
    // Starts at 1, since sample 0 still holds the mark.
    for (unsigned int i = 1; i < kFull; ++i) ASSERT_EQ(recorder->mWaveform[i], ramp(i)) << i;
    EXPECT_FALSE(mMic->isOpen()) << "the microphone is closed once three seconds are in";
    EXPECT_FALSE(mSounds->manager().isRecording(nullptr));
    EXPECT_EQ(recorder->mTrims[0].start, 0u);
    EXPECT_EQ(recorder->mTrims[0].end, kFull);
    EXPECT_TRUE(recorder->mHasChanges);
    snapshot("record_sound_recorded");
    // The message after an EXPECT is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(loggedProblems().empty()) << "every picture and layout loads: " << loggedProblems().front();
    auto* save = dynamic_cast<Orvane::Widget_PushButton*>(recorder->mWidgetMgr->getWidget(Screen_RecordSound::W_SAVE));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->getText(), Orvane::TextManager::getString("MYSOUNDS_SAVE"));
    EXPECT_EQ(save->getText().find('*'), std::string::npos) << "the text is in the table";
}

// Moves each handle to positions that break the limits and checks both the drawn position and the
// sample stored for it. The drawn place and the trim have to agree, since saving and playing use
// the samples while the player sees the handles.
TEST_F(RecordSoundTest, HandlesStayInTheBoxAndAtLeastAHandleApart)
{
    // At 480 x 320: the box runs from x 120 to 360, a handle is 48 wide.
    struct Step {
        int handle;
        float x;
    };
    struct Case {
        std::vector<Step> steps;
        float startX, endX;
        unsigned int start, end;
    };
    const int S = Screen_RecordSound::W_TRIM_START;
    const int E = Screen_RecordSound::W_TRIM_END;
    // A pixel is 66,150 / 240 = 275.625 samples, so x 200 is 80 pixels in, which is sample 22,050.
    // The handle being moved wins and pushes the other one ahead of it: with the end at 230, a
    // start moved to 200 sends the end to 248. A handle also leaves room for the other in the box,
    // so a start asked for 330 stops at 360 - 48 = 312. Fractions are dropped: 122 pixels are
    // 33,626.25 samples, stored as 33,626.
    const std::vector<Case> cases = {
        {{{S, 100.0f}}, 120.0f, 360.0f, 0, kFull},
        {{{S, 200.0f}}, 200.0f, 360.0f, 22050, kFull},
        {{{S, 330.0f}}, 312.0f, 360.0f, 52920, kFull},
        {{{E, 400.0f}}, 120.0f, 360.0f, 0, kFull},
        {{{E, 150.0f}}, 120.0f, 168.0f, 0, 13230},
        {{{E, 230.0f}, {S, 200.0f}}, 200.0f, 248.0f, 22050, 35280},
        {{{S, 250.0f}, {E, 100.0f}}, 120.0f, 168.0f, 0, 13230},
        {{{S, 250.0f}, {E, 290.0f}}, 242.0f, 290.0f, 33626, 46856},
    };
    Screen_RecordSound* recorder = open(1);
    const float a = recorder->xPosForSample(0);
    ASSERT_FLOAT_EQ(a, 120.0f);
    ASSERT_FLOAT_EQ(recorder->mTrimHandleLeft->getSize().X, 48.0f);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Forgets the trims of the previous case, then sends both handles past the ends of the
        // box, so each case starts from 120 and 360. Clearing the re-trimmed marks as well shows
        // that the moves themselves set them.
        recorder->mTrims.clear();
        recorder->mRetrimmedStored.clear();
        moveHandle(recorder, S, 0.0f);
        moveHandle(recorder, E, 1000.0f);
        for (const Step& step : cases[i].steps) moveHandle(recorder, step.handle, step.x);
        EXPECT_FLOAT_EQ(recorder->mTrimHandleLeft->getPosition().X, cases[i].startX);
        EXPECT_FLOAT_EQ(recorder->mTrimHandleRight->getPosition().X, cases[i].endX);
        EXPECT_EQ(recorder->mTrims[0].start, cases[i].start);
        EXPECT_EQ(recorder->mTrims[0].end, cases[i].end);
        EXPECT_TRUE(recorder->mRetrimmedStored[0]) << "no recording: the stored one is re-trimmed";
    }

    // The same through a finger: the end handle dragged far left stops a handle's width in.
    frame();
    // The last case left the handles at 242 and 290, so this drag also has to push the start
    // handle back to the left edge. A frame follows each touch so that it is handled before the
    // next one arrives.
    const Vector2 grip = topWidgetCentre(E);
    touchDown(grip);
    frame();
    touchMoved(Vector2(10.0f, grip.Y), grip);
    frame();
    touchUp(Vector2(10.0f, grip.Y));
    frame();
    EXPECT_FLOAT_EQ(recorder->mTrimHandleRight->getPosition().X, 168.0f);
    EXPECT_FLOAT_EQ(recorder->mTrimHandleLeft->getPosition().X, 120.0f);
}

// Steps a focused handle with the arrow commands. The same limits hold as for a drag, but the
// steps are counted in time: a tenth of a second is 2,205 samples.
TEST_F(RecordSoundTest, TheArrowsMoveAChosenTrimHandleATenthOfASecondWithinTheBox)
{
    // At 480 x 320 the box is 240 wide for three seconds: a tenth is 8.
    struct Case {
        int handle;
        Orvane::GameCommand arrow;
        int presses;
        float startX, endX;
        unsigned int start, end;
    };
    const int S = Screen_RecordSound::W_TRIM_START;
    const int E = Screen_RecordSound::W_TRIM_END;
    const Orvane::GameCommand left = Orvane::GameCommand::Left, right = Orvane::GameCommand::Right;
    // The cases build on each other, as the handles are not reset in between; the second starts
    // from the 144 the first one reached. Three presses right give 120 + 3 x 8 = 144 and 3 x 2,205
    // = 6,615 samples. Reordering or inserting a case changes the numbers of those after it.
    const Case cases[] = {
        {S, right, 3, 144.0f, 360.0f, 6615, kFull},
        {S, left, 2, 128.0f, 360.0f, 2205, kFull},
        {S, left, 5, 120.0f, 360.0f, 0, kFull}, // held at the box's start
        {E, left, 4, 120.0f, 328.0f, 0, kFull - 4 * 2205},
        {E, right, 9, 120.0f, 360.0f, 0, kFull}, // held at its end
        {E, left, 30, 120.0f, 168.0f, 0, 13230}, // a handle's width from the other
    };
    Screen_RecordSound* recorder = open(1);
    moveHandle(recorder, S, 0.0f);
    moveHandle(recorder, E, 1000.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // The arrows act on the widget with the key focus, so the handle is chosen first.
        recorder->mWidgetMgr->setKeyFocus(recorder->mWidgetMgr->getWidget(c.handle));
        for (int n = 0; n < c.presses; ++n) {
            ScreenManager::commandBegan(c.arrow);
            ScreenManager::commandEnded(c.arrow);
            frame();
        }
        EXPECT_EQ(recorder->mWidgetMgr->getKeyFocus(), recorder->mWidgetMgr->getWidget(c.handle))
            << "Left and Right stay with the handle";
        EXPECT_FLOAT_EQ(recorder->mTrimHandleLeft->getPosition().X, c.startX);
        EXPECT_FLOAT_EQ(recorder->mTrimHandleRight->getPosition().X, c.endX);
        EXPECT_EQ(recorder->mTrims[0].start, c.start);
        EXPECT_EQ(recorder->mTrims[0].end, c.end);
    }
}

// Steps through the variations of a sound with five and of a sound with one. Going back from the
// first lands on the last, and with a single variation there is nothing to step through, so the
// label and both buttons disappear.
TEST_F(RecordSoundTest, VariationsWrapAndOneVariationHidesItsButtons)
{
    struct Case {
        int sound;
        std::vector<int> presses; // widget ids
        std::string label;        // empty: hidden
        int variation;
    };
    const std::vector<Case> cases = {
        {0, {}, "1 / 5", 0},
        {0, {Screen_RecordSound::W_PREVIOUS}, "5 / 5", 4},
        {0, {Screen_RecordSound::W_NEXT, Screen_RecordSound::W_NEXT}, "3 / 5", 2},
        {0, {Screen_RecordSound::W_PREVIOUS, Screen_RecordSound::W_NEXT}, "1 / 5", 0},
        {1, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a recorder of its own, because the shown variation would otherwise carry
        // over from the case before.
        emptyStack();
        Screen_RecordSound* recorder = open(c.sound);
        for (int id : c.presses) press(id);
        EXPECT_EQ(recorder->mVariation, c.variation);
        auto* label = dynamic_cast<Orvane::Widget_Label*>(recorder->mWidgetMgr->getWidget(3));
        ASSERT_NE(label, nullptr);
        // Widgets 1 to 3 are the variation controls, 3 being the label. They have to appear and
        // disappear together.
        for (int id : {1, 2, 3}) EXPECT_EQ(recorder->mWidgetMgr->getWidget(id)->isVisible(), !c.label.empty()) << id;
        if (!c.label.empty()) {
            ASSERT_EQ(label->getTextLines().size(), 1u);
            EXPECT_EQ(label->getTextLines()[0].mText, c.label);
        }
        auto* title = dynamic_cast<Orvane::Widget_Label*>(recorder->mWidgetMgr->getWidget(0));
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->getTextLines().size(), 1u);
        // CustomSoundNames holds text keys, not texts, so the expected title goes through the text
        // table too.
        EXPECT_EQ(title->getTextLines()[0].mText,
                  Orvane::TextManager::getString(QuivoConstant::CustomSoundNames[c.sound]));
    }
}

TEST_F(RecordSoundTest, PlayRunsFromTheTrimStartToItsEndOrRefusesWithNothingToPlay)
{
    Screen_RecordSound* recorder = open(2);
    // Takes away the sounds noted so far, so that the next take holds only what the press caused.
    mSounds->take();
    press(Screen_RecordSound::W_PLAY);
    auto played = mSounds->take();
    ASSERT_EQ(played.size(), 1u) << "nothing recorded, nothing stored";
    EXPECT_EQ(played[0].group, 3);

    recordWhole(recorder);
    // The start goes first, while the end is still at 360. The end then stops exactly one handle's
    // width away, so neither move pushes the other, and the trims are 22,050 and 35,280.
    moveHandle(recorder, Screen_RecordSound::W_TRIM_START, 200.0f);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_END, 248.0f);
    EXPECT_FALSE(recorder->mRetrimmedStored[0]) << "a new recording is not a stored one";
    frame();
    mSounds->take();
    press(Screen_RecordSound::W_PLAY);
    Orvane::RecordableSoundEffectInstance* recording = recorder->mRecordings[0];
    ASSERT_EQ(recording->getState(), Orvane::SoundEffectInstance::STATE_PLAYING);
    // The mixer's first sample is the recording's sample at the trim start.
    std::int16_t first = 0;
    // Rendering by hand stands in for the audio device, so playback moves only as far as the test
    // asks. One sample is enough to show where it began: 5850, the ramp at the trim start.
    mSounds->manager().getAudioSystem()->getMixer()->render(&first, 1);
    EXPECT_EQ(first, ramp(22050));
    // Past the trim end the next frame stops it.
    std::vector<std::int16_t> rest(35280 - 22050);
    mSounds->manager().getAudioSystem()->getMixer()->render(rest.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(recording->getState(), Orvane::SoundEffectInstance::STATE_PLAYING);
    frame();
    EXPECT_EQ(recording->getState(), Orvane::SoundEffectInstance::STATE_STOPPED);
}

// Mixes the three kinds of variation a save can meet: new recordings (0 and 2), a stored one that
// was only re-trimmed (4) and stored ones left alone (1 and 3). The first two kinds must be
// written with exactly their trimmed samples; the last must stay as it is, byte for byte.
TEST_F(RecordSoundTest, SavingWritesTheNewAndReTrimmedVariationsAsTrimmedMonoWavs)
{
    // Five stored recordings of "HIT", each a constant of its own but for the
    // last, whose samples count down.
    std::vector<std::vector<int>> stored;
    for (int k = 0; k < 5; ++k) {
        // The last variation counts down from 20000 to -9999, so the saved samples show exactly
        // where the trim cut it. The others are constant, as they are either replaced or compared
        // as whole files.
        stored.push_back(k == 4 ? AudioTest::makeSamples(30000, [](int i) { return 20000 - i; })
                                : std::vector<int>(4000, 1000 * (k + 1)));
        store(0, k, stored.back());
    }
    const std::string before1 = bytesOf(Screen_RecordSound::variationPath(0, 1));
    const std::string before3 = bytesOf(Screen_RecordSound::variationPath(0, 3));

    mMicPerFrame = 6000;
    Screen_RecordSound* recorder = open(0);
    recordWhole(recorder);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_START, 150.0f);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_END, 300.0f);
    press(Screen_RecordSound::W_NEXT);
    press(Screen_RecordSound::W_NEXT);
    recordWhole(recorder);
    press(Screen_RecordSound::W_NEXT);
    press(Screen_RecordSound::W_NEXT);
    ASSERT_EQ(recorder->mVariation, 4);
    EXPECT_EQ(recorder->mTrims[4].end, 30000u) << "a stored sound is kept whole until trimmed";
    moveHandle(recorder, Screen_RecordSound::W_TRIM_START, 130.0f);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_END, 220.0f);
    // A copy, since the recorder is gone once the save has been confirmed.
    const auto trims = recorder->mTrims;
    frame();
    snapshot("record_sound_trimmed");

    press(Screen_RecordSound::W_SAVE);
    answer(1);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "the recorder left after saving";

    EXPECT_EQ(customSoundFiles(), (std::vector<std::string>{"custom_hit0.wav", "custom_hit1.wav", "custom_hit2.wav",
                                                            "custom_hit3.wav", "custom_hit4.wav"}));
    EXPECT_EQ(bytesOf(Screen_RecordSound::variationPath(0, 1)), before1);
    EXPECT_EQ(bytesOf(Screen_RecordSound::variationPath(0, 3)), before3);
    std::vector<std::string> paths;
    for (int k : {0, 2, 4}) paths.push_back(Screen_RecordSound::variationPath(0, k));
    // The files are read in the order of the paths, so waves[i] belongs to variation sources[i].
    const std::vector<Wave> waves = Wave::read(paths);
    const int sources[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const int k = sources[i];
        SCOPED_TRACE(k);
        const unsigned int start = trims.at(k).start;
        const unsigned int end = trims.at(k).end;
        const std::string bytes = bytesOf(paths[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 4), "WAVE");
        // In a WAV file with a plain 44-byte header the data size stands at byte 40. Mono 16-bit
        // sound takes two bytes a sample, hence twice the trimmed length.
        EXPECT_EQ(u32At(bytes, 40), 2u * (end - start)) << "the data size";
        EXPECT_EQ(waves[i].channels, 1);
        EXPECT_EQ(waves[i].width, 2);
        EXPECT_EQ(waves[i].rate, 22050);
        ASSERT_EQ(waves[i].frames, static_cast<int>(end - start));
        ASSERT_EQ(waves[i].samples.size(), end - start);
        for (unsigned int s = start; s < end; ++s) {
            // The file's first sample is the source's sample at the trim start, so the source is
            // indexed by s and the file by s - start. Both takes are compared with the same ramp,
            // since each recording begins again at ramp(0).
            const int expected = k == 4 ? stored[4][s] : ramp(s);
            ASSERT_EQ(waves[i].samples[s - start], expected) << s;
        }
    }
    // Group 900 holds the variations of sound 0. Its count and the length of its first sound show
    // that the game now plays the saved files and not those loaded earlier.
    EXPECT_EQ(mSounds->manager().soundCountForGroup(900), 5) << "the group was reloaded from the files";
    std::unique_ptr<Orvane::SoundEffectInstance> first(mSounds->manager().newSoundSpecific(900, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getLength(), trims.at(0).end - trims.at(0).start);
}

// A save that fails must lose neither the old file nor the new recording. The second half depends
// on this: it saves the same take again without recording anew.
TEST_F(RecordSoundTest, AFailedSaveKeepsTheOldFileSaysSoAndKeepsTheRecording)
{
    store(1, 0, std::vector<int>(3000, 777));
    const std::string before = bytesOf(Screen_RecordSound::variationPath(1, 0));
    // The writer's temporary file cannot be made: a folder stands in its way.
    fs::create_directories(Screen_RecordSound::variationPath(1, 0) + ".tmp");
    mMicPerFrame = 6000;
    Screen_RecordSound* recorder = open(1);
    recordWhole(recorder);
    press(Screen_RecordSound::W_SAVE);
    answer(1);
    auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(notice, nullptr) << "the player is told";
    EXPECT_EQ(notice->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(notice->mLine1, Orvane::TextManager::getString("MYSOUNDS_SAVE_FAILED_LINE1"));
    EXPECT_EQ(ScreenManager::getScreenWithName(Screen_RecordSound::kScreenId), recorder) << "the recorder stays";
    EXPECT_EQ(bytesOf(Screen_RecordSound::variationPath(1, 0)), before);
    EXPECT_EQ(recorder->mRecordings.count(0), 1u);

    // Once the way is clear the same recording saves.
    fs::remove(Screen_RecordSound::variationPath(1, 0) + ".tmp");
    // Closes the notice, so that the next tap reaches the recorder beneath it.
    press(1);
    press(Screen_RecordSound::W_SAVE);
    answer(1);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
    // The take was not trimmed, so the file holds all 66,150 samples.
    EXPECT_EQ(Wave::read(Screen_RecordSound::variationPath(1, 0)).frames, static_cast<int>(kFull));
}

TEST_F(RecordSoundTest, AMicrophoneThatWillNotOpenIsNamedAndRecordsNoSilence)
{
    // The list saw a microphone, but it is gone (or taken) when record is tapped.
    store(1, 0, std::vector<int>(3000, 777));
    const std::string before = bytesOf(Screen_RecordSound::variationPath(1, 0));
    mMic->setAvailable(false);
    Screen_RecordSound* recorder = open(1);
    press(Screen_RecordSound::W_RECORD);
    auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(notice, nullptr) << "the player is told";
    EXPECT_EQ(notice->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
    EXPECT_EQ(notice->mLine1, Orvane::TextManager::getString("MYSOUND_NO_MICROPHONE_LINE1"));
    EXPECT_EQ(notice->mLine2, Orvane::TextManager::getString("MYSOUND_NO_MICROPHONE_LINE2"));
    press(1);
    ASSERT_EQ(ScreenManager::peekTop(), recorder);
    // The failed attempt may not leave an empty recording behind, or a later save would put
    // silence over the stored sound.
    EXPECT_EQ(recorder->mRecordings.count(0), 0u);
    EXPECT_EQ(recorder->mWaveform[0], 777) << "the stored recording is still shown";
    // Nothing changed: save leaves at once and the player's sound stays.
    press(Screen_RecordSound::W_SAVE);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "no question, no silence saved";
    EXPECT_EQ(bytesOf(Screen_RecordSound::variationPath(1, 0)), before);

    // A take already made survives a second try that cannot open the microphone.
    mMic->setAvailable(true);
    mMicPerFrame = 6000;
    // The first recorder left with the save above, so its pointer is replaced before anything else
    // is done.
    recorder = open(1);
    recordWhole(recorder);
    mMic->setAvailable(false);
    press(Screen_RecordSound::W_RECORD);
    press(1);
    ASSERT_EQ(recorder->mRecordings.count(0), 1u);
    // The first three samples are -30000, -29963 and -29926. Together with the last sample of the
    // waveform they show that the earlier take was neither cleared nor started afresh.
    EXPECT_EQ(samplesOf(*recorder->mRecordings[0], 3), (std::vector<int>{ramp(0), ramp(1), ramp(2)}));
    EXPECT_EQ(recorder->mWaveform[kFull - 1], ramp(kFull - 1));
}

TEST_F(RecordSoundTest, LeavingWithChangesAsksFirst)
{
    struct Case {
        int button;      // save or leave
        bool record;     // changes made
        int answer;      // 0: no question expected
        bool left;
        bool written;
    };
    const int SAVE = Screen_RecordSound::W_SAVE;
    const int LEAVE = Screen_RecordSound::W_LEAVE;
    // Without changes both buttons leave at once. With changes each asks first, and NO keeps the
    // recorder open. Answering YES to leaving throws the take away, and since no case confirms a
    // save, no file may appear in any of them.
    for (const Case& c : {Case{LEAVE, false, 0, true, false}, Case{SAVE, false, 0, true, false},
                          Case{LEAVE, true, 2, false, false}, Case{LEAVE, true, 1, true, false},
                          Case{SAVE, true, 2, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.button << " " << c.record << " " << c.answer);
        emptyStack();
        // The check for a written file at the end only means something if none was there before
        // the case began.
        fs::remove(Screen_RecordSound::variationPath(3, 0));
        mMicPerFrame = 6000;
        Screen_RecordSound* recorder = open(3);
        if (c.record) recordWhole(recorder);
        press(c.button);
        if (c.answer != 0) {
            auto* question = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->mKind, Screen_DialogueBox::DK_YES_NO);
            EXPECT_EQ(question->mLine1, Orvane::TextManager::getString(c.button == SAVE ? "MYSOUNDS_SAVE_PROMPT"
                                                                                       : "MYSOUNDS_EXIT_PROMPT"));
            answer(c.answer);
        }
        EXPECT_EQ(ScreenManager::getScreenCount(), c.left ? 0 : 1);
        // The recorder may be looked at only while it is still on the stack; after leaving, the
        // pointer is no longer valid.
        if (!c.left) {
            EXPECT_EQ(recorder->mRecordings.count(0), 1u) << "NO keeps everything";
        }
        EXPECT_EQ(fs::exists(Screen_RecordSound::variationPath(3, 0)), c.written);
    }
}

// The state is split in two: numbers such as the sound, the variation and the trims go into the
// block, while the samples go into one side file per recorded variation. The rebuilt screen has to
// bring both together and then remove the files.
TEST_F(RecordSoundTest, ASuspensionKeepsTheRecordingsTrimsAndPlaceAndCleansUpItsFiles)
{
    mMicPerFrame = 6000;
    Screen_RecordSound* recorder = open(0);
    recordWhole(recorder);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_END, 250.0f);
    press(Screen_RecordSound::W_NEXT);
    press(Screen_RecordSound::W_NEXT);
    recordWhole(recorder);
    moveHandle(recorder, Screen_RecordSound::W_TRIM_START, 170.0f);
    const auto trims = recorder->mTrims;

    // A side file left by a suspension that was never restored.
    AudioTest::writeWav(Screen_RecordSound::restorePath(1), 22050, 1, 16, std::vector<int>(100, 5));
    std::stringstream block;
    {
        Orvane::BinaryWriter writer(block);
        recorder->saveState(writer);
    }
    EXPECT_TRUE(fs::exists(Screen_RecordSound::restorePath(0)));
    EXPECT_TRUE(fs::exists(Screen_RecordSound::restorePath(2)));
    EXPECT_FALSE(fs::exists(Screen_RecordSound::restorePath(1)));
    emptyStack();

    // The rebuild: made by id, its block read, then entered.
    auto* rebuilt = new Screen_RecordSound();
    {
        Orvane::BinaryReader reader(block);
        rebuilt->restoreState(reader);
    }
    // The side files lie in the same folder as the saved sounds. Nothing was saved in this test,
    // so the folder has to be empty after the restore.
    EXPECT_EQ(customSoundFiles(), std::vector<std::string>{}) << "the side files are read and deleted";
    ScreenManager::prepPushScreen(rebuilt);
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_EQ(rebuilt->mSoundIndex, 0);
    EXPECT_EQ(rebuilt->mVariation, 2);
    EXPECT_TRUE(rebuilt->mHasChanges);
    ASSERT_EQ(rebuilt->mRecordings.size(), 2u);
    for (int k : {0, 2}) {
        const std::vector<int> got = samplesOf(*rebuilt->mRecordings[k], kFull);
        ASSERT_EQ(got.size(), kFull);
        // Every 97th sample is enough to show a shift or a gap, since the ramp differs from one
        // sample to the next.
        for (unsigned int i = 0; i < kFull; i += 97) ASSERT_EQ(got[i], ramp(i)) << k << " " << i;
        EXPECT_EQ(rebuilt->mTrims[k].start, trims.at(k).start);
        EXPECT_EQ(rebuilt->mTrims[k].end, trims.at(k).end);
    }
    // Not compared exactly, because the trim is kept as a whole sample. The handle at 170 is 50
    // pixels in, or 13,781.25 samples; stored as 13,781 it comes back at about 169.999.
    EXPECT_NEAR(rebuilt->mTrimHandleLeft->getPosition().X, 170.0f, 0.01f);
    EXPECT_EQ(rebuilt->mWaveform[1000], ramp(1000)) << "the shown variation's recording is drawn";
}

// A restore block as the recorder writes it, with any values.
struct Block {
    std::int32_t sound = 0;
    std::int32_t variation = 0;
    bool changes = true;
    // The variation, and whether its stored sound was re-trimmed.
    std::vector<std::pair<std::int32_t, bool>> retrimmed;
    // The variation, then the start and end of its trim in samples.
    std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> trims;
    std::int32_t trimCount = -1; // -1: the real count
};

// The block has no tags, only values in a fixed order: sound, variation, changes, then the two
// lists, each behind its count. A change of order or width here or in the recorder's saveState and
// restoreState would shift everything read after it.
std::string encode(const Block& b)
{
    std::stringstream out;
    Orvane::BinaryWriter w(out);
    w.Write(b.sound);
    w.Write(b.variation);
    w.Write(b.changes);
    w.Write(static_cast<std::int32_t>(b.retrimmed.size()));
    for (const auto& r : b.retrimmed) {
        w.Write(r.first);
        w.Write(r.second);
    }
    // A case can claim more trims than follow, which the real count could not express.
    w.Write(b.trimCount >= 0 ? b.trimCount : static_cast<std::int32_t>(b.trims.size()));
    for (const auto& t : b.trims) {
        w.Write(std::get<0>(t));
        w.Write(std::get<1>(t));
        w.Write(std::get<2>(t));
    }
    return out.str();
}

TEST_F(RecordSoundTest, AHostileRestoreBlockIsMendedOrRefused)
{
    struct Case {
        const char* what;
        Block block;
        bool refused;
        int variation;
        std::map<int, std::pair<unsigned int, unsigned int>> trims;
        std::map<int, bool> retrimmed;
    };
    // A sound outside the nine or an impossible count refuses the whole block, while smaller
    // damage is mended. A variation of 9 or -4 becomes 0. The end 999999 is cut to 66,150, and the
    // start 50000 behind the end 100 becomes 0. Entries for variations that sound 0 lacks, here
    // -3, 7 and 8, are dropped, as it has only 0 to 4.
    const std::vector<Case> cases = {
        {"a sound that is none of the nine", Block{42, 0, true, {}, {}, -1}, true, 0, {}, {}},
        {"a negative sound", Block{-1, 0, true, {}, {}, -1}, true, 0, {}, {}},
        {"a variation the sound lacks", Block{0, 9, true, {}, {}, -1}, false, 0, {{0, {0, kFull}}}, {}},
        {"a negative variation", Block{0, -4, true, {}, {}, -1}, false, 0, {{0, {0, kFull}}}, {}},
        {"trims beyond the sound and reversed",
         Block{0, 1, true, {{1, true}, {-3, true}, {7, true}}, {{1, 100, 999999}, {2, 50000, 100}, {8, 1, 2}}, -1},
         false,
         1,
         {{1, {100, kFull}}, {2, {0, 100}}},
         {{1, true}}},
        {"a count the block cannot hold", Block{0, 0, true, {}, {}, 100000}, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptyStack();
        std::stringstream in(encode(c.block));
        // A refused screen never reaches the stack, so the unique_ptr has to free it. A mended one
        // is released below, just before the stack takes it over.
        auto screen = std::make_unique<Screen_RecordSound>();
        bool threw = false;
        try {
            Orvane::BinaryReader reader(in);
            screen->restoreState(reader);
        } catch (const std::exception&) {
            // Refusing means throwing out of restoreState; which exception it is does not matter
            // here.
            threw = true;
        }
        EXPECT_EQ(threw, c.refused);
        if (c.refused) continue;
        Screen_RecordSound* recorder = screen.release();
        ScreenManager::prepPushScreen(recorder);
        ScreenManager::flushPrepScreens();
        frame();
        EXPECT_EQ(recorder->mVariation, c.variation);
        std::map<int, std::pair<unsigned int, unsigned int>> trims;
        // Copied into plain pairs so that the whole map is compared at once, and an entry too many
        // fails just like a wrong one.
        for (const auto& t : recorder->mTrims) trims[t.first] = {t.second.start, t.second.end};
        EXPECT_EQ(trims, c.trims);
        EXPECT_EQ(recorder->mRetrimmedStored, c.retrimmed);
    }

    // A side file that is no sound leaves no recording and is deleted all the same.
    emptyStack();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the restore reads it.
    std::ofstream(Screen_RecordSound::restorePath(0)) << "not a sound";
    std::stringstream in(encode(Block{}));
    auto* recorder = new Screen_RecordSound();
    Orvane::BinaryReader reader(in);
    recorder->restoreState(reader);
    EXPECT_TRUE(recorder->mRecordings.empty());
    EXPECT_FALSE(fs::exists(Screen_RecordSound::restorePath(0)));
    // This recorder was never pushed, so the test still owns it.
    delete recorder;
}

TEST_F(RecordSoundTest, TheBoxAndHandlesTakeTheTabletsProportionsThere)
{
    struct Case {
        Orvane::PlatformManager::PlatformType platform;
        Vector2 left, right, handle;
    };
    Orvane::PlatformManager* platform = Orvane::PlatformManager::getInstancePtr();
    // The platform belongs to a singleton that later tests share, so it is put back at the end.
    // The loop uses EXPECT and not ASSERT, so a failed check does not skip that.
    const auto before = platform->getCurrentPlatform();
    for (const Case& c : {Case{Orvane::PlatformManager::PT_OTHER, {120.0f, 216.0f}, {360.0f, 168.0f}, {48.0f, 51.2f}},
                          Case{Orvane::PlatformManager::PT_TABLET, {144.0f, 210.0f}, {336.0f, 174.0f}, {36.0f, 38.4f}}}) {
        SCOPED_TRACE(c.platform);
        platform->setCurrentPlatform(c.platform);
        // The measures are worked out without pushing the screen, so a local object is enough for
        // each platform.
        Screen_RecordSound recorder;
        EXPECT_NEAR(recorder.boxLeft().X, c.left.X, 0.01f);
        EXPECT_NEAR(recorder.boxLeft().Y, c.left.Y, 0.01f);
        EXPECT_NEAR(recorder.boxRight().X, c.right.X, 0.01f);
        EXPECT_NEAR(recorder.boxRight().Y, c.right.Y, 0.01f);
        EXPECT_NEAR(recorder.handleSize().X, c.handle.X, 0.01f);
        EXPECT_NEAR(recorder.handleSize().Y, c.handle.Y, 0.01f);
        EXPECT_NEAR(recorder.handleCentreY(), 160.0f, 0.01f);
        // A sample turned into a position and back must not drift, or a trim would change just by
        // being shown. Two seconds lie at x 280 in the wide box and at x 272 in the tablet's,
        // which is 192 wide.
        EXPECT_EQ(recorder.sampleFromTrimPosition(recorder.xPosForSample(44100)), 44100u);
    }
    platform->setCurrentPlatform(before);
}

// The stored sound has 80,000 samples, more than the 66,150 the box stands for. Its trim has to
// end at the three-second mark, since the true length would put the end handle outside the box.
TEST_F(RecordSoundTest, AStoredSoundLongerThanThreeSecondsIsShownAndTrimmedAsThreeSeconds)
{
    store(5, 0, AudioTest::makeSamples(80000, [](int i) { return (i % 200) * 100 - 10000; }));
    Screen_RecordSound* recorder = open(5);
    ASSERT_NE(recorder->mStoredSound, nullptr);
    EXPECT_EQ(recorder->mTrims[0].end, kFull);
    EXPECT_FLOAT_EQ(recorder->mTrimHandleRight->getPosition().X, 360.0f) << "the end handle stays in the box";
    // The last sample shown is number 66,149, which is 149 into its run of 200, so its value is
    // 14,900 - 10,000 = 4,900. The sum is done in unsigned numbers and works because the result is
    // not negative.
    EXPECT_EQ(recorder->mWaveform[kFull - 1], ((kFull - 1) % 200) * 100 - 10000);
}

} // namespace

} // namespace Screen_RecordSoundTests
