/*
 * Plays single instances from the fixture's manager and compares their state, playback position
 * and rendered samples. Playback advances as render() pulls frames from the mixer, so a test
 * renders a known number of frames and then checks a sample against the constant value of the
 * file. start() has to come before an instance is requested. The instances are locals, so they are
 * gone before the fixture destroys the manager.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManagerFixture.h"

namespace SoundEffectInstanceTests {

using Orvane::SoundEffectInstance;
using Instance = std::unique_ptr<SoundEffectInstance>;

TEST_F(SoundManagerFixture, PlayZeroStopsAndPlayingInstanceKeepsItsVolume)
{
    start();
    Instance s(mManager.newSoundSpecific(7, 0));
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_STOPPED);
    s->play(1.0f);
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_PLAYING);
    s->play(0.5f);
    EXPECT_EQ(render(1)[0], A) << "a playing instance keeps its volume";
    s->setVolume(0.5f);
    // Only setVolume changes a running instance: 1000 x 0.5 = 500, where play(0.5f) above left
    // 1000.
    EXPECT_EQ(render(1)[0], A / 2);

    s->play(0.0f);
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_EQ(render(1)[0], 0);
    EXPECT_EQ(s->getPlaybackPosition(), 0u);
}

TEST_F(SoundManagerFixture, PauseResumeAndState)
{
    start();
    Instance s(mManager.newSoundSpecific(7, 1));
    s->pause(); // no channel yet: nothing
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_STOPPED);
    s->resume(); // not paused: plays at 1.0
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_PLAYING);
    render(50);
    s->pause();
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_PAUSED);
    EXPECT_EQ(render(1)[0], 0);
    // The 50 frames rendered before the pause count; the frame rendered while paused does not move
    // the position.
    EXPECT_EQ(s->getPlaybackPosition(), 50u);
    s->resume();
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_PLAYING);
    EXPECT_EQ(render(1)[0], B);
    s->setPlaybackPosition(150);
    EXPECT_EQ(s->getPlaybackPosition(), 150u);
    // The file has 200 samples, so 5000 lies past its end and is reported, while 150 above is
    // accepted.
    const std::string out = printed([&] { s->setPlaybackPosition(5000); });
    EXPECT_NE(out.find("ERROR setting position on sound ["), std::string::npos);
}

TEST_F(SoundManagerFixture, FinishedOneShotPlaysAgainOnlyAfterStop)
{
    start();
    Instance s(mManager.newSoundSpecific(7, 2));
    s->play(1.0f);
    // 300 frames run past the 200 samples of the file, so the sound ends by itself.
    render(300);
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_STOPPED);
    s->play(1.0f); // still holds its finished channel
    EXPECT_EQ(render(1)[0], 0);
    s->stop();
    s->play(1.0f);
    EXPECT_EQ(render(1)[0], C);
}

TEST_F(SoundManagerFixture, PitchMultipliesTheFrequencyTheChannelWasMadeWith)
{
    start();
    // Sample i holds i * 10, so each rendered value tells the exact position the mixer read from.
    AudioTest::writeWav(mDir.file("ramp.wav"), 11025, 1, 16, AudioTest::makeSamples(1000, [](int i) { return i * 10; }));
    ASSERT_EQ(mManager.addSound(50, mDir.file("ramp.wav"), false), 0);
    Instance s(mManager.newSoundSpecific(50, 0));
    s->setPitch(2.0f); // never played: nothing
    EXPECT_EQ(s->getState(), SoundEffectInstance::STATE_STOPPED);
    s->play(1.0f);
    // An 11,025 Hz sound on the 22,050 Hz mix advances half a sample per frame.
    auto out = render(4);
    EXPECT_EQ(out[3], 15);
    s->setPitch(2.0f);
    // Four half steps left the position at 2. At double pitch a frame advances one whole sample,
    // reading 2, 3, 4 and 5, hence 20 to 50.
    out = render(4);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[3], 50);
    s->setPitch(1.0f);
    // Pitch 1 returns to half steps from position 6: 60, then 65. Were pitch applied to the
    // current frequency, the second value would be 70.
    EXPECT_EQ(render(2)[1], 65);
}

} // namespace SoundEffectInstanceTests
