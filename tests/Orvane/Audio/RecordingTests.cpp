/*
 * Exercises recordable sounds from creation to file and back: samples are written into a sound,
 * read out again, saved as WAV, loaded and played, and a microphone recording is followed while it
 * runs. Most tests start the sound manager, create a mono 16-bit sound and fill it with a ramp
 * whose values give away any shift, gap or cut. Offsets and lengths passed to getData and
 * saveToWAV count samples, while getData returns bytes, hence the factors of two throughout.
 * Failures are checked by return value and by the exact or partial text printed. A sound handed
 * out by the manager belongs to the caller, which is why the tests hold it in a unique_ptr.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManagerFixture.h"
#include "Platform/PythonWave.h"
#include "support/ProcessMemory.h"
#include "support/WaitFor.h"

namespace RecordingTests {

using Orvane::RecordableSoundEffectInstance;
using Orvane::SoundEffectInstance;
using Recordable = std::unique_ptr<RecordableSoundEffectInstance>;

namespace {

using WaveInfo = AudioTest::PythonWave;

// Reads four bytes, lowest first, as WAV headers store them. The buffer starts as zeros, so bytes
// past the end of a short or absent file read as 0. The top byte is cast before its shift because
// 128 or more shifted by 24 would not fit a signed int.
std::uint32_t u32At(const std::string& path, std::streamoff at)
{
    std::ifstream f(path, std::ios::binary);
    f.seekg(at);
    unsigned char b[4] = {};
    f.read(reinterpret_cast<char*>(b), 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Stays within -30000 to 29999 and so fits 16 bits. The values start -30000, -29963, -29926, and
// as 37 and 60000 share no factor, none comes twice within 60000 samples. A copy that is off by
// even one sample therefore can't match. The value 0 first comes at sample 30000, beyond the
// one-second sounds used here.
int rampValue(int i)
{
    return (i * 37) % 60000 - 30000;
}

// Writes f(i) into every sample the lock grants. getLength gives samples and lock takes bytes,
// hence the doubling. The unlock must get the same pointer and size that lock returned. A failed
// ASSERT leaves this helper but not the calling test.
void fill(RecordableSoundEffectInstance& r, int (*f)(int))
{
    const auto& s = r.getSound();
    unsigned length = 0;
    s->getLength(length);
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    ASSERT_EQ(s->lock(0, length * 2, data, bytes), Platform::AudioResult::Ok);
    auto* p = reinterpret_cast<std::int16_t*>(data);
    for (unsigned i = 0; i < bytes / 2; ++i) p[i] = static_cast<std::int16_t>(f(static_cast<int>(i)));
    s->unlock(data, bytes);
}

// Asks for the whole sound and keeps what was really copied: 44100 bytes returned make 22050
// samples, and a refused read gives an empty vector.
std::vector<int> samplesOf(SoundEffectInstance& s)
{
    std::vector<std::int16_t> buf(s.getLength());
    const unsigned bytes = s.getData(0, static_cast<unsigned>(buf.size()), reinterpret_cast<unsigned char*>(buf.data()));
    return std::vector<int>(buf.begin(), buf.begin() + bytes / 2);
}

} // namespace

TEST_F(SoundManagerFixture, SaveToWavWritesTheHeaderAndTheChosenSamples)
{
    start();
    Recordable r(mManager.createRecordableSound(1, 22050));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getSeconds(), 1);
    EXPECT_EQ(r->getLength(), 22050u);
    fill(*r, rampValue);

    struct Case {
        unsigned offset;
        long length;
        int frames;
    };
    // A length of 0 or below means up to the end: from 22000 with -1 that is 50 samples. A length
    // that is too long is cut, so 100000 from 1000 gives 21050. An offset at or past the end still
    // succeeds and writes a file with a header and no samples.
    const Case cases[] = {{0, 0, 22050}, {1000, 100000, 21050}, {1000, 500, 500},
                          {22000, -1, 50}, {30000, 10, 0}, {22050, 0, 0}};
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length);
        const std::string path = mDir.file("rec" + std::to_string(paths.size()) + ".wav");
        paths.push_back(path);
        ASSERT_TRUE(r->saveToWAV(path, c.offset, c.length));
        // The header takes 44 bytes and a sample 2. The size at byte 4 leaves out the first 8
        // bytes of the file, and the one at byte 40 covers the samples alone. For 500 samples the
        // three numbers are 1044, 1036 and 1000.
        EXPECT_EQ(std::filesystem::file_size(path), 44u + 2u * c.frames);
        EXPECT_EQ(u32At(path, 4), 36u + 2u * c.frames);
        EXPECT_EQ(u32At(path, 40), 2u * c.frames);
        // A finished save must leave no temporary neighbour behind.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    const std::vector<WaveInfo> infos = WaveInfo::read(paths);
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const Case& c = cases[k];
        const WaveInfo& w = infos[k];
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.width, 2);
        EXPECT_EQ(w.rate, 22050);
        // Both counts must be right before the samples are indexed below.
        ASSERT_EQ(w.frames, c.frames);
        ASSERT_EQ(w.samples.size(), static_cast<std::size_t>(c.frames));
        // Offsets past the end are held at the sound's length, matching the empty files they
        // produce.
        const unsigned first = c.offset < 22050 ? c.offset : 22050;
        for (int i = 0; i < c.frames; ++i) ASSERT_EQ(w.samples[i], rampValue(static_cast<int>(first) + i)) << i;
    }
}

TEST_F(SoundManagerFixture, SaveToWavReportsAFileItCannotWrite)
{
    start();
    Recordable r(mManager.createRecordableSound(1, 8000));
    // Saving does not create missing folders. The result variable starts as true, so the false
    // below must come from the call.
    const std::string path = mDir.file("no/such/folder/rec.wav");
    bool ok = true;
    const std::string out = printed([&] { ok = r->saveToWAV(path, 0, 0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "ERROR opening file!\n");

    // An existing file is replaced whole.
    const std::string existing = mDir.file("old.wav");
    std::ofstream(existing) << "an older, longer file that must not leave bytes behind ............";
    ASSERT_TRUE(r->saveToWAV(existing, 0, 100));
    // 44 bytes of header and 100 samples of 2 bytes make 244; anything kept from the old text
    // would show in the size.
    EXPECT_EQ(std::filesystem::file_size(existing), 244u);
    EXPECT_EQ(WaveInfo::read(existing).rate, 8000);
}

TEST_F(SoundManagerFixture, GetDataCopiesWithinTheSound)
{
    start();
    Recordable r(mManager.createRecordableSound(1, 22050));
    fill(*r, rampValue);
    // Zeroed so that buf[10] shows whether a request for 10 samples wrote an eleventh.
    std::int16_t buf[16] = {};
    EXPECT_EQ(r->getData(0, 10, reinterpret_cast<unsigned char*>(buf)), 20u);
    EXPECT_EQ(buf[9], rampValue(9));
    EXPECT_EQ(buf[10], 0);
    // Five samples are left from 22045 on, so 16 asked for give 10 bytes, and the last one copied,
    // buf[4], is sample 22049.
    EXPECT_EQ(r->getData(22045, 16, reinterpret_cast<unsigned char*>(buf)), 10u) << "stops at the end";
    EXPECT_EQ(buf[4], rampValue(22049));
    // A start beyond the length is refused with a message and 0 bytes, not shortened like a length
    // that is too long.
    const std::string out = printed([&] { EXPECT_EQ(r->getData(22051, 1, reinterpret_cast<unsigned char*>(buf)), 0u); });
    EXPECT_NE(out.find("ERROR locking sound! ["), std::string::npos);
}

TEST_F(SoundManagerFixture, StereoSoundIsRefusedByGetDataAndSaveToWav)
{
    start();
    AudioTest::writeWav(mDir.file("stereo.wav"), 22050, 2, 16, std::vector<int>(100, 5));
    ASSERT_EQ(mManager.addSound(60, mDir.file("stereo.wav"), false), 0);
    std::unique_ptr<SoundEffectInstance> s(mManager.newSoundSpecific(60, 0));
    unsigned char buf[8];
    std::string out = printed([&] { EXPECT_EQ(s->getData(0, 2, buf), 0u); });
    EXPECT_EQ(out, "ERROR only single channel sound is supported for getData at this time!\n");
    // The refusal must come before the file is opened, or an empty st.wav would be left behind.
    out = printed([&] { EXPECT_FALSE(s->saveToWAV(mDir.file("st.wav"), 0, 0)); });
    EXPECT_EQ(out, "ERROR only single channel sound is supported for saveToWAV at this time!\n");
    EXPECT_FALSE(std::filesystem::exists(mDir.file("st.wav")));
}

TEST_F(SoundManagerFixture, SoundFileLoadsIntoARecordableSoundOfItsCapacity)
{
    start();
    struct Case {
        const char* name;
        int rate, channels, bits;
        std::vector<int> written;
        std::vector<int> expected; // the first samples of the one-second sound at 22,050 Hz
        int filled;                // samples copied; the rest is silence
    };
    // Capacity decides the length: two seconds are cut to one, and shorter files leave silence
    // behind them. The stereo file at 44,100 Hz lasts one second, so it fills all 22050 samples
    // after conversion. Eight-bit samples are unsigned around 128, so 192 becomes (192 - 128) *
    // 256 = 16384.
    const Case cases[] = {
        {"two_seconds.wav", 22050, 1, 16, AudioTest::makeSamples(44100, rampValue), {rampValue(0), rampValue(1)}, 22050},
        {"half_second.wav", 22050, 1, 16, AudioTest::makeSamples(11025, rampValue), {rampValue(0), rampValue(1)}, 11025},
        {"stereo_44k.wav", 44100, 2, 16, std::vector<int>(44100 * 2, 0), {0, 0}, 22050},
        {"eight_bit.wav", 22050, 1, 8, std::vector<int>(2205, 192), {64 * 256, 64 * 256}, 2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = mDir.file(c.name);
        AudioTest::writeWav(path, c.rate, c.channels, c.bits, c.written);
        Recordable r(mManager.createRecordableSoundWithWAV(1, path, 22050));
        ASSERT_NE(r, nullptr);
        const auto got = samplesOf(*r);
        ASSERT_EQ(got.size(), 22050u);
        EXPECT_EQ(got[0], c.expected[0]);
        EXPECT_EQ(got[1], c.expected[1]);
        // The last sample copied must not be 0, which shows that the copy really reached the
        // expected count; the silent stereo file is exempt. The loop after it checks that silence
        // starts right there.
        EXPECT_EQ(got[static_cast<std::size_t>(c.filled) - 1] != 0 || c.expected[0] == 0, true);
        for (std::size_t i = static_cast<std::size_t>(c.filled); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
    }

    std::string missing = mDir.file("absent.wav");
    const std::string out = printed([&] { EXPECT_EQ(mManager.createRecordableSoundWithWAV(1, missing, 22050), nullptr); });
    EXPECT_EQ(out, "ERROR loading sound {" + missing + "} -- [file not found]\n");

    // A header promising more than the file holds: only what is there.
    std::string truncated = mDir.file("truncated.wav");
    AudioTest::writeWav(truncated, 22050, 1, 16, std::vector<int>(300, 77), 40000);
    Recordable t(mManager.createRecordableSoundWithWAV(1, truncated, 22050));
    ASSERT_NE(t, nullptr);
    const auto got = samplesOf(*t);
    // The 300 samples present are at 0 to 299, so 300 is the first of the silence.
    EXPECT_EQ(got[299], 77);
    EXPECT_EQ(got[300], 0);
}

// A file that decodes to far more than a recording (87 s of eight channels,
// 64 MB of samples, in a FLAC of a few hundred kB) gives its first seconds
// without the rest being decoded.
TEST_F(SoundManagerFixture, ALongFileGivesARecordableSoundItsStartAndIsDecodedNoFurther)
{
    start();
    const std::string path = mDir.file("long.flac");
    ASSERT_TRUE(AudioTest::writeSilence(path, 48000, 8, 1 << 22));
    Recordable r;
    // The sound is created inside the measured call, so the peak covers the decoding.
    const double peak = TestSupport::peakMegabytesOf([&] { r.reset(mManager.createRecordableSoundWithWAV(3, path, 22050)); });
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(samplesOf(*r), std::vector<int>(3 * 22050, 0));
    // Three seconds at 22,050 Hz take about 0.13 MB. The limit leaves the decoder ample room, yet
    // lies far below the 64 MB that decoding the whole file into memory would need.
    EXPECT_LT(peak, 16.0) << "MB at the peak";
}

TEST_F(SoundManagerFixture, SavedRecordingLoadsBackUnchanged)
{
    start();
    Recordable r(mManager.createRecordableSound(1, 22050));
    fill(*r, rampValue);
    std::string path = mDir.file("round.wav");
    ASSERT_TRUE(r->saveToWAV(path, 0, 0));
    Recordable back(mManager.createRecordableSoundWithWAV(1, path, 22050));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(samplesOf(*back), samplesOf(*r));

    // And it plays as a sound of the effects group.
    back->play(1.0f);
    // At volume 1 the third rendered value equals the third sample, so playback neither scales nor
    // shifts it.
    EXPECT_EQ(render(3)[2], rampValue(2));
}

TEST_F(SoundManagerFixture, RecordingTheMicrophoneIntoAWavFile)
{
    // Longer than the 22050 samples the sound can hold, so the recording ends because the sound is
    // full and not because the input runs out.
    const auto input = AudioTest::makeSamples(30000, rampValue);
    AudioTest::writeRaw16(mDir.file("mic.raw"), input);
    // The input is put in place before start(), so the manager finds it when it starts.
    AudioTest::DiskAudio disk(mDir.file("mic.raw"), mDir.path());
    start();

    Recordable r(mManager.createRecordableSound(1, 22050));
    ASSERT_NE(r, nullptr);
    mManager.startRecording(r.get(), false);
    // Bounds the loop: should the recording not end, the check after the loop fails instead of the
    // test hanging.
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::kHangGuard;
    unsigned copied = 0;
    while (mManager.isRecording(r.get()) && std::chrono::steady_clock::now() < deadline) {
        // What the recording screen does: read what the position says is final.
        const unsigned pos = mManager.getRecordPosition();
        // Rounds without new samples are skipped. Otherwise the new stretch is read: with 1000
        // copied and the position at 1500, that is 500 samples or 1000 bytes, compared with the
        // input from 1000 on.
        if (pos > copied) {
            std::vector<std::int16_t> part(pos - copied);
            ASSERT_EQ(r->getData(copied, pos - copied, reinterpret_cast<unsigned char*>(part.data())), 2 * (pos - copied));
            for (unsigned i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], input[copied + i]) << copied + i;
            copied = pos;
        }
        mManager.update(0.0f);
    }
    ASSERT_FALSE(mManager.isRecording(r.get()));
    // A full recording leaves the position at the sound's length; it does not go back to 0.
    EXPECT_EQ(mManager.getRecordPosition(), 22050u);
    // Stopping a recording that has already ended must do no harm: the samples saved below are
    // still compared with the input.
    mManager.stopRecording(r.get());

    const std::string path = mDir.file("custom_hit0.wav");
    ASSERT_TRUE(r->saveToWAV(path, 0, 0));
    const WaveInfo w = WaveInfo::read(path);
    EXPECT_EQ(w.rate, 22050);
    ASSERT_EQ(w.samples.size(), 22050u);
    for (std::size_t i = 0; i < w.samples.size(); ++i) ASSERT_EQ(w.samples[i], input[i]) << i;
}

TEST_F(SoundManagerFixture, MicrophoneCallsFailCleanly)
{
    // The manager has not been started yet. The calls must then return a harmless value, null,
    // false or 0, and print their reason.
    std::string out = printed([&] {
        EXPECT_EQ(mManager.createRecordableSound(1, 22050), nullptr);
        EXPECT_FALSE(mManager.isRecording(nullptr));
        EXPECT_EQ(mManager.getRecordPosition(), 0u);
    });
    EXPECT_NE(out.find("ERROR creating recordable sound! ["), std::string::npos);
    EXPECT_NE(out.find("ERROR could not retrieve recording state! ["), std::string::npos);
    EXPECT_NE(out.find("ERROR getting record position ["), std::string::npos);

    start();
    out = printed([&] {
        EXPECT_EQ(mManager.createRecordableSound(0, 22050), nullptr);
        // 100000 seconds at 100000 Hz would be 20,000,000,000 bytes, more than 32 bits can count,
        // so the size must be refused before it can wrap round to a small one.
        EXPECT_EQ(mManager.createRecordableSound(100000, 100000), nullptr);
        mManager.startRecording(nullptr, false);
    });
    EXPECT_NE(out.find("ERROR creating recordable sound! [an argument is out of range]"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR could not start recording! ["), std::string::npos) << out;

    // Deleting a recordable instance releases its sound: its channel ends.
    auto* r = mManager.createRecordableSound(1, 22050);
    fill(*r, rampValue);
    r->play(1.0f);
    EXPECT_NE(render(3)[2], 0);
    // The caller owns the instance. Had its channel gone on, the next render would give sample 5
    // of the ramp, -29815, where 0 is expected.
    delete r;
    EXPECT_EQ(render(3)[2], 0);
}

} // namespace RecordingTests
