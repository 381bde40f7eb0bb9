/*
 * Drives the sound manager through its whole life: loading a sound list, handing out instances by
 * group, mixing effects and music, and removing groups. Most tests call start() to run init on a
 * list in the temporary folder, then check the printed log, the objects returned, or samples
 * pulled from the mixer. Each fixture file holds one constant value, so a rendered sample shows
 * which file plays and at what total volume. Random choices are made predictable by seeding
 * std::rand just before the call.
 */
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManagerFixture.h"

namespace SoundManagerTests {

using Orvane::SoundEffectInstance;
using Orvane::SoundManager;
using Instance = std::unique_ptr<SoundEffectInstance>;

TEST_F(SoundManagerFixture, SoundListGroupsMergeByIdInFileOrder)
{
    const std::string out = start();
    ASSERT_TRUE(mManager.isInitialised());
    EXPECT_NE(out.find("sampleRate[22050]"), std::string::npos) << out;
    // An ASSERT, since the loop below relies on indexes 0 to 2 existing.
    ASSERT_EQ(mManager.soundCountForGroup(7), 3);
    const int expected[] = {A, B, C};
    for (int i = 0; i < 3; ++i) {
        Instance s(mManager.newSoundSpecific(7, i));
        ASSERT_NE(s, nullptr);
        // The constant value identifies the file: 1000, 2000, 3000 means a, b, c were loaded in
        // that order.
        EXPECT_EQ(firstSample(*s), expected[i]) << i;
    }
    EXPECT_EQ(mManager.soundCountForGroup(3), 1);
    EXPECT_EQ(mManager.soundCountForGroup(4), 1) << "only Sound children are loaded";
    EXPECT_EQ(mManager.soundCountForGroup(5), 0) << "unknown elements are ignored";
    // nomusic.wav is listed although the fixture writes no such file: tracks are kept by name and
    // a missing one shows up only when it is played.
    EXPECT_EQ(mManager.getMusicTracks(), (std::vector<std::string>{"music0.wav", "music1.wav", "nomusic.wav"}));
}

TEST_F(SoundManagerFixture, LoopAttributeSetsTheSoundsLoopMode)
{
    start();
    struct Case {
        int group;
        unsigned mode;
    };
    for (const Case& c : {Case{7, Platform::AudioLoopOff}, Case{3, Platform::AudioLoopNormal},
                          Case{4, Platform::AudioLoopNormal}}) {
        // Every member of the group is checked, so the loop mode has to reach all three sounds of
        // group 7 and not just the first.
        for (int i = 0; i < mManager.soundCountForGroup(c.group); ++i) {
            Instance s(mManager.newSoundSpecific(c.group, i));
            unsigned mode = 0;
            ASSERT_EQ(s->getSound()->getMode(mode), Platform::AudioResult::Ok);
            EXPECT_EQ(mode, c.mode) << "group " << c.group;
        }
    }
}

TEST_F(SoundManagerFixture, MissingFileIsSkippedAndMakesNoGroup)
{
    const std::string out = start();
    const std::string line = "ERROR loading sound {" + mDir.file("missing.wav") + "} -- [file not found]\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(mManager.soundCountForGroup(9), 0);
    EXPECT_EQ(mManager.newSoundFromGroup(9), nullptr);
    // Equality rather than find: a failed addSound prints this one line and nothing else, and
    // returns -1.
    EXPECT_EQ(printed([&] { EXPECT_EQ(mManager.addSound(9, mDir.file("missing.wav"), false), -1); }),
              line);
    EXPECT_EQ(mManager.soundCountForGroup(9), 0);
    // The failed attempts used up no index, so the first file that loads gets 0 and the next gets
    // 1.
    EXPECT_EQ(mManager.addSound(9, mDir.file("a.wav"), false), 0);
    EXPECT_EQ(mManager.addSound(9, mDir.file("b.wav"), false), 1);
}

TEST_F(SoundManagerFixture, BadListLeavesTheManagerUninitialised)
{
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"bad_root.xml", "ERROR Xml file is not a valid SoundList file: " + mDir.file("bad_root.xml") + "\n"},
        {"broken.xml", "ERROR no root element in XML file:" + mDir.file("broken.xml") + "\n"},
        {"absent.xml", "ERROR no root element in XML file:" + mDir.file("absent.xml") + "\n"},
    };
    for (const Case& c : cases) {
        // The same manager goes through all three lists, so init must also cope with being called
        // again after a failure.
        const std::string out = start(c.file);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(mManager.isInitialised());
        EXPECT_EQ(mManager.soundCountForGroup(7), 0);
        EXPECT_EQ(mManager.newSoundFromGroup(7), nullptr);
        // The system itself runs: volumes reach the channel groups.
        mManager.setMusicVolume(0.5f);
        float v = 0;
        mManager.getMusicGroup()->getVolume(v);
        EXPECT_EQ(v, 0.5f);
    }
}

TEST_F(SoundManagerFixture, NothingPlaysBeforeInit)
{
    EXPECT_EQ(mManager.newSoundFromGroup(7), nullptr);
    EXPECT_EQ(mManager.newSoundSpecific(7, 0), nullptr);
    mManager.playSoundFromGroup(7, 1.0f);
    mManager.playMusic(0);
    EXPECT_FALSE(mManager.isMusicPlaying());
    mManager.update(0.016f);
    EXPECT_EQ(mManager.getAudioSystem(), nullptr);
}

TEST_F(SoundManagerFixture, VolumesAreClampedStoredAndApplied)
{
    struct Case {
        float set, stored;
    };
    // Values above and below the range, one inside it, and NAN, which compares false with
    // everything and must still be stored as 0.
    const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    // Before init only stored.
    for (const Case& c : cases) {
        mManager.setSoundVolume(c.set);
        mManager.setMusicVolume(c.set);
        EXPECT_EQ(mManager.getSoundVolume(), c.stored);
        EXPECT_EQ(mManager.getMusicVolume(), c.stored);
    }
    // Two different values, so that effects and music volumes swapped by mistake would show.
    mManager.setSoundVolume(0.5f);
    mManager.setMusicVolume(0.75f);
    start();
    float sfx = 0;
    float music = 0;
    mManager.getEffectsGroup()->getVolume(sfx);
    EXPECT_EQ(sfx, 1.0f) << "starting does not apply the stored volumes";
    mManager.pushVolumeSettings();
    mManager.getEffectsGroup()->getVolume(sfx);
    mManager.getMusicGroup()->getVolume(music);
    EXPECT_EQ(sfx, 0.5f);
    EXPECT_EQ(music, 0.75f);
    // Once the system runs, the setters reach the channel groups by themselves, with no
    // pushVolumeSettings in between.
    for (const Case& c : cases) {
        mManager.setSoundVolume(c.set);
        mManager.setMusicVolume(c.set);
        mManager.getEffectsGroup()->getVolume(sfx);
        mManager.getMusicGroup()->getVolume(music);
        EXPECT_EQ(sfx, c.stored);
        EXPECT_EQ(music, c.stored);
    }
}

TEST_F(SoundManagerFixture, RandomSoundIsRandModuloTheGroupSize)
{
    start();
    std::shared_ptr<Platform::AudioSound> members[3];
    // The temporary instance is destroyed at the end of the statement; the shared pointer keeps
    // the sound for comparison.
    for (int i = 0; i < 3; ++i) members[i] = Instance(mManager.newSoundSpecific(7, i))->getSound();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::srand(seed);
        const int expected = std::rand() % 3;
        // Seeding again replays the number just used for expected, so the manager's own draw must
        // match it. One extra std::rand call inside newSoundFromGroup would break the match.
        std::srand(seed);
        Instance s(mManager.newSoundFromGroup(7));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getSound(), members[expected]) << seed;
    }
    // Group 7 has indexes 0 to 2, so 3 is the first one past its end; group 8 does not exist.
    EXPECT_EQ(mManager.newSoundSpecific(7, 3), nullptr);
    EXPECT_EQ(mManager.newSoundSpecific(7, -1), nullptr);
    EXPECT_EQ(mManager.newSoundSpecific(8, 0), nullptr);
}

TEST_F(SoundManagerFixture, OutputIsEffectsVolumeTimesInstanceVolume)
{
    start();
    mManager.setSoundVolume(0.5f);
    Instance s(mManager.newSoundSpecific(7, 0));
    s->play(0.5f);
    // 1000 x 0.5 for the effects group x 0.5 for the instance = 250.
    EXPECT_EQ(render(10)[9], A / 4);
}

TEST_F(SoundManagerFixture, FireAndForgetOutlivesItsInstanceButALoopDoesNot)
{
    start();
    // Nobody holds an instance started this way, so a loop would have no owner to end it; silence
    // is expected from the first frame.
    mManager.playSoundFromGroup(3, 1.0f); // looping group: stopped at once
    for (auto v : render(10)) ASSERT_EQ(v, 0);

    std::srand(1);
    mManager.playSoundFromGroup(7, 1.0f);
    // The file is 200 samples long: frame 199 is its last sample and frame 200 is already silence.
    const auto out = render(250);
    EXPECT_NE(out[0], 0);
    EXPECT_EQ(out[199], out[0]) << "the one-shot plays to its end";
    EXPECT_EQ(out[200], 0);

    auto* loop = mManager.newSoundFromGroup(3);
    loop->play(1.0f);
    // 300 frames pass through the 100-sample file three times, so a sound that did not loop would
    // be silent at frame 299.
    EXPECT_EQ(render(300)[299], Loop);
    // Deleting the owner is the only stop this loop gets, and the next render has to be silent.
    delete loop;
    for (auto v : render(10)) ASSERT_EQ(v, 0);
}

TEST_F(SoundManagerFixture, MusicLoopsOnTheMusicGroupAndPauses)
{
    start();
    const std::string out = printed([&] { mManager.playMusic(1); });
    EXPECT_EQ(out, "INFO music track: " + mDir.file("music1.wav") + "\n");
    ASSERT_TRUE(mManager.isMusicPlaying());
    // The stored music volume starts at 0.3; screens push it when they start music.
    EXPECT_EQ(render(1)[0], Music1);
    mManager.pushVolumeSettings();
    // After the push the output is 5000 x 0.3 = 1500. The track has 1000 samples, so 2500 frames
    // cross its end twice.
    auto block = render(2500);
    EXPECT_EQ(block[0], 1500);
    EXPECT_EQ(block[2499], 1500) << "the track loops";

    mManager.pauseMusic();
    // Paused music still counts as playing; only stopMusic, or a failed start, makes this false in
    // these tests.
    EXPECT_TRUE(mManager.isMusicPlaying());
    for (auto v : render(100)) ASSERT_EQ(v, 0);
    mManager.resumeMusic();
    EXPECT_EQ(render(1)[0], 1500);

    mManager.playMusic(0); // replaces the running track
    // 4000 x 0.3 = 1200. If the old track were still running, the sum would be 2700.
    EXPECT_EQ(render(1)[0], 1200);
    mManager.stopMusic();
    EXPECT_FALSE(mManager.isMusicPlaying());
    EXPECT_EQ(render(1)[0], 0);
    EXPECT_FALSE(mManager.systemMusicIsPlaying());
}

TEST_F(SoundManagerFixture, MusicIndexOutsideTheTrackListIsRefused)
{
    start();
    // With three tracks, 3 is the first index past the end. -1 is left out because it asks for a
    // random track, as used below.
    for (int index : {3, -2, 100}) {
        const std::string out = printed([&] { mManager.playMusic(index); });
        EXPECT_NE(out.find("ERROR no music track"), std::string::npos) << out;
        EXPECT_FALSE(mManager.isMusicPlaying());
    }
    // Index 2 is inside the list, so it passes the range check and fails later, at loading, with a
    // different message.
    const std::string out = printed([&] { mManager.playMusic(2); });
    EXPECT_NE(out.find("ERROR loading streamed audio file {" + mDir.file("nomusic.wav") + "} - [file not found]"),
              std::string::npos)
        << out;
    EXPECT_FALSE(mManager.isMusicPlaying());
    for (unsigned seed = 1; seed < 6; ++seed) {
        std::srand(seed);
        // playMusic(-1) is expected to draw rand() modulo 3 as well, so seeds that land on track
        // 2, which has no file, are skipped. The seed is then set again so that the call sees the
        // same number.
        if (std::rand() % 3 == 2) continue; // the missing track
        std::srand(seed);
        mManager.playMusic(-1);
        EXPECT_TRUE(mManager.isMusicPlaying()) << seed;
    }
}

TEST_F(SoundManagerFixture, RemovedGroupLeavesItsInstancesFailingCleanly)
{
    start();
    // One instance is playing and one was never played, because removal has to be handled on both
    // paths: cutting off a running channel and refusing to start a new one.
    Instance playing(mManager.newSoundSpecific(7, 0));
    Instance idle(mManager.newSoundSpecific(7, 1));
    playing->play(1.0f);
    EXPECT_EQ(playing->getState(), SoundEffectInstance::STATE_PLAYING);
    mManager.removeGroup(7);
    mManager.removeGroup(12345); // absent: ignored
    EXPECT_EQ(mManager.soundCountForGroup(7), 0);
    // The removed sound falls silent at once although its instance still exists and had most of
    // its 200 samples left.
    for (auto v : render(10)) ASSERT_EQ(v, 0);
    EXPECT_EQ(playing->getState(), SoundEffectInstance::STATE_STOPPED);

    const std::string out = printed([&] {
        idle->play(1.0f);
        // With the sound gone, queries answer zero and saving returns false without creating a
        // file, so an owner that outlives its group needs no check of its own.
        EXPECT_EQ(idle->getLength(), 0u);
        unsigned char buf[4];
        EXPECT_EQ(idle->getData(0, 2, buf), 0u);
        EXPECT_FALSE(idle->saveToWAV(mDir.file("x.wav"), 0, 0));
        idle->setPitch(2.0f);
        idle->pause();
        idle->resume();
    });
    EXPECT_NE(out.find("ERROR getting FMOD System object!"), std::string::npos) << out;
    EXPECT_EQ(idle->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_FALSE(std::filesystem::exists(mDir.file("x.wav")));
}

} // namespace SoundManagerTests
