/*
 * Writes known samples to real files in a temporary directory and loads them back through
 * AudioFile, mostly both by path with read and from memory with decode, which must agree. The
 * result is an AudioPcm: interleaved 16-bit samples with a rate and a channel count, compared
 * value by value. AudioLimits bounds what a load may cost, and two tests measure peak memory to
 * show that a refused or shortened sound was not decoded whole first. The last test loads through
 * AudioSystem, which mixes down and resamples on request.
 */
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AudioFile.h"
#include "Platform/AudioStreamDecoder.h"
#include "Platform/AudioSystem.h"
#include "Platform/AudioTestFiles.h"
#include "support/FifoWatch.h"
#include "support/ProcessMemory.h"

namespace AudioFileTests {

using namespace Platform;

// A missing or empty file gives an empty string, since nothing is then copied into the stream.
// Binary mode keeps sample bytes from being altered as line ends on platforms that translate them.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case gives the samples as the WAV holds them and as they must come out. 16-bit values pass
// unchanged, both ends of the range included. 8-bit values become (v - 128) * 256, so 192 gives 64
// * 256 = 16384 and 255 gives 32512, short of 32767.
TEST(AudioFile, DecodesIntegerWavFilesToSixteenBits)
{
    AudioTest::TempDir dir;
    struct Case {
        int rate, channels, bits;
        std::vector<int> written;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {22050, 1, 16, {0, 1, -1, 32767, -32768}, {0, 1, -1, 32767, -32768}},
        {44100, 2, 16, {100, -100, 2000, 4000}, {100, -100, 2000, 4000}},
        // 8-bit WAV is unsigned: 128 is silence.
        {11025, 1, 8, {128, 255, 0, 192}, {0, 127 * 256, -32768, 64 * 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string path = dir.file("f.wav");
        AudioTest::writeWav(path, c.rate, c.channels, c.bits, c.written);
        // From the file, and from its bytes in memory.
        AudioPcm pcms[2];
        ASSERT_EQ(AudioFile::read(path, pcms[0]), AudioResult::Ok);
        ASSERT_EQ(AudioFile::decode(bytesOf(path), pcms[1], nullptr), AudioResult::Ok);
        for (const AudioPcm& pcm : pcms) {
            EXPECT_EQ(pcm.frequency, c.rate);
            EXPECT_EQ(pcm.channels, c.channels);
            EXPECT_EQ(pcm.frames(), c.expected.size() / c.channels);
            EXPECT_EQ(std::vector<int>(pcm.samples.begin(), pcm.samples.end()), c.expected);
        }
    }
}

TEST(AudioFile, ADecodeWhoseFlagIsRaisedStopsAndKeepsNothing)
{
    AudioTest::TempDir dir;
    const std::string path = dir.file("long.wav");
    AudioTest::writeWav(path, 22050, 1, 16, std::vector<int>(100000, 3));
    // The flag is up before the decode starts, so the outcome does not depend on timing. The
    // output must still hold its two earlier samples afterwards: a cancelled decode leaves the
    // caller's data alone rather than clearing it.
    const std::atomic<bool> cancel{true};
    AudioPcm pcm;
    pcm.samples = {1, 2};
    EXPECT_EQ(AudioFile::decode(bytesOf(path), pcm, &cancel), AudioResult::Cancelled);
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1, 2}));
}

TEST(AudioFile, ReadsOnlyWhatATruncatedFileHolds)
{
    AudioTest::TempDir dir;
    const std::string path = dir.file("short.wav");
    // The last argument makes the header claim far more data than the 100 samples that follow it.
    // Such a file loads as Ok with what is there, neither refused as bad nor padded to the claimed
    // length.
    AudioTest::writeWav(path, 22050, 1, 16, std::vector<int>(100, 7), 1000000);
    AudioPcm pcm;
    ASSERT_EQ(AudioFile::read(path, pcm), AudioResult::Ok);
    EXPECT_EQ(pcm.frames(), 100u);
    for (auto s : pcm.samples) ASSERT_EQ(s, 7);
    AudioPcm decoded;
    ASSERT_EQ(AudioFile::decode(bytesOf(path), decoded, nullptr), AudioResult::Ok);
    EXPECT_EQ(decoded.samples, pcm.samples);
}

TEST(AudioFile, RefusesMissingAndForeignFiles)
{
    AudioTest::TempDir dir;
    AudioPcm pcm;
    EXPECT_EQ(AudioFile::read(dir.file("none.wav"), pcm), AudioResult::FileNotFound);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir.file("text.wav")) << "RIFF but not really a sound file";
    EXPECT_EQ(AudioFile::read(dir.file("text.wav"), pcm), AudioResult::FileBad);
    std::ofstream(dir.file("empty.wav"));
    EXPECT_EQ(AudioFile::read(dir.file("empty.wav"), pcm), AudioResult::FileBad);
    // A directory does exist, so it counts as a bad file and not as a missing one.
    EXPECT_EQ(AudioFile::read(dir.path(), pcm), AudioResult::FileBad);
    for (const std::string& bytes : {std::string("RIFF but not really a sound file"), std::string()}) {
        EXPECT_EQ(AudioFile::decode(bytes, pcm, nullptr), AudioResult::FileBad) << bytes;
    }
}

// A FIFO in a sound's place (a recording of the player's own) is refused at
// once by the whole-file reader and the stream alike, as a bad file.
TEST(AudioFile, AFifoInTheFilesPlaceIsRefusedWithoutWaiting)
{
    AudioTest::TempDir dir;
    const std::string fifo = dir.file("custom_hit0.wav");
    ASSERT_TRUE(TestSupport::FifoWatch::make(fifo));
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
    // open would hang here. The watch has to be in place before the first read; an empty list from
    // stop() means that no path was caught waiting.
    TestSupport::FifoWatch watch({fifo});
    AudioPcm pcm;
    EXPECT_EQ(AudioFile::read(fifo, pcm), AudioResult::FileBad);
    std::unique_ptr<AudioStreamDecoder> stream;
    EXPECT_EQ(AudioStreamDecoder::open(fifo, false, stream), AudioResult::FileBad);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(watch.stop(), std::vector<std::string>()) << "held in open()";
}

// Sounds over the limits, each refused from its file and from its bytes alike,
// by its header where it tells (channels, rate, length), else as it decodes
// (a FLAC written as a stream does not know its length); either way before
// more than the limits' worth is decoded.
TEST(AudioFile, ASoundBeyondItsLimitsIsRefusedFromItsHeaderOrAsItDecodes)
{
    AudioTest::TempDir dir;
    AudioLimits limits;
    limits.maxChannels = 2;
    limits.maxFrequency = 48000;
    limits.maxSeconds = 2;
    struct Case {
        const char* what;
        std::string file;
        AudioResult expected;
        unsigned frames; // when it loads
    };
    // 95 s of silence of eight channels in a few hundred kB: 64 MB decoded.
    ASSERT_TRUE(AudioTest::writeSilence(dir.file("eight.flac"), 44100, 8, 1 << 22));
    // 87 s of stereo at 48 kHz: 16 MB decoded.
    ASSERT_TRUE(AudioTest::writeSilence(dir.file("stream.flac"), 48000, 2, 1 << 22, true));
    ASSERT_TRUE(AudioTest::writeSilence(dir.file("stream_fits.flac"), 22050, 2, 44100, true));
    AudioTest::writeWav(dir.file("three.wav"), 22050, 3, 16, std::vector<int>(30, 5));
    AudioTest::writeWav(dir.file("fast.wav"), 96000, 1, 16, std::vector<int>(10, 5));
    AudioTest::writeWav(dir.file("long.wav"), 22050, 1, 16, std::vector<int>(44101, 5));
    // 192000 samples in two channels are 96000 frames, exactly 2 s at 48 kHz, so rate, channels
    // and length all sit on their limits and must still pass. In long.wav a single frame over
    // 44100 is enough to be refused.
    AudioTest::writeWav(dir.file("fits.wav"), 48000, 2, 16, std::vector<int>(192000, 5));
    const Case cases[] = {
        {"eight channels", dir.file("eight.flac"), AudioResult::TooLarge, 0},
        {"a stream of 87 s", dir.file("stream.flac"), AudioResult::TooLarge, 0},
        {"a stream of 2 s", dir.file("stream_fits.flac"), AudioResult::Ok, 44100},
        {"three channels", dir.file("three.wav"), AudioResult::TooLarge, 0},
        {"96 kHz", dir.file("fast.wav"), AudioResult::TooLarge, 0},
        {"a frame over 2 s", dir.file("long.wav"), AudioResult::TooLarge, 0},
        {"2 s of stereo at 48 kHz", dir.file("fits.wav"), AudioResult::Ok, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = bytesOf(c.file);
        AudioPcm pcms[2];
        AudioResult results[2] = {};
        const double peak = TestSupport::peakMegabytesOf([&] {
            results[0] = AudioFile::read(c.file, pcms[0], limits);
            results[1] = AudioFile::decode(bytes, pcms[1], nullptr, limits);
        });
        // The largest sound that passes needs 96000 * 2 * 2 bytes, under 0.4 MB for each result,
        // while the two long FLAC files would take 64 and 16 MB. A bound of 8 MB thus tells an
        // early refusal from a full decode.
        EXPECT_LT(peak, 8.0) << "MB at the peak";
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(results[i], c.expected) << i;
            EXPECT_EQ(pcms[i].frames(), c.frames) << i;
        }
    }

    // The file's bytes are held to their own cap, before the library sees them.
    limits.maxFileBytes = bytesOf(dir.file("fits.wav")).size() - 1;
    AudioPcm pcm;
    // The cap is one byte less than this file, which loaded under the same other limits above, so
    // only its size can cause the refusal.
    EXPECT_EQ(AudioFile::read(dir.file("fits.wav"), pcm, limits), AudioResult::TooLarge);
    EXPECT_EQ(AudioFile::decode(bytesOf(dir.file("fits.wav")), pcm, nullptr, limits), AudioResult::TooLarge);
    EXPECT_EQ(pcm.frames(), 0u);
}

// With keepStart a longer sound gives its first seconds, and only those are decoded.
TEST(AudioFile, KeepingTheStartDecodesNoMoreThanTheStart)
{
    AudioTest::TempDir dir;
    AudioLimits limits;
    limits.maxSeconds = 1;
    limits.keepStart = true;
    // The ramp starts over only after 30000 samples, beyond the 22050 that are kept, so the kept
    // values are all different and a start shifted by even one frame would fail the comparison.
    const std::vector<int> ramp = AudioTest::makeSamples(5 * 22050, [](int i) { return i % 30000; });
    AudioTest::writeWav(dir.file("ramp.wav"), 22050, 1, 16, ramp);
    AudioPcm pcm;
    ASSERT_EQ(AudioFile::read(dir.file("ramp.wav"), pcm, limits), AudioResult::Ok);
    EXPECT_EQ(std::vector<int>(pcm.samples.begin(), pcm.samples.end()),
              std::vector<int>(ramp.begin(), ramp.begin() + 22050));

    ASSERT_TRUE(AudioTest::writeSilence(dir.file("eight.flac"), 48000, 8, 1 << 22, true));
    // An ASSERT inside a lambda returns from the lambda only, so the checks below run even if the
    // read failed. The second that is kept takes 48000 * 8 * 2 bytes, about 0.77 MB, against 64 MB
    // for the whole sound.
    const double peak = TestSupport::peakMegabytesOf(
        [&] { ASSERT_EQ(AudioFile::read(dir.file("eight.flac"), pcm, limits), AudioResult::Ok); });
    EXPECT_EQ(pcm.channels, 8);
    EXPECT_EQ(pcm.frames(), 48000u);
    EXPECT_LT(peak, 8.0) << "MB at the peak";
}

TEST(AudioFile, MixesDownAndResamples)
{
    AudioPcm pcm;
    pcm.channels = 2;
    pcm.frequency = 44100;
    // Left and right lie 5 above and 5 below i * 10, so their average is exact: frame 3 holds 35
    // and 25 and mixes to 30, which neither channel alone would give.
    for (int i = 0; i < 100; ++i) {
        pcm.samples.push_back(static_cast<std::int16_t>(i * 10 + 5));
        pcm.samples.push_back(static_cast<std::int16_t>(i * 10 - 5));
    }
    AudioFile::mixToMono(pcm);
    ASSERT_EQ(pcm.channels, 1);
    ASSERT_EQ(pcm.frames(), 100u);
    EXPECT_EQ(pcm.samples[3], 30);

    // Half the rate leaves 50 of the 100 frames, taken two source frames apart: output frame 3
    // lies at source frame 6, value 60.
    AudioFile::resample(pcm, 22050);
    EXPECT_EQ(pcm.frequency, 22050);
    ASSERT_EQ(pcm.frames(), 50u);
    for (unsigned i = 0; i < 50; ++i) ASSERT_EQ(pcm.samples[i], static_cast<int>(i) * 20);

    AudioFile::resample(pcm, 44100);
    ASSERT_EQ(pcm.frames(), 100u);
    EXPECT_EQ(pcm.samples[1], 10); // halfway between 0 and 20
}

TEST(AudioFile, SystemConvertsOnLoadWhenAsked)
{
    AudioTest::TempDir dir;
    const std::string path = dir.file("st.wav");
    std::vector<int> stereo;
    for (int i = 0; i < 441; ++i) {
        stereo.push_back(1000);
        stereo.push_back(3000);
    }
    AudioTest::writeWav(path, 44100, 2, 16, stereo);
    AudioSystem system;
    ASSERT_EQ(system.init(4, AudioOutput::Manual), AudioResult::Ok);
    std::shared_ptr<AudioSound> asIs;
    std::shared_ptr<AudioSound> converted;
    ASSERT_EQ(system.createSound(path, AudioLoopOff, asIs), AudioResult::Ok);
    AudioLoadOptions options;
    options.channels = 1;
    options.frequency = 22050;
    ASSERT_EQ(system.createSound(path, AudioLoopOff, converted, options), AudioResult::Ok);

    AudioSampleFormat format;
    int channels = 0;
    int bits = 0;
    unsigned length = 0;
    float frequency = 0;
    ASSERT_EQ(asIs->getFormat(format, channels, bits), AudioResult::Ok);
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(converted->getFormat(format, channels, bits), AudioResult::Ok);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    converted->getLength(length);
    converted->getDefaultFrequency(frequency);
    // 441 frames at 44100 Hz are 220.5 at 22050 Hz; the count is rounded down.
    EXPECT_EQ(length, 220u);
    EXPECT_EQ(frequency, 22050.0f);
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    // The requested length is cut to what the sound holds, 220 frames of one 16-bit channel, or
    // 440 bytes. A start beyond that, as in the last check, is an error instead.
    ASSERT_EQ(converted->lock(0, 1000000, data, bytes), AudioResult::Ok);
    EXPECT_EQ(bytes, 440u) << "a lock ends at the end of the sound";
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(data)[0], 2000);
    converted->unlock(data, bytes);
    EXPECT_EQ(converted->lock(441, 2, data, bytes), AudioResult::InvalidParam);
}

} // namespace AudioFileTests
