// Customizable sounds: which group a sound plays from, heard through the mixer.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Plonko/GameDataFixture.h"
#include "Platform/AudioTestFiles.h"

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
