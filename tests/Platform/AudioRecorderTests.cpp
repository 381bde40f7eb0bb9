/*
 * Records from SDL's disk capture driver, which serves a raw file as microphone input, and
 * compares the sound's samples with that file. Each recording test writes its input and points SDL
 * at it before the system is initialised, then starts recording and polls or sleeps while samples
 * arrive. The last test needs no input file, because its recordings are refused at the start.
 */
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AudioSystem.h"
#include "Platform/AudioTestFiles.h"
#include "support/WaitFor.h"

namespace AudioRecorderTests {

using namespace Platform;

namespace {

// Steps of 37 wrap at 60000, so values stay within 16 bits: sample 1621 is 29977 and sample 1622
// is -29986. Below index 30000 no value repeats and none is 0, so shifted data or early silence
// shows up in a comparison.
std::vector<int> rampInput(int n)
{
    return AudioTest::makeSamples(n, [](int i) { return (i * 37) % 60000 - 30000; });
}

// Polls until the recording has stopped on its own; false only on a hang.
bool waitUntilStopped(AudioSystem& system)
{
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::kHangGuard;
    // Starts true so that a query which leaves it unwritten counts as still recording and runs
    // into the deadline.
    bool recording = true;
    while (std::chrono::steady_clock::now() < deadline) {
        system.isRecording(recording);
        if (!recording) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::vector<int> samplesOf(AudioSound& s)
{
    unsigned length = 0;
    s.getLength(length);
    unsigned char* data = nullptr;
    unsigned bytes = 0;
    std::vector<int> out;
    // Two bytes per sample, as the sounds read here are 16-bit mono. A failed lock returns an
    // empty vector, which the caller's size check catches.
    if (s.lock(0, length * 2, data, bytes) != AudioResult::Ok) return out;
    const auto* p = reinterpret_cast<const std::int16_t*>(data);
    out.assign(p, p + bytes / 2);
    s.unlock(data, bytes);
    return out;
}

} // namespace

TEST(AudioRecorder, RecordsTheCaptureDeviceIntoTheSoundUntilItIsFull)
{
    struct Case {
        int inputSamples; // beyond the input the device delivers silence
        unsigned capacity;
    };
    // The first case fills up before its input ends; the second runs out at 5000, so its last 3000
    // samples must be 0.
    for (const Case& c : {Case{30000, 22050}, Case{5000, 8000}}) {
        SCOPED_TRACE(c.inputSamples);
        AudioTest::TempDir dir;
        const auto input = rampInput(c.inputSamples);
        AudioTest::writeRaw16(dir.file("in.raw"), input);
        // Declared before the system, so the SDL variables are set when it initialises and are
        // restored only after it is destroyed.
        AudioTest::DiskAudio disk(dir.file("in.raw"), dir.path());

        AudioSystem system;
        ASSERT_EQ(system.init(64, AudioOutput::Manual), AudioResult::Ok);
        std::shared_ptr<AudioSound> s;
        ASSERT_EQ(system.createUserSound(c.capacity, 22050, s), AudioResult::Ok);
        ASSERT_EQ(system.recordStart(s, false), AudioResult::Ok);
        ASSERT_TRUE(waitUntilStopped(system));
        unsigned pos = 0;
        EXPECT_EQ(system.getRecordPosition(pos), AudioResult::Ok);
        EXPECT_EQ(pos, c.capacity);

        const auto got = samplesOf(*s);
        ASSERT_EQ(got.size(), c.capacity);
        for (unsigned i = 0; i < c.capacity; ++i) {
            const int expected = i < input.size() ? input[i] : 0;
            ASSERT_EQ(got[i], expected) << i;
        }
        EXPECT_EQ(system.update(), AudioResult::Ok); // closes the finished device
        EXPECT_EQ(system.recordStop(), AudioResult::Ok);
        EXPECT_EQ(system.getRecordPosition(pos), AudioResult::Ok);
        EXPECT_EQ(pos, c.capacity) << "the position stays after the stop";
    }
}

TEST(AudioRecorder, LoopingRecordingWrapsAndKeepsGoing)
{
    AudioTest::TempDir dir;
    AudioTest::writeRaw16(dir.file("in.raw"), rampInput(100000));
    AudioTest::DiskAudio disk(dir.file("in.raw"), dir.path());
    AudioSystem system;
    ASSERT_EQ(system.init(64, AudioOutput::Manual), AudioResult::Ok);
    std::shared_ptr<AudioSound> s;
    ASSERT_EQ(system.createUserSound(1000, 22050, s), AudioResult::Ok);
    ASSERT_EQ(system.recordStart(s, true), AudioResult::Ok);
    // 1000 samples at 22050 Hz last about 45 ms, so even at real-time pace the buffer wraps twice
    // in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool recording = false;
    EXPECT_EQ(system.isRecording(recording), AudioResult::Ok);
    EXPECT_TRUE(recording) << "a looping recording never fills up";
    unsigned pos = 0;
    system.getRecordPosition(pos);
    // A wrapped position stays below the capacity, whereas a full one-shot recording reports the
    // capacity itself.
    EXPECT_LT(pos, 1000u);
    // Releasing the sound stops the recording into it.
    ASSERT_EQ(s->release(), AudioResult::Ok);
    EXPECT_EQ(system.isRecording(recording), AudioResult::Ok);
    EXPECT_FALSE(recording);
}

TEST(AudioRecorder, RefusesSoundsItCannotRecordInto)
{
    AudioTest::TempDir dir;
    AudioTest::writeWav(dir.file("st.wav"), 22050, 2, 16, std::vector<int>(200, 0));
    AudioSystem system;
    ASSERT_EQ(system.init(8, AudioOutput::Manual), AudioResult::Ok);
    std::shared_ptr<AudioSound> stereo;
    ASSERT_EQ(system.createSound(dir.file("st.wav"), AudioLoopOff, stereo), AudioResult::Ok);
    EXPECT_EQ(system.recordStart(stereo, false), AudioResult::Unsupported);
    EXPECT_EQ(system.recordStart(nullptr, false), AudioResult::InvalidHandle);
    // Preset to the opposite of the expected answer, so the check passes only if the call writes
    // it.
    bool recording = true;
    EXPECT_EQ(system.isRecording(recording), AudioResult::Ok);
    EXPECT_FALSE(recording);
}

} // namespace AudioRecorderTests
