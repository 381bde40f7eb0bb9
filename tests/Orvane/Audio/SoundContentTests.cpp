// The game's own sound list and sounds, as the build generated them.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Platform/AudioTestFiles.h"

namespace SoundContentTests {

using Orvane::SoundEffectInstance;
using Orvane::SoundManager;

namespace {
const std::string ContentDir = PLONKO_TEST_CONTENT_DIR;
}

TEST(SoundContent, EveryGroupTheGameUsesLoadsWithoutAnError)
{
    // With manual output nothing is rendered unless a test calls the mixer, so the real sounds
    // load here without being heard.
    SoundManager manager(Platform::AudioOutput::Manual);
    // Capture starts before init so that the messages from reading the list and loading the sounds
    // end up in out.
    TestSupport::captureLog();
    manager.init(ContentDir, "Audio/sounds.xml");
    const std::string out = TestSupport::capturedLog();
    ASSERT_TRUE(manager.isInitialised()) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;

    // The groups that are played with a loop: held by their owners and paused,
    // resumed or stopped (sticky tyres, engine, timer warning, platforms, brush).
    const int looping[] = {12, 13, 14, 15, 21};
    for (int group = 0; group <= 21; ++group) {
        SCOPED_TRACE(group);
        // An ASSERT, because the next line takes sound 0 and uses the instance without a null
        // check.
        ASSERT_GE(manager.soundCountForGroup(group), 1);
        std::unique_ptr<SoundEffectInstance> s(manager.newSoundSpecific(group, 0));
        unsigned mode = 0;
        s->getSound()->getMode(mode);
        // Group 13 is in the list and must report AudioLoopNormal; group 6 is not and must report
        // AudioLoopOff. A group that starts or stops looping needs its id changed here too.
        const bool loops = std::find(std::begin(looping), std::end(looping), group) != std::end(looping);
        EXPECT_EQ(mode, loops ? Platform::AudioLoopNormal : Platform::AudioLoopOff);
        EXPECT_GT(s->getLength(), 0u);
    }
    EXPECT_EQ(manager.soundCountForGroup(6), 3) << "hits come in variations";
    // 22 is one past the last id checked above, so adding a group 22 to the list fails here until
    // the loop's bound is raised as well.
    EXPECT_EQ(manager.soundCountForGroup(22), 0);

    ASSERT_GE(manager.getMusicTracks().size(), 2u);
    for (int i = 0; i < static_cast<int>(manager.getMusicTracks().size()); ++i) {
        // Capture restarts for each track, so an error is reported with the track that caused it.
        TestSupport::captureLog();
        manager.playMusic(i);
        const std::string music = TestSupport::capturedLog();
        EXPECT_TRUE(manager.isMusicPlaying()) << music;
        EXPECT_EQ(music.find("ERROR"), std::string::npos) << music;
    }
    manager.stopMusic();
}

TEST(SoundContent, SoundFilesAre16BitMonoAt22050Hz)
{
    // Read by sox, not by our decoder: one line per file for each question.
    const std::string files = "'" + ContentDir + "/Audio/'*.wav";
    struct Question {
        const char* option;
        const char* answer;
    };
    for (const Question& q : {Question{"-r", "22050"}, Question{"-c", "1"}, Question{"-b", "16"},
                              Question{"-e", "Signed Integer PCM"}}) {
        SCOPED_TRACE(q.option);
        // The folder in files is quoted but *.wav is not: the shell expands the wildcard while
        // spaces in the path stay harmless.
        std::istringstream in(AudioTest::runCommand(std::string("soxi ") + q.option + " " + files));
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            EXPECT_EQ(line, q.answer);
            ++count;
        }
        // Without a minimum count the test would pass on empty output, since the loop above would
        // compare nothing.
        EXPECT_GE(count, 25);
    }
}

} // namespace SoundContentTests
