// Customizable sounds: which group a sound plays from, heard through the mixer.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Plonko/GameDataFixture.h"
#include "Platform/AudioTestFiles.h"
#include "support/ProcessMemory.h"

namespace CustomSoundTests {

using Plonko::GameSettings;
namespace fs = std::filesystem;

namespace {

constexpr int kSoundFrames = 50;

// Every default group of the nine holds one sound whose samples are all
// 100 x its group number; recordings hold other values.
class CustomSounds : public TestSupport::GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        std::string list = "<SoundList>\n";
        for (int group : QuivoConstant::CustomSoundOriginalGroupNames) {
            const std::string file = "default" + std::to_string(group) + ".wav";
            AudioTest::writeWav(content(file), 22050, 1, 16, std::vector<int>(kSoundFrames, group * 100));
            list += "<Group id=\"" + std::to_string(group) + "\"><Sound filename=\"" + file + "\"/></Group>\n";
        }
        list += "</SoundList>\n";
        put("content/sounds.xml", list);
        TestSupport::printedBy([&] { sounds.init(content(""), "sounds.xml"); });
        ASSERT_TRUE(sounds.isInitialised());
    }

    void record(const std::string& file, int value)
    {
        AudioTest::writeWav(user("CustomSounds/" + file), 22050, 1, 16, std::vector<int>(kSoundFrames, value));
    }

    // The value heard when the sound is played at full volume (0: silence).
    int heard(const std::string& name)
    {
        std::vector<std::int16_t> out(kSoundFrames * 2);
        sounds.getAudioSystem()->getMixer()->render(out.data(), kSoundFrames * 2); // let earlier sounds end
        GameSettings::playCustomizableSound(name, 1.0f);
        sounds.getAudioSystem()->getMixer()->render(out.data(), kSoundFrames * 2);
        EXPECT_EQ(out[kSoundFrames], 0) << "one sound at a time";
        return out[kSoundFrames / 2];
    }

    void reload(int index)
    {
        TestSupport::printedBy([&] { GameSettings::loadCustomizableSounds(index); });
    }
};

TEST_F(CustomSounds, EachSoundPlaysItsDefaultGroupUntilSwitchedToRecordings)
{
    for (int i = 0; i < 9; ++i) {
        const std::string& name = QuivoConstant::CustomizableSounds[i];
        EXPECT_EQ(heard(name), QuivoConstant::CustomSoundOriginalGroupNames[i] * 100) << name;
    }
    EXPECT_EQ(heard("WIN"), 400);

    // Switched on with no recording: the custom group does not exist, so nothing plays.
    GameSettings::setCustomizableSoundSetting("WIN", true);
    reload(-1);
    EXPECT_EQ(sounds.soundCountForGroup(901), 0);
    EXPECT_EQ(heard("WIN"), 0);

    record("custom_win0.wav", 9010);
    reload(1);
    EXPECT_EQ(heard("WIN"), 9010);
    GameSettings::setCustomizableSoundSetting("WIN", false);
    EXPECT_EQ(heard("WIN"), 400);
}

TEST_F(CustomSounds, AGroupHoldsTheRecordingsThatExistInNumberOrder)
{
    record("custom_hit2.wav", 9002);
    GameSettings::setCustomizableSoundSetting("HIT", true);
    reload(-1);
    ASSERT_EQ(sounds.soundCountForGroup(900), 1);
    for (int seed = 1; seed <= 10; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        EXPECT_EQ(heard("HIT"), 9002) << seed;
    }

    record("custom_hit0.wav", 9000);
    record("custom_hit4.wav", 9004);
    record("custom_hit5.wav", 9005); // HIT has recordings 0 to 4 only
    reload(0);
    ASSERT_EQ(sounds.soundCountForGroup(900), 3);
    const int expected[] = {9000, 9002, 9004};
    for (int n = 0; n < 3; ++n) {
        std::unique_ptr<Orvane::SoundEffectInstance> s(sounds.newSoundSpecific(900, n));
        ASSERT_NE(s, nullptr);
        std::int16_t first = 0;
        s->getData(0, 1, reinterpret_cast<unsigned char*>(&first));
        EXPECT_EQ(first, expected[n]) << n;
    }

    // Deleting every recording and reloading removes the group: nothing plays.
    for (const char* f : {"custom_hit0.wav", "custom_hit2.wav", "custom_hit4.wav"}) {
        fs::remove(user("CustomSounds/" + std::string(f)));
    }
    reload(0);
    EXPECT_EQ(sounds.soundCountForGroup(900), 0);
    EXPECT_EQ(heard("HIT"), 0);
}

// Recordings the game never made, put in the folder by hand or by an older
// build: each that is larger than a custom sound may be is refused, named in
// the log, before it is decoded whole, and stays where it is; a sound none of
// whose recordings loaded plays the game's own.
TEST_F(CustomSounds, ARecordingLargerThanACustomSoundMayBeIsLeftOutAndTheGamesOwnPlays)
{
    const std::string bomb = user("CustomSounds/custom_win0.wav");
    // 95 s of eight channels in a FLAC of a few hundred kB: 64 MB decoded.
    ASSERT_TRUE(AudioTest::writeSilence(bomb + ".flac", 44100, 8, 1 << 22));
    fs::rename(bomb + ".flac", bomb);
    // 87 s of stereo at 48 kHz written as a stream, whose header does not know its length.
    const std::string stream = user("CustomSounds/custom_lose0.wav");
    ASSERT_TRUE(AudioTest::writeSilence(stream + ".flac", 48000, 2, 1 << 22, true));
    fs::rename(stream + ".flac", stream);
    AudioTest::writeWav(user("CustomSounds/custom_inflate0.wav"), 96000, 1, 16, std::vector<int>(kSoundFrames, 9003));
    AudioTest::writeWav(user("CustomSounds/custom_deflate0.wav"), 22050, 1, 16,
                        std::vector<int>(11 * 22050, 9004));
    fs::create_directory(user("CustomSounds/custom_balloon_inflate0.wav"));
    fs::create_symlink(bomb, user("CustomSounds/custom_balloon_deflate0.wav"));
    put("user/CustomSounds/custom_get_pickup0.wav", "RIFF, then nothing of a sound");
    fs::copy_file(bomb, user("CustomSounds/custom_hit0.wav"));
    record("custom_hit1.wav", 9001);
    // Exactly as much as a custom sound may hold.
    AudioTest::writeWav(user("CustomSounds/custom_sproing0.wav"), 48000, 2, 16, std::vector<int>(2 * 480000, 9008));

    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& e : fs::directory_iterator(user("CustomSounds"))) {
        sizes[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    }
    for (const std::string& name : QuivoConstant::CustomizableSounds) GameSettings::setCustomizableSoundSetting(name, true);
    std::string out;
    const double peak = TestSupport::peakMegabytesOf([&] { out = TestSupport::printedBy([] { GameSettings::loadCustomizableSounds(-1); }); });
    EXPECT_LT(peak, 16.0) << "MB at the peak";

    for (const char* refused : {"custom_win0.wav", "custom_lose0.wav", "custom_inflate0.wav", "custom_deflate0.wav",
                                "custom_balloon_inflate0.wav", "custom_balloon_deflate0.wav",
                                "custom_get_pickup0.wav", "custom_hit0.wav"}) {
        EXPECT_NE(out.find("loading sound {" + user("CustomSounds/") + refused + "} -- ["), std::string::npos)
            << refused << "\n" << out;
    }
    EXPECT_NE(out.find("no recording of WIN could be used; the game's own sound plays instead"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("no recording of HIT"), std::string::npos) << out;
    EXPECT_EQ(sounds.soundCountForGroup(908), 1) << "a recording of the largest size a custom sound may have";
    EXPECT_EQ(sounds.soundCountForGroup(900), 1) << "the recording of HIT that loaded";
    EXPECT_EQ(heard("HIT"), 9001);
    for (int i = 1; i < 8; ++i) {
        const std::string& name = QuivoConstant::CustomizableSounds[i];
        EXPECT_EQ(sounds.soundCountForGroup(QuivoConstant::CustomSoundGroupNames[i]), 0) << name;
        EXPECT_EQ(heard(name), QuivoConstant::CustomSoundOriginalGroupNames[i] * 100) << name;
    }
    // Nothing of the player's folder was moved or changed.
    for (const auto& [path, size] : sizes) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
        if (size > 0) {
            EXPECT_EQ(fs::file_size(path), size) << path;
        }
    }

    // Once the refused recording is gone, the switch plays the recordings again: none.
    fs::remove(bomb);
    reload(1);
    EXPECT_EQ(heard("WIN"), 0);
}

TEST_F(CustomSounds, OnlyTheNineExactNamesCount)
{
    EXPECT_EQ(heard("hit"), 0);
    EXPECT_EQ(heard("HIT "), 0);
    EXPECT_EQ(heard(""), 0);

    GameSettings::setCustomizableSoundSetting("HONK", true);
    EXPECT_EQ(GameSettings::mCustomSoundSettings.count("HONK"), 1u) << "any name is stored";
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("HONK"));
    EXPECT_FALSE(GameSettings::getCustomizableSoundSetting("SPROING"));
    GameSettings::setCustomizableSoundSetting("SPROING", true);
    EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("SPROING"));
}

} // namespace

} // namespace CustomSoundTests
