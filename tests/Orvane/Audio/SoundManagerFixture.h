#pragma once

// A sound manager that renders nowhere (the tests call its mixer), started
// on the fixture sound list with WAV files written into a temporary folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Audio/RecordableSoundEffectInstance.h"
#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Platform/AudioTestFiles.h"

class SoundManagerFixture : public ::testing::Test {
protected:
    // Sample values of the fixture files: each file is one constant value.
    static constexpr int A = 1000, B = 2000, C = 3000, Loop = 500, Music0 = 4000, Music1 = 5000;

    void SetUp() override
    {
        using AudioTest::writeWav;
        writeWav(mDir.file("a.wav"), 22050, 1, 16, std::vector<int>(200, A));
        writeWav(mDir.file("b.wav"), 22050, 1, 16, std::vector<int>(200, B));
        writeWav(mDir.file("c.wav"), 22050, 1, 16, std::vector<int>(200, C));
        writeWav(mDir.file("loop.wav"), 22050, 1, 16, std::vector<int>(100, Loop));
        writeWav(mDir.file("music0.wav"), 22050, 1, 16, std::vector<int>(1000, Music0));
        writeWav(mDir.file("music1.wav"), 22050, 1, 16, std::vector<int>(1000, Music1));
        for (const char* name : {"sounds.xml", "bad_root.xml", "broken.xml"}) {
            std::filesystem::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/audio/" + name, mDir.file(name));
        }
    }

    // Starts the manager on a list in the folder; returns what it printed.
    std::string start(const std::string& list = "sounds.xml")
    {
        TestSupport::captureLog();
        mManager.init(mDir.path(), list);
        return TestSupport::capturedLog();
    }

    std::vector<std::int16_t> render(int frames)
    {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
        mManager.getAudioSystem()->getMixer()->render(out.data(), frames);
        return out;
    }

    // The first sample of the sound an instance plays.
    static int firstSample(Orvane::SoundEffectInstance& instance)
    {
        std::int16_t s = 0;
        instance.getData(0, 1, reinterpret_cast<unsigned char*>(&s));
        return s;
    }

    AudioTest::TempDir mDir;
    Orvane::SoundManager mManager{Platform::AudioOutput::Manual};
};

// Runs f with standard output captured; returns what it printed.
template <class F>
std::string printed(F&& f)
{
    TestSupport::captureLog();
    f();
    return TestSupport::capturedLog();
}
