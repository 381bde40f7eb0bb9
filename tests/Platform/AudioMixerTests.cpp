/*
 * Checks the software mixer sample by sample. The fixture's AudioSystem uses manual output, so its
 * mix moves on only when a test calls render. Sounds are filled with known values and played into
 * a channel group, and the output is compared with what volume, rate, looping, pausing and summing
 * must give. Channel handles are followed too: once a voice has ended, been taken over or lost its
 * sound, its handle answers InvalidHandle. The last two tests do without the fixture, to check the
 * order of calls and a real device thread.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AudioSystem.h"
#include "Platform/AudioTestFiles.h"

namespace AudioMixerTests {

using namespace Platform;

namespace {

// A system nobody pulls from: the tests render its mix themselves.
class AudioMixerTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an
    // initialised system and a group. The voice-stealing test counts on the 64 voices.
    void SetUp() override
    {
        ASSERT_EQ(mSystem.init(64, AudioOutput::Manual), AudioResult::Ok);
        ASSERT_EQ(mSystem.createChannelGroup("SFX", mGroup), AudioResult::Ok);
    }

    // A mono sound at the mix rate holding the given samples.
    std::shared_ptr<AudioSound> sound(const std::vector<int>& samples, unsigned mode = AudioLoopOff)
    {
        // The helpers that return a value use EXPECT, because ASSERT only compiles in functions
        // returning void.
        std::shared_ptr<AudioSound> s;
        EXPECT_EQ(mSystem.createUserSound(static_cast<unsigned>(samples.size()), AudioSystem::MixRate, s),
                  AudioResult::Ok);
        unsigned char* data = nullptr;
        unsigned bytes = 0;
        EXPECT_EQ(s->lock(0, static_cast<unsigned>(samples.size() * 2), data, bytes), AudioResult::Ok);
        auto* p = reinterpret_cast<std::int16_t*>(data);
        for (std::size_t i = 0; i < samples.size(); ++i) p[i] = static_cast<std::int16_t>(samples[i]);
        EXPECT_EQ(s->unlock(data, bytes), AudioResult::Ok);
        EXPECT_EQ(s->setMode(mode), AudioResult::Ok);
        return s;
    }

    // Mixes the next frames on the calling thread; one frame is one sample, as the mix is mono.
    // Each call moves the unpaused channels on, so its result depends on the renders before it.
    std::vector<std::int16_t> render(int frames)
    {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
        mSystem.getMixer()->render(out.data(), frames);
        return out;
    }

    AudioChannel play(const std::shared_ptr<AudioSound>& s, bool paused = false)
    {
        AudioChannel c;
        EXPECT_EQ(mSystem.playSound(s, mGroup, paused, c), AudioResult::Ok);
        return c;
    }

    AudioSystem mSystem;
    AudioChannelGroup* mGroup = nullptr;
};

std::vector<int> constant(int n, int value)
{
    return AudioTest::makeSamples(n, [value](int) { return value; });
}

std::vector<int> ramp(int n, int stepValue)
{
    return AudioTest::makeSamples(n, [stepValue](int i) { return i * stepValue; });
}

} // namespace

TEST_F(AudioMixerTest, OutputIsGroupVolumeTimesChannelVolume)
{
    struct Case {
        float group, channel;
        int expected;
    };
    // Volumes multiply: 10000 * 0.5 * 0.5 = 2500. Values outside 0 to 1 are accepted with Ok but
    // clamped, so a group at 1.7 plays as at 1 and a channel at -3 is silent.
    const Case cases[] = {{1.0f, 1.0f, 10000}, {0.5f, 0.5f, 2500}, {0.25f, 1.0f, 2500}, {1.0f, 0.1f, 1000},
                          {0.0f, 1.0f, 0},     {1.7f, 1.0f, 10000}, {1.0f, -3.0f, 0}};
    auto s = sound(constant(1000, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " channel " << c.channel);
        ASSERT_EQ(mGroup->setVolume(c.group), AudioResult::Ok);
        AudioChannel ch = play(s);
        ASSERT_EQ(ch.setVolume(c.channel), AudioResult::Ok);
        for (std::int16_t v : render(64)) ASSERT_EQ(v, c.expected);
        ch.stop();
    }
}

TEST_F(AudioMixerTest, FrequencyResamplesByLinearInterpolation)
{
    // A ramp of 10 per frame played at f Hz gives 10 * f / 22050 per output frame.
    auto s = sound(ramp(2000, 10));
    for (float factor : {1.0f, 2.0f, 0.5f, 0.75f, 1.5f}) {
        SCOPED_TRACE(factor);
        AudioChannel ch = play(s);
        ASSERT_EQ(ch.setFrequency(AudioSystem::MixRate * factor), AudioResult::Ok);
        const auto out = render(256);
        // At factor 0.75 output frame 3 lies at source position 2.25, between the values 20 and
        // 30, and gives 22.5; the tolerance of 1 leaves room for whole samples. Even factor 2 gets
        // only to frame 510 of 2000, so the sound does not end early.
        for (int k = 0; k < 256; ++k) ASSERT_NEAR(out[static_cast<std::size_t>(k)], 10.0 * k * factor, 1.0) << k;
        ch.stop();
    }
    AudioChannel ch = play(s);
    EXPECT_EQ(ch.setFrequency(-1.0f), AudioResult::InvalidParam);
    float f = 0;
    EXPECT_EQ(ch.getFrequency(f), AudioResult::Ok);
    EXPECT_EQ(f, AudioSystem::MixRate);
}

TEST_F(AudioMixerTest, OneShotEndsAndItsHandleGoesStale)
{
    auto s = sound(constant(100, 1000));
    AudioChannel ch = play(s);
    const auto out = render(150);
    for (int k = 0; k < 150; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)], k < 100 ? 1000 : 0) << k;

    // Starts as true to show that isPlaying writes false even when it returns InvalidHandle. The
    // render above ended the voice by running past the last of its 100 frames.
    bool playing = true;
    EXPECT_EQ(ch.isPlaying(playing), AudioResult::InvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ch.setVolume(0.5f), AudioResult::InvalidHandle);
    EXPECT_EQ(ch.stop(), AudioResult::InvalidHandle);
    EXPECT_EQ(mSystem.getMixer()->getActiveVoiceCount(), 0);

    // The voice is reused, the old handle stays stale.
    AudioChannel again = play(s);
    EXPECT_EQ(again.isPlaying(playing), AudioResult::Ok);
    EXPECT_TRUE(playing);
    EXPECT_EQ(ch.isPlaying(playing), AudioResult::InvalidHandle);
}

TEST_F(AudioMixerTest, LoopingSoundWrapsAndCanBeToldToEnd)
{
    auto s = sound(ramp(10, 7), AudioLoopNormal);
    AudioChannel ch = play(s);
    auto out = render(35);
    for (int k = 0; k < 35; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)], (k % 10) * 7) << k;
    unsigned mode = 0;
    EXPECT_EQ(ch.getMode(mode), AudioResult::Ok);
    EXPECT_EQ(mode, AudioLoopNormal);

    // At frame 5 of the sound: loop off plays frames 5..9 and ends.
    ASSERT_EQ(ch.setMode(AudioLoopOff), AudioResult::Ok);
    out = render(20);
    // The 35 frames before left the sound halfway through its fourth round. Turning the loop off
    // lets that round finish, with 35 to 63 in steps of 7, instead of cutting it short.
    for (int k = 0; k < 20; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)], k < 5 ? (k + 5) * 7 : 0) << k;
    bool playing = true;
    EXPECT_EQ(ch.isPlaying(playing), AudioResult::InvalidHandle);
}

TEST_F(AudioMixerTest, PausedChannelIsSilentAndKeepsItsPlace)
{
    auto s = sound(ramp(100, 10));
    AudioChannel ch = play(s, true);
    for (std::int16_t v : render(32)) ASSERT_EQ(v, 0);
    bool paused = false;
    EXPECT_EQ(ch.getPaused(paused), AudioResult::Ok);
    EXPECT_TRUE(paused);

    ASSERT_EQ(ch.setPaused(false), AudioResult::Ok);
    auto out = render(20);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[19], 190);
    ASSERT_EQ(ch.setPaused(true), AudioResult::Ok);
    for (std::int16_t v : render(32)) ASSERT_EQ(v, 0);
    // Paused frames do not count: after 20 played and 32 silent ones the position is still 20, and
    // the next frame played is 20 * 10 = 200.
    unsigned pos = 0;
    EXPECT_EQ(ch.getPosition(pos), AudioResult::Ok);
    EXPECT_EQ(pos, 20u);
    ASSERT_EQ(ch.setPaused(false), AudioResult::Ok);
    EXPECT_EQ(render(1)[0], 200);
}

TEST_F(AudioMixerTest, PositionCanBeSetInsideTheSound)
{
    auto s = sound(ramp(100, 10));
    AudioChannel ch = play(s);
    // 100 is the length, so valid positions run from 0 to 99. After the jump to 40, rendering one
    // frame gives 40 * 10 and leaves the position at 41.
    EXPECT_EQ(ch.setPosition(100), AudioResult::InvalidParam);
    ASSERT_EQ(ch.setPosition(40), AudioResult::Ok);
    EXPECT_EQ(render(1)[0], 400);
    unsigned pos = 0;
    EXPECT_EQ(ch.getPosition(pos), AudioResult::Ok);
    EXPECT_EQ(pos, 41u);
}

TEST_F(AudioMixerTest, ReleasedSoundEndsItsChannelsAndFailsCleanly)
{
    // The sound loops, so silence after the release cannot come from reaching its end. The sum of
    // 10000 beforehand shows that both channels were playing.
    auto s = sound(constant(1000, 5000), AudioLoopNormal);
    AudioChannel a = play(s);
    AudioChannel b = play(s);
    EXPECT_EQ(render(4)[0], 10000);
    ASSERT_EQ(s->release(), AudioResult::Ok);
    for (std::int16_t v : render(16)) ASSERT_EQ(v, 0);
    bool playing = true;
    EXPECT_EQ(a.isPlaying(playing), AudioResult::InvalidHandle);
    EXPECT_EQ(b.setPaused(true), AudioResult::InvalidHandle);

    unsigned length = 7;
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    AudioSystem* owner = nullptr;
    EXPECT_EQ(s->getLength(length), AudioResult::InvalidHandle);
    EXPECT_EQ(s->lock(0, 2, data, bytes), AudioResult::InvalidHandle);
    EXPECT_EQ(s->getSystemObject(owner), AudioResult::InvalidHandle);
    EXPECT_EQ(s->release(), AudioResult::InvalidHandle);
    AudioChannel c;
    EXPECT_EQ(mSystem.playSound(s, mGroup, false, c), AudioResult::InvalidHandle);
    EXPECT_TRUE(c.isNull());
}

TEST_F(AudioMixerTest, SoundAndChannelOutlivingTheirSystemFailCleanly)
{
    std::shared_ptr<AudioSound> s;
    AudioChannel c;
    {
        // Destroyed at the end of this block, while s and c outside it live on.
        AudioSystem other;
        ASSERT_EQ(other.init(4, AudioOutput::Manual), AudioResult::Ok);
        ASSERT_EQ(other.createUserSound(10, 22050, s), AudioResult::Ok);
        EXPECT_EQ(mSystem.playSound(s, mGroup, false, c), AudioResult::InvalidHandle) << "another system's sound";
        ASSERT_EQ(other.playSound(s, nullptr, false, c), AudioResult::Ok);
    }
    EXPECT_TRUE(s->isReleased());
    // A stale handle is not a null one: this was set by the successful play and stays non-null
    // after its system is gone, while calls through it fail.
    EXPECT_FALSE(c.isNull());
    bool playing = true;
    EXPECT_EQ(c.isPlaying(playing), AudioResult::InvalidHandle);
    EXPECT_EQ(c.stop(), AudioResult::InvalidHandle);
}

TEST_F(AudioMixerTest, SixtyFifthSoundTakesTheOldestVoiceButNeverAStream)
{
    AudioTest::TempDir dir;
    AudioTest::writeWav(dir.file("m.wav"), 22050, 1, 16, constant(500, 100));
    std::shared_ptr<AudioSound> music;
    ASSERT_EQ(mSystem.createStream(dir.file("m.wav"), AudioLoopNormal, music), AudioResult::Ok);
    // Started first, the stream is the oldest voice, so it would be the one to go if age alone
    // decided.
    AudioChannel musicChannel = play(music);

    auto s = sound(constant(1000, 1), AudioLoopNormal);
    std::vector<AudioChannel> channels;
    for (int i = 0; i < 64; ++i) channels.push_back(play(s));
    bool playing = false;
    EXPECT_EQ(musicChannel.isPlaying(playing), AudioResult::Ok);
    // 63 voices were left for effects: the 64th effect took the first one's.
    EXPECT_EQ(channels[0].isPlaying(playing), AudioResult::InvalidHandle);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(channels[static_cast<std::size_t>(i)].isPlaying(playing), AudioResult::Ok);
    EXPECT_EQ(mSystem.getMixer()->getActiveVoiceCount(), 64);
}

TEST_F(AudioMixerTest, SumIsClippedToSixteenBits)
{
    auto up = sound(constant(100, 30000));
    play(up);
    play(up);
    EXPECT_EQ(render(8)[7], 32767);
    auto down = sound(constant(100, -30000));
    // The first two sounds have played only 8 of their 100 frames and still add 60000. Four copies
    // at -30000 bring the sum to 60000 - 120000 = -60000, below the range; two would only cancel
    // out to 0.
    play(down);
    play(down);
    play(down);
    play(down);
    EXPECT_EQ(render(8)[7], -32768);
}

TEST_F(AudioMixerTest, StreamLoopsThroughItsFileWhileTopUpsKeepPace)
{
    AudioTest::TempDir dir;
    const auto file = AudioTest::makeSamples(3000, [](int i) { return (i % 1000) * 20 - 10000; });
    // Stereo: the stream is mixed down to the average of both channels.
    std::vector<int> stereo;
    for (int v : file) {
        stereo.push_back(v + 50);
        stereo.push_back(v - 50);
    }
    AudioTest::writeWav(dir.file("m.wav"), 22050, 2, 16, stereo);
    std::shared_ptr<AudioSound> music;
    ASSERT_EQ(mSystem.createStream(dir.file("m.wav"), AudioLoopNormal, music), AudioResult::Ok);
    unsigned length = 0;
    EXPECT_EQ(music->getLength(length), AudioResult::Ok);
    EXPECT_EQ(length, 3000u);
    AudioChannel ch = play(music);
    int k = 0;
    for (int block = 0; block < 400; ++block) { // about 9 s of output: the ring wraps several times
        const auto out = render(512);
        for (std::int16_t v : out) {
            ASSERT_EQ(v, file[static_cast<std::size_t>(k % 3000)]) << k;
            ++k;
        }
        mSystem.update();
    }
    unsigned pos = 0;
    EXPECT_EQ(ch.getPosition(pos), AudioResult::Ok);
    // 400 * 512 = 204800 frames are 68 rounds of 3000 and 800 more, so the position, counted
    // within the file, is 800.
    EXPECT_EQ(pos, static_cast<unsigned>(k % 3000));
    EXPECT_EQ(ch.setPosition(0), AudioResult::Unsupported);
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    EXPECT_EQ(music->lock(0, 2, data, bytes), AudioResult::Unsupported);

    // Playing it again starts the file over on a new channel.
    play(music);
    bool playing = false;
    // Unlike an ordinary sound, which can play on several channels at once, a stream gives up its
    // old channel when it is played again.
    EXPECT_EQ(ch.isPlaying(playing), AudioResult::InvalidHandle);
    EXPECT_EQ(render(1)[0], file[0]);
}

TEST_F(AudioMixerTest, StreamWithoutLoopEnds)
{
    AudioTest::TempDir dir;
    AudioTest::writeWav(dir.file("m.wav"), 22050, 1, 16, constant(300, 1234));
    std::shared_ptr<AudioSound> music;
    ASSERT_EQ(mSystem.createStream(dir.file("m.wav"), AudioLoopOff, music), AudioResult::Ok);
    AudioChannel ch = play(music);
    // No update runs in this test, so a single render has to get all 300 frames of the file before
    // the silence.
    const auto out = render(400);
    for (int k = 0; k < 400; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)], k < 300 ? 1234 : 0) << k;
    bool playing = true;
    EXPECT_EQ(ch.isPlaying(playing), AudioResult::InvalidHandle);
}

TEST(AudioSystem, RefusesWorkBeforeInitAndBadArguments)
{
    AudioSystem system;
    std::shared_ptr<AudioSound> s;
    AudioChannelGroup* group = nullptr;
    EXPECT_EQ(system.createUserSound(10, 22050, s), AudioResult::NotInitialized);
    EXPECT_EQ(system.createChannelGroup("SFX", group), AudioResult::NotInitialized);
    EXPECT_EQ(system.update(), AudioResult::NotInitialized);
    // A failed init leaves the system uninitialised, so the valid one below still works; a second
    // init after that is refused.
    EXPECT_EQ(system.init(0, AudioOutput::Manual), AudioResult::InvalidParam);
    ASSERT_EQ(system.init(8, AudioOutput::Manual), AudioResult::Ok);
    EXPECT_EQ(system.init(8, AudioOutput::Manual), AudioResult::AlreadyInitialized);
    EXPECT_EQ(system.createUserSound(0, 22050, s), AudioResult::InvalidParam);
    EXPECT_EQ(system.createUserSound(10, 0, s), AudioResult::InvalidParam);
    EXPECT_EQ(system.createSound("/nonexistent/x.wav", AudioLoopOff, s), AudioResult::FileNotFound);
    EXPECT_EQ(system.createStream("/nonexistent/x.wav", AudioLoopNormal, s), AudioResult::FileNotFound);
    bool other = true;
    EXPECT_EQ(AudioSystem::otherAudioIsPlaying(other), AudioResult::Ok);
    EXPECT_FALSE(other);
    AudioSoftwareFormat format;
    EXPECT_EQ(system.getSoftwareFormat(format), AudioResult::Ok);
    EXPECT_EQ(format.sampleRate, 22050);
}

TEST(AudioSystem, PlaysThroughTheDummyDevice)
{
    // The test main selects SDL's dummy driver: a real device thread pulls the mix.
    AudioSystem system;
    ASSERT_EQ(system.init(64, AudioOutput::Device), AudioResult::Ok);
    std::shared_ptr<AudioSound> s;
    ASSERT_EQ(system.createUserSound(100, 22050, s), AudioResult::Ok);
    AudioChannel c;
    ASSERT_EQ(system.playSound(s, nullptr, false, c), AudioResult::Ok);
    // The device thread may already have played all 100 frames, about 4.5 ms, by the time of this
    // check. isNull still gives a fixed answer, since the handle of an ended channel goes stale
    // but not null; isPlaying would depend on timing.
    EXPECT_FALSE(c.isNull());
}

} // namespace AudioMixerTests
